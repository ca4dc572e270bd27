// Measures the notes store and the ZIP writer for bench/notes.sh.
//   notes-zip-bench notes DB COUNT ROUNDS   fills DB with COUNT notes (once),
//       then per round: one note written (committed and synced) and read
//       back, and every note of the folder read; prints milliseconds.
//   notes-zip-bench zip OUT FILE...         writes the files into OUT as the
//       "/zip/" route streams them (with a records.csv of one line).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "notes/notes_store.hpp"
#include "site/selection_archive.hpp"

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

// The server's own archive body, asked for in the connection's 64 KiB
// pieces, from a plan of the files' sizes as the "/zip/" route makes it.
int zipBench(const std::string& out, const std::vector<std::string>& files) {
    std::vector<quellin::site::ArchiveMember> members;
    for (const std::string& name : files) {
        std::error_code error;
        const auto size = std::filesystem::file_size(name, error);
        if (error) return 1;
        members.push_back({name, name, size, 1721044800});
    }
    auto archive = quellin::site::SelectionArchive::plan(std::move(members), "\xEF\xBB\xBF\"name\"", 1721044800);
    if (!archive) return 1;
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) return 1;
    std::vector<char> buffer(64 * 1024);
    std::int64_t offset = 0;
    while (offset < (*archive)->size()) {
        const std::size_t made = (*archive)->readAt(offset, buffer.data(), buffer.size());
        if (made == 0 || std::fwrite(buffer.data(), 1, made, file) != made) return 1;
        offset += static_cast<std::int64_t>(made);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "notes") return notesBench(args[1], std::atol(args[2].c_str()), std::atoi(args[3].c_str()));
    if (args.size() >= 3 && args[0] == "zip") return zipBench(args[1], {args.begin() + 2, args.end()});
    std::cerr << "usage: notes-zip-bench notes DB COUNT ROUNDS | zip OUT FILE...\n";
    return 2;
}
