#pragma once
// One call as extracted from one recording file. Field order is the order of
// the members of its JSON object.
#include <cstdint>
#include <string>

namespace quellin {

struct Record {
    std::int64_t Timestamp = 0;  // start time, epoch seconds; 0 when the file gave none
    std::string Date;
    std::string Time;
    std::string Channel;
    std::string Filename;
    std::string CallerNumber;
    std::string CalledNumber;
    std::string CallType;
    std::string Dir;  // direction marker emoji, or empty
    std::int64_t Size = 0;
    std::int64_t Duration = 0;

    bool operator==(const Record&) const = default;
};

}  // namespace quellin
