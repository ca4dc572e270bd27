#include "site/access_key.hpp"

#include <array>
#include <cstddef>

#include "platform/secure_random.hpp"
#include "platform/user_files.hpp"

namespace quellin::site {

Result<std::string> makeAccessKey() {
    std::array<std::byte, accessKeyBytes> bytes{};
    if (auto filled = platform::fillSecureRandom(bytes); !filled) return std::unexpected(filled.error());
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    key.reserve(2 * bytes.size());
    for (std::byte byte : bytes) {
        const auto value = std::to_integer<unsigned>(byte);
        key += digits[value >> 4];
        key += digits[value & 0xF];
    }
    return key;
}

bool isWellFormedKey(std::string_view text) {
    if (text.size() != 2 * accessKeyBytes) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

Result<std::string> keptAccessKey(const std::string& folder, KeyRenewal renewal) {
    const std::string path = folder + "/" + std::string(accessKeyFileName);
    if (renewal == KeyRenewal::KeepKey) {
        auto stored = platform::readUserFile(path);
        if (stored) {
            std::string_view text = *stored;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
            if (isWellFormedKey(text)) return std::string(text);
        } else if (stored.error().code != std::errc::no_such_file_or_directory) {
            return std::unexpected(stored.error());
        }
    }
    auto key = makeAccessKey();
    if (!key) return key;
    if (auto written = platform::writeUserFile(path, *key + "\n"); !written) return std::unexpected(written.error());
    return key;
}

bool keysMatch(std::string_view given, std::string_view key) {
    if (given.size() != key.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ key[i]);
    }
    // Keep the compiler from ending the loop at the first difference.
    volatile unsigned char result = difference;
    return result == 0;
}

}  // namespace quellin::site
