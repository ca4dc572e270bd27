#include "platform/time_zone_rules.hpp"

#include <cstdio>
#include <cstdlib>

namespace quellin::platform {
namespace {

// The zone file the C library reads for this TZ value (the rules change with
// a system update while the name stays), or nothing for a rule string.
std::string zoneFilePath(const char* tz) {
    if (tz == nullptr || tz[0] == '\0') return "/etc/localtime";
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (name.starts_with('/')) return name;
    const char* folder = std::getenv("TZDIR");
    return std::string(folder != nullptr && folder[0] != '\0' ? folder : "/usr/share/zoneinfo") + "/" + name;
}

std::string fileBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "(none)";
    std::string bytes;
    char buffer[8192];
    // Zone files are a few kilobytes; anything far larger is not one.
    while (bytes.size() < (1u << 20)) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        if (count == 0) break;
        bytes.append(buffer, count);
    }
    std::fclose(file);
    return bytes;
}

}  // namespace

std::string timeZoneRules() {
    const char* tz = std::getenv("TZ");
    std::string rules = tz == nullptr ? std::string("TZ unset") : "TZ=" + std::string(tz);
    rules += '\0';
    rules += fileBytes(zoneFilePath(tz));
    return rules;
}

}  // namespace quellin::platform
