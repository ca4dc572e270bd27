/*
 * Puts the build's version values into texts of growing length, the line building on the label, so
 * the form of number and commit is decided in one place.
 */
#include "common/build_version.hpp"

#include "build_version_values.hpp"

namespace quellin {

BuildVersion buildVersion() {
    return {QUELLIN_VERSION_NUMBER, QUELLIN_VERSION_COMMIT, QUELLIN_VERSION_PLATFORM};
}

std::string versionLabel() {
    const BuildVersion version = buildVersion();
    std::string label(version.number);
    if (!version.commit.empty()) label.append(" (git ").append(version.commit).append(")");
    return label;
}

std::string versionLine() {
    return "quellin-player " + versionLabel() + " " + std::string(buildVersion().platform);
}

}  // namespace quellin
