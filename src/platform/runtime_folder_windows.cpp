#include "platform/runtime_folder.hpp"

#include <windows.h>

#include "platform/user_files.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {

// %LOCALAPPDATA% is the user's own and stays on this machine.
Result<std::string> privateRuntimeFolder() { return programFolder(UserFolder::Cache); }

std::string runtimeFilePath(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

void removeRuntimeFile(const std::string& path) {
    if (auto name = toWide(path)) DeleteFileW(name->c_str());
}

}  // namespace quellin::platform
