#pragma once
// The steps of one extraction that do not depend on how the file's bytes
// arrive: header tags applied, event lines visited from the last to the
// first, completion and validity.
#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue/header_tags.hpp"
#include "catalogue/record.hpp"
#include "platform/byte_pairs.hpp"

namespace quellin {

// Record plus the working values the walk and the completion need.
struct Extraction {
    Record record;
    std::optional<std::int64_t> startTime;
    std::int64_t tagDuration = 0;
    // Absent until a line gives a valid time. (Starting from 0 instead would
    // turn a call before 1970 into one lasting decades: 0 minus its start.)
    std::optional<std::int64_t> latestEventTime;
};

void applyHeaderTags(const HeaderTags& tags, Extraction& state);

// Acts on one line; true when the walk may stop.
bool visitLine(std::string_view line, Extraction& state);

// Bytes that every line the walk acts on holds: the kind's first letter after
// a '|' ("|Info", "|Number", "|CallWindow"), or the end of a valid time's
// year ("2024/"). Lines without either change nothing, so the walk skips
// them without looking at them; in random bytes that is nearly every line.
inline const platform::BytePairSet eventLineMarks{{{{'|', '|', {'I', 'N', 'C', 'C'}}, {'0', '9', {'/', '/', '/', '/'}}}}, 2};

// Visits, from the last to the first, the lines of a whole text that can act.
void walkEventLines(std::string_view text, Extraction& state);

// Completion and validity: the record, with Size left 0, or nothing when
// neither channel, date, time nor a number was found.
std::optional<Record> finishRecord(Extraction& state, std::string_view fileName);

}  // namespace quellin
