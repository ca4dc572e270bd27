#pragma once
// Windows only: a relative UTF-8 path as the absolute UTF-16 path that the
// wide file functions take.
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quellin::platform {

// The working folder joined with `relativePath` ("/" or "\" between names,
// "." for the folder itself), in the "\\?\" form: Windows then takes every
// name as it stands (no device names, no trimming of trailing dots and
// spaces, no length limit of 260), so what is opened is exactly the file the
// listing showed.
Result<std::wstring> extendedPath(std::string_view relativePath);

}  // namespace quellin::platform
