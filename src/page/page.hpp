#pragma once
// The page document and the web libraries it loads, compiled into the program.
#include <span>
#include <string_view>

namespace quellin::page {

struct Asset {
    std::string_view path;  // request path, below /assets/
    std::string_view contentType;
    std::string_view bytes;
};

// The page with its placeholders %TODAY_JALALI% and %RECORDS_VERSION%; it
// fetches its records from /api/record-columns.
std::string_view pageTemplate();

std::span<const Asset> assets();

}  // namespace quellin::page
