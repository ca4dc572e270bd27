/*
 * Supplies the access key from a file in the given folder, or makes and stores a new one, and
 * compares secrets without stopping at the first difference. The order in keptAccessKey matters:
 * the folder is made private before the file is read, and a new key is returned only after it has
 * been written.
 */
#include "site/access_key.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalogue/console_text.hpp"
#include "common/console.hpp"
#include "platform/secure_random.hpp"
#include "platform/user_files.hpp"
#include "text/hex.hpp"

namespace quellin::site {
namespace {

// Far more than a key and its line end.
constexpr std::uint64_t keyFileBytes = 1024;

constexpr std::string_view notUsed = "⚠️ The kept access key is not used, and a new key replaces it: ";

}  // namespace

Result<std::string> makeAccessKey() {
    std::array<std::byte, accessKeyBytes> bytes{};
    // Without this return, a failed random source would leave the zero-filled array to become the
    // key.
    if (auto filled = platform::fillSecureRandom(bytes); !filled) return std::unexpected(filled.error());
    std::string key;
    key.reserve(2 * bytes.size());
    for (std::byte byte : bytes) appendHexByte(key, std::to_integer<unsigned char>(byte));
    return key;
}

bool isWellFormedKey(std::string_view text) {
    // 32 bytes make 64 digits; a shorter or longer text is refused before its characters are
    // looked at.
    if (text.size() != 2 * accessKeyBytes) return false;
    for (char c : text) {
        if (!isLowerHexDigit(c)) return false;
    }
    return true;
}

Result<std::string> keptAccessKey(const std::string& folder, KeyRenewal renewal) {
    const std::string path = folder + "/" + std::string(accessKeyFileName);
    // A key that other accounts could have read or put in place is not used.
    auto privacy = platform::keepFolderPrivate(folder);
    if (!privacy) return std::unexpected(privacy.error());
    platform::removeStaleTemporaries(path);
    bool keep = renewal == KeyRenewal::KeepKey;
    // Whatever was in an open folder may be known to others, so the key is replaced even under
    // KeepKey. The second message appears only when a kept key would otherwise have been used.
    if (privacy->wasOpen) {
        writeLine(Stream::Err, "⚠️ " + consoleText(privacy->notice));
        if (keep) writeLine(Stream::Err, std::string(notUsed) + "its folder was open to other accounts");
        keep = false;
    }
    if (keep) {
        auto stored = platform::readUserFile(path, keyFileBytes);
        if (stored) {
            // The file is written with a line end, which must go before the exact length check.
            // `text` points into `stored`, hence the copy on return.
            std::string_view text = *stored;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
            if (isWellFormedKey(text)) return std::string(text);
        } else if (stored.error().code != std::errc::no_such_file_or_directory) {
            // A file that does not exist is the ordinary first run and is passed over silently.
            writeLine(Stream::Err, std::string(notUsed) + consoleText(stored.error().message));
        }
    }
    auto key = makeAccessKey();
    if (!key) return key;
    // A key that could not be stored is not returned, since the next run would not find it.
    if (auto written = platform::writeUserFile(path, *key + "\n"); !written) return std::unexpected(written.error());
    return key;
}

bool keysMatch(std::string_view given, std::string_view key) {
    if (given.size() != key.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // XOR is zero only for equal characters, and OR keeps each difference: 'a' against 'c'
        // gives 2, and no later match clears it.
        difference |= static_cast<unsigned char>(given[i] ^ key[i]);
    }
    // Keep the compiler from ending the loop at the first difference.
    volatile unsigned char result = difference;
    return result == 0;
}

}  // namespace quellin::site
