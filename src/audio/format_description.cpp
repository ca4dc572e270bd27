/*
 * Builds one line of Persian text from an AudioFormat, joining the coding, sample rate and channel
 * count with a separator. Numbers are formatted with ASCII digits first and converted afterwards.
 */
#include "audio/format_description.hpp"

#include "audio/tag_names.hpp"
#include "calendar/persian_digits.hpp"

namespace quellin::audio {
namespace {

constexpr const char* separator = " · ";
constexpr const char* decimalPoint = "\u066B";  // Arabic decimal separator

// 8000 → "۸", 44100 → "۴۴٫۱", 11025 → "۱۱٫۰۲۵".
std::string kilo(std::uint32_t value) {
    std::string text = std::to_string(value / 1000);
    // Adding 1000 keeps leading zeros: for 11025 the remainder 25 becomes "1025", then "025". For
    // 44100, "100" is trimmed to "1"; for 8000 nothing is left, so no point is written.
    std::string fraction = std::to_string(1000 + value % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    std::string farsi = toFarsiNumbers(text);
    // The ASCII point only marks the place; it is replaced once the digits are converted.
    if (const auto dot = farsi.find('.'); dot != std::string::npos) farsi.replace(dot, 1, decimalPoint);
    return farsi;
}

std::string codingWords(const AudioFormat& f) {
    const std::string bits = toFarsiNumbers(std::to_string(f.bitsPerSample));
    switch (f.coding) {
        case Coding::Pcm: return "PCM " + bits + " بیتی";
        case Coding::Float: return "PCM اعشاری " + bits + " بیتی";
        case Coding::Unknown:
            // A tag with a known name stands alone; otherwise the Persian words for an unknown
            // coding surround the hex tag.
            if (undecodedCodingName(f.formatTag)) return codingName(f);
            return "کدگذاری ناشناخته (" + codingName(f) + ")";
        case Coding::Mp3:
        case Coding::MpegLayer12:
            if (f.bitRate > 0) return codingName(f) + separator + kilo(f.bitRate) + " کیلوبیت بر ثانیه";
            return codingName(f);
        default: return codingName(f);
    }
}

std::string channelWords(std::uint16_t channels) {
    if (channels == 1) return "تک\u200Cکاناله";
    if (channels == 2) return "دوکاناله";
    return toFarsiNumbers(std::to_string(channels)) + " کاناله";
}

}  // namespace

std::string describeInPersian(const AudioFormat& f) {
    std::string text = codingWords(f);
    // A zero rate or channel count means not known, so that part is left out with its separator.
    if (f.sampleRate > 0) text += separator + kilo(f.sampleRate) + " کیلوهرتز";
    if (f.channels > 0) text += separator + channelWords(f.channels);
    return text;
}

}  // namespace quellin::audio
