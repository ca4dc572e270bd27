#pragma once
// A description of the local time zone's rules as this process applies them,
// for telling whether dates made under one zone may be reused under another.
// Two equal descriptions give equal local times; unequal ones may not.
#include <string>

namespace quellin::platform {

std::string timeZoneRules();

}  // namespace quellin::platform
