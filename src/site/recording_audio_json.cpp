/*
 * Writes the JSON that tells the page how to play a recording. The object grows from left to right
 * in one string, with appendMember setting the commas, and stops early when the format is unknown.
 */
#include "site/recording_audio_json.hpp"

#include <charconv>
#include <cmath>

#include "audio/format_description.hpp"
#include "catalogue/record_json.hpp"
#include "http/percent_encoding.hpp"
#include "site/audio_route.hpp"
#include "site/converted_file_handler.hpp"

namespace quellin::site {
namespace {

void appendMember(std::string& out, std::string_view name) {
    // A size of 1 means only the opening brace is there, so the first member gets no comma.
    if (out.size() > 1) out += ',';
    appendJsonString(out, name);
    out += ':';
}

void appendBool(std::string& out, std::string_view name, bool value) {
    appendMember(out, name);
    out += value ? "true" : "false";
}

// Milliseconds are enough for a length shown in seconds; "20", not "20.000".
void appendSeconds(std::string& out, std::uint64_t frames, std::uint32_t rate) {
    // For example, 160123 frames at 8000 a second are 20.015375 s, written as 20.015. The rate
    // must not be zero, which the caller checks.
    const double seconds = std::round(static_cast<double>(frames) / rate * 1000.0) / 1000.0;
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, seconds);
    // Returns before the name is written, so a failed conversion leaves no member without a value.
    if (error != std::errc{}) return;
    appendMember(out, "seconds");
    out.append(text, end);
}

}  // namespace

std::string recordingAudioJson(std::string_view listedName, const std::optional<audio::AudioFormat>& format,
                               bool decoderTakes) {
    std::string out = "{";
    appendMember(out, "coding");
    appendJsonString(out, format ? audio::codingName(*format) : "");
    // Without a format the decoder's word is not considered, and no description or address is
    // given.
    if (!format) {
        appendBool(out, "decodable", false);
        return out + "}";
    }
    const bool asIs = audio::browserPlaysAsIs(*format);
    const bool decodable = asIs || decoderTakes;
    appendMember(out, "description");
    appendJsonString(out, audio::describeInPersian(*format));
    appendBool(out, "playsAsIs", asIs);
    appendBool(out, "decodable", decodable);
    if (decodable) {
        appendMember(out, "address");
        // A recording that browsers play gets the audio prefix even when the decoder would take it
        // too.
        appendJsonString(out, http::percentEncodeSegments(std::string(asIs ? audioPrefix : playPrefix) + std::string(listedName)));
    }
    if (format->frames && format->sampleRate > 0) appendSeconds(out, *format->frames, format->sampleRate);
    return out + "}";
}

}  // namespace quellin::site
