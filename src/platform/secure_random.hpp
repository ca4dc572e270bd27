#pragma once
// Unpredictable bytes from the operating system's cryptographic source, for
// secrets such as the access key.
#include <cstddef>
#include <span>

#include "common/error.hpp"

namespace quellin::platform {

Result<void> fillSecureRandom(std::span<std::byte> bytes);

}  // namespace quellin::platform
