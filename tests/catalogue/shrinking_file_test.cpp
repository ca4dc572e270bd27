// A recording cut short by another program while the catalogue has it mapped:
// the read goes on over zeros and the file is reported, instead of the whole
// run dying of SIGBUS.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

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
    EXPECT_EQ(countLines(bytes->text()), 0u);  // the lost pages now hold zeros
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

TEST_F(ShrinkingFileTest, BusErrorsElsewhereStillEndTheProcess) {
    auto bytes = platform::readWholeFile(path_.string());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_DEATH(std::raise(SIGBUS), "");
}

}  // namespace
}  // namespace quellin
