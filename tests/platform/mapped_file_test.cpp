// A mapped recording that is cut short while it is looked at is reported as
// cut short; the process goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mapped_file.hpp"

namespace quellin::platform {
namespace {

namespace fs = std::filesystem;

TEST(MappedFile, BytesAsInTheFileAndACutShortFileIsReportedNotFatal) {
    const fs::path path = fs::path(testing::TempDir()) / "quellin-mapped.wav";
    const std::string content(3 * 65536 + 100, 'x');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    auto file = FileReader::open(path.string());
    ASSERT_TRUE(file) << file.error().message;
    auto mapped = MappedFile::map(*file, file->size());
    ASSERT_TRUE(mapped) << mapped.error().message;
    auto whole = mapped->bytes(0, content.size());
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(*whole, content);
    EXPECT_FALSE(mapped->bytes(content.size() - 10, 11)) << "past the mapping";

    fs::resize_file(path, 4096);
    // Asked for again, the lost bytes are refused...
    EXPECT_FALSE(mapped->bytes(65536, 100));
    // ...and a view taken before the cut reads zeros where the file ended.
    EXPECT_EQ((*whole)[2 * 65536], '\0');
    EXPECT_EQ((*whole)[100], 'x');
    EXPECT_TRUE(mapped->cutShort());
    fs::remove(path);
}

}  // namespace
}  // namespace quellin::platform
