// Measures the notes store and the ZIP writer for bench/notes.sh.
//   notes-zip-bench notes DB COUNT ROUNDS   fills DB with COUNT notes (once),
//       then per round: one note written (committed and synced) and read
//       back, and every note of the folder read; prints milliseconds.
//   notes-zip-bench zip OUT FILE...         writes the files into OUT as a
//       stored ZIP, reading each in 256 KiB pieces, as the server streams.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "notes/notes_store.hpp"
#include "zip/zip_writer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr std::string_view folder = "/bench/recordings";

int notesBench(const std::string& path, long count, int rounds) {
    auto store = quellin::notes::NotesStore::open(path);
    if (!store) {
        std::cerr << store.error().message << '\n';
        return 1;
    }
    if (*(*store)->revisionOf(folder) < count) {
        // Filled in one transaction: a commit per note would only measure the disk's syncs.
        auto raw = quellin::notes::SqliteConnection::open(path, quellin::notes::SqliteConnection::Access::ReadWrite);
        if (!raw || !raw->execute("BEGIN") || !raw->execute("INSERT OR IGNORE INTO folders(path) VALUES('/bench/recordings')"))
            return 1;
        auto insert = raw->prepare(
            "INSERT OR REPLACE INTO notes(folder, filename, text, flag, updated, revision) "
            "SELECT id, ?1, ?2, ?3, 1734440000, ?4 FROM folders WHERE path = '/bench/recordings'");
        if (!insert) return 1;
        for (long i = 0; i < count; ++i) {
            const std::string name = "2024/07/call-" + std::to_string(i) + ".wav";
            const std::string text = "مشتری درباره سفارش " + std::to_string(i) + " تماس گرفت؛ پیگیری شود.";
            if (!insert->bind(1, name).bind(2, text).bind(3, i % 3 == 0 ? "پیگیری" : "").bind(4, std::int64_t{i + 1}).run())
                return 1;
        }
        if (!raw->execute("UPDATE folders SET revision = " + std::to_string(count)) || !raw->execute("COMMIT")) return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        const auto writeStart = Clock::now();
        auto written = (*store)->setNote(folder, "2024/07/call-7.wav", "round " + std::to_string(round), "مهم", round);
        auto back = (*store)->changesSince(folder, written ? written->revision - 1 : 0);
        const double write = millisecondsSince(writeStart);
        if (!written || !back || back->size() != 1) {
            std::cerr << "write or read-back failed\n";
            return 1;
        }
        const auto readStart = Clock::now();
        auto all = (*store)->notesOf(folder);
        const double read = millisecondsSince(readStart);
        if (!all) return 1;
        std::printf("write+readback %.3f ms  all %zu notes %.3f ms\n", write, all->size(), read);
    }
    return 0;
}

int zipBench(const std::string& out, const std::vector<std::string>& files) {
    std::FILE* archive = std::fopen(out.c_str(), "wb");
    if (archive == nullptr) return 1;
    quellin::zip::ZipWriter writer;
    std::vector<char> buffer(256 * 1024);
    const auto send = [&](std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), archive) == bytes.size(); };
    for (const std::string& name : files) {
        std::FILE* in = std::fopen(name.c_str(), "rb");
        if (in == nullptr) return 1;
        std::fseek(in, 0, SEEK_END);
        const long size = std::ftell(in);
        std::fseek(in, 0, SEEK_SET);
        auto header = writer.beginEntry(name, static_cast<std::uint64_t>(size), {2024, 7, 15, 12, 0, 0});
        if (!header || !send(*header)) return 1;
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
            writer.addData({buffer.data(), got});
            if (!send({buffer.data(), got})) return 1;
        }
        std::fclose(in);
        auto descriptor = writer.endEntry();
        if (!descriptor || !send(*descriptor)) return 1;
    }
    auto end = writer.finish();
    if (!end || !send(*end)) return 1;
    return std::fclose(archive) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "notes") return notesBench(args[1], std::atol(args[2].c_str()), std::atoi(args[3].c_str()));
    if (args.size() >= 3 && args[0] == "zip") return zipBench(args[1], {args.begin() + 2, args.end()});
    std::cerr << "usage: notes-zip-bench notes DB COUNT ROUNDS | zip OUT FILE...\n";
    return 2;
}
