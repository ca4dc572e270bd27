#pragma once
// One recording file to one Record: header tags first, then the event lines
// from the last to the first, then completion from the event times.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "catalogue/reading_way.hpp"
#include "catalogue/record.hpp"
#include "common/error.hpp"

namespace quellin {

// The record a file's bytes describe, with Size left 0; nothing when neither
// channel, date, time nor a number was found.
std::optional<Record> recordFromText(std::string_view text, std::string_view fileName);

// Whether reading failed for the one reason that says something about the
// file's content (the index keeps it): every other failure is the system's.
bool isNoMetadata(const Error& error);

// Reads the file at `path`, the way this process has found the cheaper
// (reading_way.hpp); its record is named `name` (the path below the
// recordings folder). Errors: "failed to read file: " and the system's cause,
// or "no valid metadata found" (code Failure::NoMetadata).
Result<Record> extractDataFromFile(const std::string& path, std::string_view name);
inline Result<Record> extractDataFromFile(const std::string& name) { return extractDataFromFile(name, name); }

// What reading one file took: the way it was read, the bytes looked at, the time.
struct ReadingCost {
    ReadingWay way = ReadingWay::Pieces;
    std::uint64_t bytes = 0;
    std::chrono::nanoseconds spent{};
};

// The same, read `way` (a file that cannot be mapped is read in pieces);
// `cost`, when given, receives what it took.
Result<Record> extractDataFromFile(const std::string& path, std::string_view name, ReadingWay way,
                                  ReadingCost* cost = nullptr);

}  // namespace quellin
