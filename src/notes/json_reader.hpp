#pragma once
// A small reader for the JSON bodies the page sends (a note, a selection of
// names): strings with every escape checked as UTF-8, values it does not use
// skipped, depth bounded. Errors say what the body should have been and
// where it went wrong, with std::errc::invalid_argument.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::notes {

class JsonReader {
public:
    // `what` names the expected body in errors: "a note".
    JsonReader(std::string_view text, std::string_view what) : text_(text), what_(what) {}

    std::unexpected<Error> failure(std::string_view problem) const;
    // Skips white space, then takes `c` or the word when it comes next.
    bool take(char c);
    bool takeWord(std::string_view word);
    // The next character after white space, '\0' at the end.
    char peek();
    bool atEnd();

    Result<std::string> string();
    // Any value, read and dropped.
    Result<void> skipValue(int depth = 0);

private:
    void space();
    Result<char32_t> hex4();

    std::string_view text_;
    std::string_view what_;
    std::size_t at_ = 0;
};

}  // namespace quellin::notes
