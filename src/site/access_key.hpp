#pragma once
// The access key: the secret the session tokens are made from
// (session_token.hpp), so other accounts on the machine cannot read the
// recordings over 127.0.0.1. It never leaves the process. It is made once and
// kept in the user's configuration folder, so open pages keep working from
// one run to the next.
#include <string>
#include <string_view>

#include "common/command_line.hpp"
#include "common/error.hpp"

namespace quellin::site {

inline constexpr std::size_t accessKeyBytes = 32;  // 256 bits, written as 64 lower-case hex digits
inline constexpr std::string_view accessKeyFileName = "access-key";

// A fresh key from the system's secure random source.
Result<std::string> makeAccessKey();

// Whether `text` has the form makeAccessKey gives (a stored key is checked
// before it is trusted).
bool isWellFormedKey(std::string_view text);

// The key kept in `folder`, or a new one stored there (owner-only) when
// there is none, when the stored one is damaged, when `renewal` asks, or when
// other accounts may have read or written it: its file, or the folder, which
// is made owner-only then. Says on the console why a kept key is not used.
Result<std::string> keptAccessKey(const std::string& folder, KeyRenewal renewal);

// Equality whose time depends only on the lengths, so a client cannot learn
// the key byte by byte from answer times.
bool keysMatch(std::string_view given, std::string_view key);

}  // namespace quellin::site
