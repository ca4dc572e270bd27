#pragma once
// Windows only: the system speaks UTF-16 and numbered errors, the rest of the
// program UTF-8 text. Conversions at the edge of the platform layer.
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

// Fails on bytes that are not valid UTF-8: such a name cannot be a Windows
// file name, and a lossy conversion could name another file.
Result<std::wstring> toWide(std::string_view utf8);

// Unpaired surrogates, which Windows allows in names, become U+FFFD.
std::string toUtf8(std::wstring_view wide);

// The system's own text for a Win32 or Winsock error code, in UTF-8 and
// without the trailing line break; "error N" when the system has none.
std::string systemMessage(unsigned long code);

}  // namespace quellin::platform
