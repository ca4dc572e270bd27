// rundll32 hands the address to the shell, which opens it with the program
// registered for http: the default browser.
#include "platform/launcher.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/system_error.hpp"
#include "platform/windows_path.hpp"
#include "platform/windows_text.hpp"

namespace quellin::platform {
namespace {

constexpr std::string_view launcherName = "rundll32";

// Windows has no executable bit to test; the file's ending has to tell that it is a program.
bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Read wide: the C library's getenv gives the ANSI code page, which cannot
// hold every folder name.
std::string variable(const wchar_t* name) {
    // The size asked for counts the terminating null, the length returned on success does not: for
    // "C:\bin" they are 7 and 6. A value that grew between the two calls gives a length that is
    // not below `needed` and is read as empty, just like a variable that is not set.
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return toUtf8(value);
}

// Keeps empty items: "a;;b" gives "a", "" and "b", and an empty text gives one empty item, so the
// result is never empty. findLauncher relies on this to see the entries that mean the working
// folder.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> items;
    while (true) {
        std::size_t separator = text.find(';');
        std::string item(text.substr(0, separator));
        // A folder in PATH may stand in quotes.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
        items.push_back(std::move(item));
        if (separator == std::string_view::npos) return items;
        text.remove_prefix(separator + 1);
    }
}

// The endings that make a file a program without being written out.
std::vector<std::string> programEndings() {
    std::string endings = variable(L"PATHEXT");
    if (endings.empty()) endings = ".COM;.EXE;.BAT;.CMD";
    std::vector<std::string> items;
    for (std::string& ending : splitList(endings)) {
        // An empty ending, as from a trailing semicolon, would make the bare name a candidate.
        if (!ending.empty()) items.push_back(std::move(ending));
    }
    return items;
}

// "C:\tools" and "\\server\share" pass. "C:tools" depends on the current folder of that drive and
// "\tools" on the current drive, so neither counts as absolute.
bool isAbsolute(std::string_view folder) {
    const bool drive = folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
    const bool network = folder.starts_with("\\\\") || folder.starts_with("//");
    return drive || network;
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // Trailing separators go, so that "C:\tools\" and "C:\tools" compare equal; the limit of 3
    // keeps the root "C:\" whole.
    full.resize(length < needed ? length : 0);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
}

// Compares the full paths without regard to case. The emptiness test keeps two paths that both
// failed to resolve from passing as the same folder.
bool sameFolder(const std::wstring& left, const std::wstring& right) {
    const std::wstring a = fullPath(left);
    const std::wstring b = fullPath(right);
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Command-line quoting that the C runtime's argument splitting undoes.
std::wstring quoteArgument(const std::wstring& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them. Before a quote each is doubled and
        // one more escapes the quote itself, so a\"b is written with three backslashes ahead of
        // the inner quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring systemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, which fails the second test
    // and gives an empty string.
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::unexpected<Error> refusedInWorkingFolder(const std::string& name) {
    std::string message = "\"";
    message += name;
    message += "\" would be started from the working folder; refusing to run it";
    return fail(std::move(message), std::make_error_code(std::errc::operation_not_permitted));
}

}  // namespace

// A name with a dot is looked for as it stands; one without gets each of programEndings() in turn.
// The folder order outranks the order of endings: every candidate is tried in one folder before
// the next folder is looked at.
Result<std::string> findLauncher(std::string_view program, std::string_view searchPath) {
    const std::string name(program);
    std::vector<std::string> candidates{name};
    if (name.find('.') == std::string::npos) {
        candidates.clear();
        for (const std::string& ending : programEndings()) candidates.push_back(name + ending);
    }
    for (const std::string& entry : splitList(searchPath)) {
        const std::string folder = entry.empty() ? std::string(".") : entry;
        const auto wideFolder = toWide(folder);
        // A folder that cannot be converted is skipped and the search goes on.
        if (!wideFolder) continue;
        for (const std::string& candidate : candidates) {
            const auto wideName = toWide(candidate);
            if (!wideName) continue;
            std::wstring path = *wideFolder;
            if (!path.ends_with(L'\\') && !path.ends_with(L'/')) path += L'\\';
            path += *wideName;
            if (!isFile(path)) continue;
            // Tested only once a file is found, so a working-folder entry that lacks the program
            // does not stop the search. `entry` is passed rather than `folder`, but "" and "." are
            // both refused as not absolute.
            if (!isAbsolute(entry) || sameFolder(*wideFolder, L".")) return refusedInWorkingFolder(name);
            return toUtf8(path);
        }
    }
    return fail("\"" + name + "\" not found in any folder of PATH", std::make_error_code(std::errc::no_such_file_or_directory));
}

Result<void> openBrowser(std::string_view address, std::chrono::milliseconds bound) {
    // Windows itself would start a program of that name from the working
    // folder before any other; one there is refused rather than passed over.
    for (const std::string& ending : programEndings()) {
        const std::string name = std::string(launcherName) + ending;
        if (auto here = extendedPath(name); here && isFile(*here)) return refusedInWorkingFolder(name);
    }
    // The system folder first: a folder early in PATH cannot replace it.
    const std::wstring system = systemFolder();
    // The ".exe" gives the name a dot, so PATHEXT plays no part in this search. Were the system
    // folder unknown, the list would begin with an empty entry, and a match in the working folder
    // would be refused.
    auto launcher = findLauncher(std::string(launcherName) + ".exe", toUtf8(system) + ";" + variable(L"PATH"));
    if (!launcher) return std::unexpected(launcher.error());

    auto program = toWide(*launcher);
    auto url = toWide(address);
    if (!program || !url) return fail("address is not valid UTF-8", std::make_error_code(std::errc::illegal_byte_sequence));
    // CreateProcessW may write to its command line, hence a string of our own. The program's full
    // path is passed separately, so the leading "rundll32" is only the new process's first
    // argument and is not searched for.
    std::wstring commandLine = L"rundll32 url.dll,FileProtocolHandler " + quoteArgument(*url);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles are inherited (the listening socket stays ours), and the
    // launcher runs in the system folder, away from the recordings.
    if (!CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        system.empty() ? nullptr : system.c_str(), &startup, &process)) {
        return systemFailure("could not start " + *launcher, lastSystemError());
    }
    // Closing a handle does not end the process; the process handle is kept for the wait below.
    CloseHandle(process.hThread);
    DWORD exitCode = 0;
    // Blocks for at most `bound`. On a timeout `ended` stays false and the launcher, still
    // running, counts as started; an exit code is judged only after the process has ended.
    const bool ended = WaitForSingleObject(process.hProcess, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    if (ended && exitCode != 0) {
        return fail("rundll32 failed (exit status " + std::to_string(exitCode) + ")",
                    std::make_error_code(std::errc::no_such_process));
    }
    return {};
}

}  // namespace quellin::platform
