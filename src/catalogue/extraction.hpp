#pragma once
// One recording file to one Record: header tags first, then the event lines
// from the last to the first, then completion from the event times.
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/record.hpp"
#include "common/error.hpp"

namespace quellin {

// The record a file's bytes describe, with Size left 0; nothing when neither
// channel, date, time nor a number was found.
std::optional<Record> recordFromText(std::string_view text, std::string_view fileName);

// Reads the named file of the working folder. Errors: "failed to read file: "
// and the system's cause, or "no valid metadata found".
Result<Record> extractDataFromFile(const std::string& fileName);

}  // namespace quellin
