/*
 * Invents the text a call recorder would leave in one recording, drawing the varying details from
 * the caller's Random. describeCall settles direction, numbers, length and line ending first,
 * builds the header tags and the event lines from those same values so that the two agree, and
 * last splits the text around the audio. describeUnusable picks one of three fixed texts instead.
 * The order of the draws is part of the result: adding or moving one changes what a given seed
 * produces.
 */
#include "call_text.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

#include "calendar/jalali.hpp"
#include "calendar/local_display.hpp"
#include "platform/local_time.hpp"

namespace quellin::sample {
namespace {

// Event times are written in UTC, as the recorder does.
std::string eventTime(std::int64_t epochSeconds) {
    using namespace std::chrono;
    const sys_seconds instant{seconds{epochSeconds}};
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970 as well: -1
    // gives the day before the epoch and 23:59:59.
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss clock{instant - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02u/%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// The recorder writes the local Jalali date with ASCII digits.
std::string recorderDate(std::int64_t epochSeconds) {
    // The local calendar day counts here, so near midnight this date can differ from the UTC day
    // in the event lines. A local 2024/03/20 becomes 1403/01/01.
    const auto local = platform::toLocalTime(epochSeconds);
    // The zeros keep the width and slashes of a real date, so the tag line keeps its shape when no
    // local time can be had.
    if (!local) return "0000/00/00";
    const CivilDate date = gregorianToJalali(local->year, local->month, local->day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld/%02lld/%02lld", static_cast<long long>(date.year),
                  static_cast<long long>(date.month), static_cast<long long>(date.day));
    return text;
}

std::string mobileNumber(Random& random) { return "09" + random.digits(9); }
std::string landlineNumber(Random& random) { return "021" + random.digits(8); }

enum class Party { Caller, Called };

// weAre also decides the numbers: our side gets a three-digit number starting with 2, the other
// side a landline number when we are the caller and a mobile number when we are called.
struct Direction {
    const char* typeTag;
    const char* windowColour;
    Party weAre;  // which side of the call the recorder's line is
};

// Weighted toward incoming calls, as at a typical reception desk.
constexpr Direction directions[] = {
    {"Incoming_Call", "Blue", Party::Called},
    {"Incoming_Call", "Blue", Party::Called},
    {"Incoming_Call", "Blue", Party::Called},
    {"Outgoing_Call", "Green", Party::Caller},
    {"Outgoing_Call", "Green", Party::Caller},
    {"Missed_Call", "Red", Party::Called},
    {"Incoming_Missed_Call", "Red_Blue", Party::Called},
    {"Outgoing_Missed_Call", "Red_Green", Party::Caller},
};
// Kept out of the table so that a random pick cannot return it; only CallShape::TransferredCall
// selects it.
constexpr Direction transfer{"Transfer", "Yellow", Party::Called};

constexpr const char* servers[] = {"SRV1", "SRV2", "PBX-Main", "Branch3"};

}  // namespace

CallText describeCall(Random& random, std::int64_t start, TagPlacement tags, CallShape shape) {
    const Direction& direction = shape == CallShape::TransferredCall ? transfer : random.pick(directions);
    const bool outgoing = direction.weAre == Party::Caller;
    const std::int64_t length = random.between(20, 90);
    // This overrides the placement the caller asked for and leaves the header empty.
    if (shape == CallShape::EventsOnly) tags = TagPlacement::None;
    // Two separate statements fix which number is drawn first; within one expression the order
    // could differ between compilers.
    const std::string caller = outgoing ? "2" + random.digits(2) : mobileNumber(random);
    const std::string called = outgoing ? landlineNumber(random) : "2" + random.digits(2);
    const std::string server = random.pick(servers);
    const auto card = random.between(1, 4);
    const auto channel = random.between(1, 16);
    const char* lineEnd = random.chance(20) ? "\r\n" : "\n";

    std::string header;
    if (tags != TagPlacement::None) {
        std::string asciiDate = recorderDate(start);
        // Some recorder firmware writes the date with backslashes.
        if (random.chance(15))
            for (char& c : asciiDate)
                if (c == '/') c = '\\';
        // A header without the full tags holds only Type and, unless the call is outgoing, CID.
        // Date and length can then be had only from the event lines.
        const bool fullTags = random.chance(90);
        if (fullTags) {
            header += "-Date : " + asciiDate + lineEnd;
            header += "-Time : " + formatTime(start) + lineEnd;
            header += "-Duration : " + std::to_string(length) + " s" + lineEnd;
        }
        header += std::string("-Type : ") + direction.typeTag + lineEnd;
        if (!outgoing) header += "-CID : " + caller + lineEnd;
        // fullTags is tested first, so a short header makes no draw here. Num gives the other
        // party's number, with a "#" in front when we dialled it.
        if (fullTags && random.chance(50))
            header += "-Num : " + (outgoing ? "#" + called : caller) + lineEnd;
    }

    std::vector<std::string> events;
    const auto event = [&](std::int64_t at, const std::string& rest) {
        events.push_back(eventTime(at) + "|" + rest);
    };
    event(start, "Info|ServerName:" + server + "|Card:" + std::to_string(card) +
                     "|Channel:" + std::to_string(channel));
    event(start, std::string("Number|NumberType:") + (outgoing ? "PRI_CID" : "FSK_CID") + "|Value:" + caller);
    event(start + 1, std::string("CallWindow|Color:") + direction.windowColour);
    if (outgoing) event(start + 2, "Number|NumberType:DTMF_Dial|Value:" + called);
    else event(start + 2, "Number|NumberType:PRI_DID|Value:" + called);
    if (random.chance(15)) event(start + 3, "Number|NumberType:Forward|Value:" + random.digits(1));
    event(start + 3, "State|Name:Connected");
    // The length is drawn from 20 upward, so the hangup falls after the events at start + 3 and
    // the lines stay in time order.
    event(start + length, "Hangup|Reason:Normal");

    CallText text;
    text.seconds = static_cast<int>(length);
    std::string log;
    for (const std::string& line : events) log += line + lineEnd;
    // The recorder starts its text on a line of its own, so that the first
    // event line is not glued to the audio bytes before it.
    if (tags == TagPlacement::BeforeAudio) {
        text.beforeAudio = header;
        text.afterAudio = lineEnd + log;
    } else {
        // For TagPlacement::None the header is empty, and this leaves the line end and the events.
        text.afterAudio = lineEnd + header + log;
    }
    return text;
}

// seconds stays 0 in each case, even where the tag says 12 s, so the caller has to choose an audio
// length itself.
CallText describeUnusable(Random& random) {
    CallText text;
    switch (random.between(0, 2)) {
        case 0: text.afterAudio = "recorder buffer flushed\n"; break;
        case 1: text.afterAudio = "-Type : Incoming_Call\n-Duration : 12 s\n"; break;
        default:
            text.afterAudio = "2024/01/01 10:00:00|Number|NumberType:Forward|Value:7\n";
    }
    return text;
}

}  // namespace quellin::sample
