#pragma once
// Whether another program holds a file open for writing, where the system
// says so: on Windows a recorder's open handle refuses readers that do not
// share writing; POSIX keeps no such record, so there the answer is no.
#include <string>

namespace quellin::platform {

bool openForWritingElsewhere(const std::string& path);

}  // namespace quellin::platform
