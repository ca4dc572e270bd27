#pragma once
// Where an opened file really lies: a name in the folder may be a link that
// leads anywhere, and only the system can tell where it ends.
#include <string_view>

#include "common/error.hpp"
#include "platform/readable_file.hpp"

namespace quellin::platform {

// Whether `path` is `folder` itself or lies below it; both absolute, with
// every link resolved and `separator` between names.
bool pathLiesIn(std::string_view path, std::string_view folder, char separator);

// Whether `file`, opened as `relativePath`, lies in the working folder or
// below it once every link on its way has been followed. An error when the
// system cannot tell.
Result<bool> liesInWorkingFolder(const ReadableFile& file, std::string_view relativePath);

}  // namespace quellin::platform
