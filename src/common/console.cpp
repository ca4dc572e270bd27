/*
 * Writes a line and its line feed in a single call, under one lock shared by both streams, so
 * lines from different threads never mix.
 */
#include "common/console.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace quellin {

void writeLine(Stream stream, std::string_view line) {
    static std::mutex lock;
    std::string text(line);
    text += '\n';
    std::FILE* file = stream == Stream::Out ? stdout : stderr;
    std::lock_guard guard(lock);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

}  // namespace quellin
