#pragma once
// One recording file to one Record: header tags first, then the event lines
// from the last to the first, then completion from the event times.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "catalogue/record.hpp"
#include "common/error.hpp"

namespace quellin {

// The record a file's bytes describe, with Size left 0; nothing when neither
// channel, date, time nor a number was found.
std::optional<Record> recordFromText(std::string_view text, std::string_view fileName);

// The one failure that says something about a file's content (the index
// keeps it); every other failure is the system's, met while reading.
enum class ExtractionFailure { NoMetadata = 1 };
std::error_code make_error_code(ExtractionFailure failure);
bool isNoMetadata(const Error& error);

// Reads the file at `path`; its record is named `name` (the path below the
// recordings folder). Errors: "failed to read file: " and the system's cause,
// or "no valid metadata found" (code ExtractionFailure::NoMetadata).
Result<Record> extractDataFromFile(const std::string& path, std::string_view name);
inline Result<Record> extractDataFromFile(const std::string& name) { return extractDataFromFile(name, name); }

}  // namespace quellin

template <>
struct std::is_error_code_enum<quellin::ExtractionFailure> : std::true_type {};
