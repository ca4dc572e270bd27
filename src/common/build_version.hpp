#pragma once
// What this build is, for --version, the page and bug reports.
#include <string>
#include <string_view>

namespace quellin {

struct BuildVersion {
    std::string_view number;    // the release, "1.0.0"
    std::string_view commit;    // the checkout's commit, empty when built without one
    std::string_view platform;  // "linux-x86_64", "windows-x86_64"
};

BuildVersion buildVersion();

// "1.0.0 (git 36a8fd5c1d2e)", or "1.0.0" without a commit.
std::string versionLabel();

// What --version prints: "quellin-player 1.0.0 (git 36a8fd5c1d2e) linux-x86_64".
std::string versionLine();

}  // namespace quellin
