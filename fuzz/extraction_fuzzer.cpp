// One recording's bytes through the whole metadata extraction (header tags,
// backward walk over the event lines, completion), with the file name fixed.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "catalogue/direction.hpp"
#include "catalogue/extraction.hpp"
#include "catalogue/header_tags.hpp"
#include "fuzz_checks.hpp"

namespace {

constexpr std::string_view fileName = "call.wav";

bool isMarkerOrEmpty(std::string_view dir) {
    return dir.empty() || dir == quellin::incomingMarker || dir == quellin::outgoingMarker ||
           dir == quellin::missedMarker || dir == quellin::otherMarker;
}

bool holdsAsciiDigit(std::string_view text) {
    return text.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local times three and a half hours ahead of UTC, as on a recorder's machine.
    ::setenv("TZ", "<+0330>-03:30", 1);
    ::tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string detail = quellin::fuzz::printable(text);

    // The tags of the text read in three pieces, as a file read in chunks
    // is, are the tags of the whole text.
    const quellin::HeaderTags whole = quellin::findHeaderTags(text);
    const std::size_t first = size == 0 ? 0 : data[0] % (size + 1);
    const std::size_t second = first + (size - first) / 2;
    quellin::HeaderTagScanner scanner;
    scanner.feed(text.substr(0, first));
    scanner.feed(text.substr(first, second - first));
    scanner.feed(text.substr(second));
    scanner.finish();
    const quellin::HeaderTags& pieces = scanner.tags();
    FUZZ_CHECK(pieces.date == whole.date && pieces.time == whole.time && pieces.duration == whole.duration &&
                   pieces.type == whole.type && pieces.cid == whole.cid && pieces.num == whole.num &&
                   pieces.durationSeconds == whole.durationSeconds,
               detail);

    auto record = quellin::recordFromText(text, fileName);
    if (!record) return 0;

    // Something usable was found, or the file would have been refused.
    FUZZ_CHECK(!record->Channel.empty() || !record->Date.empty() || !record->Time.empty() ||
                   !record->CallerNumber.empty() || !record->CalledNumber.empty(),
               detail);
    for (const std::string* field : {&record->Date, &record->Time, &record->Channel, &record->Filename,
                                     &record->CallerNumber, &record->CalledNumber, &record->CallType, &record->Dir}) {
        FUZZ_CHECK(quellin::fuzz::isValidUtf8(*field), detail + " field: " + quellin::fuzz::printable(*field));
        FUZZ_CHECK(field->size() <= quellin::maxFieldBytes, detail);
    }
    // Dates, times and numbers are shown in Persian digits.
    FUZZ_CHECK(!holdsAsciiDigit(record->Date) && !holdsAsciiDigit(record->Time), detail);
    FUZZ_CHECK(!holdsAsciiDigit(record->CallerNumber) && !holdsAsciiDigit(record->CalledNumber), detail);
    // Every record can be played by its file's name.
    FUZZ_CHECK(record->Filename == fileName, detail);
    FUZZ_CHECK(isMarkerOrEmpty(record->Dir), detail);
    FUZZ_CHECK(record->Duration >= 0, detail);
    FUZZ_CHECK(record->Size == 0, detail);
    return 0;
}
