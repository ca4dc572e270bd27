// File names in skip lines: one console line each, valid UTF-8, and no bytes
// that a terminal would act on.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/console_text.hpp"

namespace quellin {
namespace {

TEST(ConsoleText, EscapesWhatCouldBreakTheLineOrTheTerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"call 01.wav", "call 01.wav"},
        {"\xDB\xB1\xDB\xB4 \xF0\x9F\x94\xB5 %#?\\.wav", "\xDB\xB1\xDB\xB4 \xF0\x9F\x94\xB5 %#?\\.wav"},
        {"a\nb\r.wav", "a\\x0ab\\x0d.wav"},
        {"\x1B]0;title\x07.wav", "\\x1b]0;title\\x07.wav"},
        {"del\x7F c1\xC2\x9B.wav", "del\\x7f c1\\xc2\\x9b.wav"},
        {"bad\xFF\xC0\xAF\xE2\x82.wav", "bad\\xff\\xc0\\xaf\\xe2\\x82.wav"},
        {std::string("nul\0.wav", 8), "nul\\x00.wav"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(consoleText(text), expected) << text;
}

}  // namespace
}  // namespace quellin
