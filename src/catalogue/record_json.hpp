#pragma once
// The record list as JSON: the one data format the server and the page share.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/record.hpp"

namespace quellin {

enum class JsonLayout { Compact, Indented };

std::string encodeRecords(std::span<const Record> records, JsonLayout layout);
// The same text at the end of `out`, for a caller that builds a larger text
// around it without a second copy.
void appendRecords(std::string& out, std::span<const Record> records, JsonLayout layout);
// About the size of encodeRecords(records, layout), for reserving its room.
std::size_t encodedSizeHint(std::span<const Record> records, JsonLayout layout);

// One JSON string, escaped as the record members are.
std::string encodeJsonString(std::string_view text);
// The same at the end of `out`.
void appendJsonString(std::string& out, std::string_view text);
// A JSON number at the end of `out`.
void appendJsonNumber(std::string& out, std::int64_t value);
void appendJsonNumber(std::string& out, std::uint64_t value);

}  // namespace quellin
