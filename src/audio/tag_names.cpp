#include "audio/tag_names.hpp"

#include <algorithm>
#include <array>

namespace quellin::audio {
namespace {

struct TagName {
    std::uint16_t tag;
    std::string_view name;
};

// The registered tags (WAVE_FORMAT_* of the Windows SDK's mmreg.h) under
// which recorders and telephone systems write these codings. Several makers
// registered a tag of their own for the same coding.
constexpr std::array<TagName, 15> tagNames{{
    {0x0010, "OKI ADPCM"},           // WAVE_FORMAT_OKI_ADPCM
    {0x0017, "Dialogic OKI ADPCM"},  // WAVE_FORMAT_DIALOGIC_OKI_ADPCM
    {0x0022, "TrueSpeech"},          // WAVE_FORMAT_DSPGROUP_TRUESPEECH
    {0x0041, "G.728"},               // WAVE_FORMAT_G728_CELP
    {0x0042, "G.723.1"},             // WAVE_FORMAT_MSG723
    {0x0043, "G.723.1"},             // WAVE_FORMAT_INTEL_G723_1
    {0x0044, "G.729"},               // WAVE_FORMAT_INTEL_G729
    {0x0045, "G.726"},               // WAVE_FORMAT_SHARP_G726
    {0x0064, "G.726"},               // WAVE_FORMAT_G726_ADPCM
    {0x0065, "G.722"},               // WAVE_FORMAT_G722_ADPCM
    {0x0083, "G.729A"},              // WAVE_FORMAT_G729A
    {0x0111, "G.723.1"},             // WAVE_FORMAT_VIVO_G723
    {0x0133, "G.729"},               // WAVE_FORMAT_SIPROLAB_G729
    {0x0134, "G.729A"},              // WAVE_FORMAT_SIPROLAB_G729A
    {0x0140, "G.726"},               // WAVE_FORMAT_G726ADPCM
}};

static_assert(std::ranges::is_sorted(tagNames, {}, &TagName::tag));

}  // namespace

std::optional<std::string_view> undecodedCodingName(std::uint16_t formatTag) {
    const auto found = std::ranges::lower_bound(tagNames, formatTag, {}, &TagName::tag);
    if (found == tagNames.end() || found->tag != formatTag) return std::nullopt;
    return found->name;
}

}  // namespace quellin::audio
