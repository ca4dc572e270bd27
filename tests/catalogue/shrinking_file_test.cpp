// A recording cut short by another program while the catalogue has it mapped:
// the read goes on over zeros and the file is reported, instead of the whole
// run dying of SIGBUS.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include <cerrno>
#include <atomic>

#include "platform/mapping_guard.hpp"

#include "platform/mapped_file.hpp"

namespace quellin {
namespace {

namespace fs = std::filesystem;

class ShrinkingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("quellin-shrink-" + std::to_string(::getpid()) + ".wav");
        std::ofstream out(path_, std::ios::binary);
        const std::string filler(1 << 20, 'x');
        out << filler << "\n2024/07/25 22:00:00|Info|Card:2\n";
    }
    void TearDown() override { fs::remove(path_); }

    // Touches every byte, as the extraction's searches do.
    static std::size_t countLines(std::string_view text) {
        std::size_t lines = 0;
        for (char c : text) lines += c == '\n' ? 1 : 0;
        return lines;
    }

    fs::path path_;
};

TEST_F(ShrinkingFileTest, BytesCutOffWhileMappedReadAsZerosAndAreReported) {
    auto bytes = platform::readWholeFile(path_.string());
    ASSERT_TRUE(bytes.has_value());
    const std::size_t size = bytes->text().size();
    EXPECT_EQ(countLines(bytes->text()), 2u);
    EXPECT_TRUE(bytes->intact());

    fs::resize_file(path_, 4096);
    EXPECT_EQ(bytes->text().size(), size);
    errno = EDOM;  // the code the faults interrupt keeps its errno
    EXPECT_EQ(countLines(bytes->text()), 0u);  // the lost pages now hold zeros
    EXPECT_EQ(errno, EDOM);
    EXPECT_FALSE(bytes->intact());

    // Moving the bytes keeps what was learnt; the next read starts afresh.
    platform::FileBytes moved = std::move(*bytes);
    EXPECT_FALSE(moved.intact());
    auto again = platform::readWholeFile(path_.string());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->text().size(), 4096u);
    EXPECT_TRUE(again->intact());
}

TEST_F(ShrinkingFileTest, FileRemovedWhileMappedIsReadWhole) {
    auto bytes = platform::readWholeFile(path_.string());
    ASSERT_TRUE(bytes.has_value());
    fs::remove(path_);
    EXPECT_EQ(countLines(bytes->text()), 2u);
    EXPECT_TRUE(bytes->intact());
}

TEST_F(ShrinkingFileTest, WhenEverySlotIsTakenTheFileIsReadInstead) {
    // Ranges that no one reads: only the bookkeeping is exercised.
    std::vector<std::atomic<bool>*> flags;
    const std::size_t pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t i = 0; i < platform::guardSlotCount(); ++i) {
        std::atomic<bool>* flag = platform::guardMapping(reinterpret_cast<const void*>((i + 1) * 16 * pageBytes), pageBytes);
        ASSERT_NE(flag, nullptr) << i;
        flags.push_back(flag);
    }
    EXPECT_EQ(platform::guardMapping(reinterpret_cast<const void*>(pageBytes), pageBytes), nullptr);

    // Unmappable now, the file is still read whole and correctly.
    auto bytes = platform::readWholeFile(path_.string());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(countLines(bytes->text()), 2u);
    EXPECT_TRUE(bytes->intact());

    platform::unguardMapping(flags.back());
    flags.pop_back();
    std::atomic<bool>* again = platform::guardMapping(reinterpret_cast<const void*>(pageBytes), pageBytes);
    EXPECT_NE(again, nullptr);
    flags.push_back(again);
    for (std::atomic<bool>* flag : flags) platform::unguardMapping(flag);
}

TEST_F(ShrinkingFileTest, ShrinkingFilesOnSeveralThreadsAreEachReported) {
    std::vector<fs::path> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(path_.string() + std::to_string(i));
        fs::copy_file(path_, paths.back());
    }
    std::vector<std::thread> readers;
    std::atomic<int> reported{0};
    for (const fs::path& path : paths) {
        readers.emplace_back([&, path] {
            auto bytes = platform::readWholeFile(path.string());
            if (!bytes) return;
            fs::resize_file(path, 4096);
            if (countLines(bytes->text()) == 0 && !bytes->intact()) ++reported;
        });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(reported.load(), 4);
    for (const fs::path& path : paths) fs::remove(path);
}

TEST_F(ShrinkingFileTest, BusErrorsElsewhereStillEndTheProcess) {
    auto bytes = platform::readWholeFile(path_.string());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_DEATH(std::raise(SIGBUS), "");
}

}  // namespace
}  // namespace quellin
