#pragma once
// The record list as JSON: the one data format the server and the page share.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/record_list.hpp"

namespace quellin {

enum class JsonLayout { Compact, Indented };

std::string encodeRecords(const RecordList& records, JsonLayout layout);
// The same text at the end of `out`, for a caller that builds a larger text
// around it without a second copy: of the whole list, its first `count`
// records, or of a few records picked from it.
void appendRecords(std::string& out, const RecordList& records, JsonLayout layout);
void appendRecords(std::string& out, const RecordList& records, std::size_t count, JsonLayout layout);
void appendRecords(std::string& out, std::span<const RecordView> records, JsonLayout layout);
// About the size of encodeRecords(records, layout), for reserving its room.
std::size_t encodedSizeHint(const RecordList& records, JsonLayout layout);

// One JSON string, escaped as the record members are.
std::string encodeJsonString(std::string_view text);
// The same at the end of `out`.
void appendJsonString(std::string& out, std::string_view text);
// A JSON number at the end of `out`.
void appendJsonNumber(std::string& out, std::int64_t value);
void appendJsonNumber(std::string& out, std::uint64_t value);

}  // namespace quellin
