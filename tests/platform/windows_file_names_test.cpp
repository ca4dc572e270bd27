// Which relative paths the static file handler may hand to Windows: checked
// on every system, applied by the Windows file layer.
#include "platform/windows_file_names.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quellin::platform {
namespace {

using namespace std::string_view_literals;

TEST(WindowsFileNames, PlainNamesBelowTheFolderPass) {
    // Near misses of device names must pass: the digit after "com" is taken only from 1 to 9, so
    // "com0" and "com10" are ordinary names, and "conin" lacks the "$" of the device. "a..wav"
    // shows that two dots inside a name are not a step to the parent folder.
    const std::string_view plain[] = {
        "a.wav", "sub/x.wav", "a b.wav", "100%.wav", "a#b.wav", "\xd8\xaa\xd9\x85\xd8\xa7\xd8\xb3.wav",
        "console.wav", "comma.mp3", "com0.wav", "com10.wav", "lpt.wav", "nul_.wav", "xcon.wav",
        "auxiliary/a.wav", ".wav", "conin.wav", "a..wav"};
    for (std::string_view path : plain) EXPECT_TRUE(isPlainWindowsRelativePath(path)) << path;
}

TEST(WindowsFileNames, DrivesStreamsBackslashesAndDevicesAreRefused) {
    // The `sv` suffix keeps all seven bytes of "a\0b.wav"; a plain literal would end at the NUL
    // and test the harmless name "a".
    const std::string_view refused[] = {
        "C:/x.wav", "C:x.wav", "a:b.wav/inner.wav", "x.wav:stream",  // drives, streams
        "a\\b.wav", "..\\secret.wav", "\\\\server\\share\\x.wav", "a\0b.wav"sv,  // separators, NUL
        "con.wav", "CON.wav", "Nul.mp3", "aux", "prn.x.wav", "sub/com1.wav", "COM9.wav",  // devices
        "lpt1/x.wav", "LPT9.mp3", "con .wav", "conin$.wav", "CONOUT$.wav", "com\xc2\xb9.wav", "LPT\xc2\xb3.wav"};
    for (std::string_view path : refused) EXPECT_FALSE(isPlainWindowsRelativePath(path)) << path;
}

TEST(WindowsFileNames, DeviceNamesAreJudgedBeforeTheFirstDot) {
    EXPECT_TRUE(isReservedWindowsName("nul"));
    EXPECT_TRUE(isReservedWindowsName("nul.tar.gz"));
    // Case is ignored and blanks before the dot are dropped, so "Com3  " is judged as "com3".
    EXPECT_TRUE(isReservedWindowsName("Com3  .wav"));
    // A leading blank is kept, so this name differs from "nul".
    EXPECT_FALSE(isReservedWindowsName(" nul.wav"));
    EXPECT_FALSE(isReservedWindowsName("nul-.wav"));
    EXPECT_FALSE(isReservedWindowsName(""));
}

}  // namespace
}  // namespace quellin::platform
