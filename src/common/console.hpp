#pragma once
// Console lines: UTF-8, one line feed each, flushed at once because the output
// often goes to a pipe or a log file that must show the line while we run.
#include <string_view>

namespace quellin {

enum class Stream { Out, Err };

void writeLine(Stream stream, std::string_view line);

}  // namespace quellin
