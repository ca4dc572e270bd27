/*
 * Answers no for any path, without looking at the file.
 */
#include "platform/write_in_progress.hpp"

namespace quellin::platform {

bool openForWritingElsewhere(const std::string&) { return false; }

}  // namespace quellin::platform
