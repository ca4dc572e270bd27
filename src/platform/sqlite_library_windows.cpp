/*
 * Loads the system's SQLite DLL at run time and looks up each function of the table by name. The
 * first call to sqliteLibrary does the work through load, and its result, table or error, is kept
 * for later calls.
 */
#include "platform/sqlite_library.hpp"

#include <windows.h>

#include <string>

namespace quellin::platform {
namespace {

// The function type is deduced from the field, and GetProcAddress cannot check it: a wrong
// signature or calling convention in the table would show only when the function is called.
template <class Function>
bool take(HMODULE module, const char* name, Function& into) {
    into = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return into != nullptr;
}

Result<SqliteLibrary> load() {
    // Only the system folder: a winsqlite3.dll lying beside the recordings
    // must never be loaded.
    HMODULE module = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return fail("this Windows has no SQLite (winsqlite3.dll comes with Windows 10 and later; error " +
                        std::to_string(GetLastError()) + ")",
                    Failure::MissingLibrary);
    }
    SqliteLibrary library{};
    // The chain stops at the first name not found, so the table is handed out only when every
    // field is set. The module is not freed afterwards, because the pointers lead into it.
    const bool complete =
        take(module, "sqlite3_open_v2", library.open) && take(module, "sqlite3_close_v2", library.close) &&
        take(module, "sqlite3_busy_timeout", library.busyTimeout) &&
        take(module, "sqlite3_extended_errcode", library.extendedErrorCode) &&
        take(module, "sqlite3_errmsg", library.errorMessage) && take(module, "sqlite3_errstr", library.errorText) &&
        take(module, "sqlite3_prepare_v2", library.prepare) && take(module, "sqlite3_finalize", library.finalize) &&
        take(module, "sqlite3_reset", library.reset) &&
        take(module, "sqlite3_clear_bindings", library.clearBindings) && take(module, "sqlite3_step", library.step) &&
        take(module, "sqlite3_bind_text", library.bindText) &&
        take(module, "sqlite3_bind_int64", library.bindInt64) &&
        take(module, "sqlite3_column_text", library.columnText) &&
        take(module, "sqlite3_column_bytes", library.columnBytes) &&
        take(module, "sqlite3_column_int64", library.columnInt64) &&
        take(module, "sqlite3_column_type", library.columnType) && take(module, "sqlite3_changes", library.changes);
    if (!complete) return fail("the system's winsqlite3.dll lacks a function the notes need", Failure::MissingLibrary);
    return library;
}

}  // namespace

Result<const SqliteLibrary*> sqliteLibrary() {
    // A static local is initialized once, even when several threads arrive together. A failure is
    // kept too, so later calls repeat the error without trying the DLL again.
    static const Result<SqliteLibrary> loaded = load();
    if (!loaded) return std::unexpected(loaded.error());
    // Points into the static result, so it stays valid after the call and callers must not free
    // it.
    return &*loaded;
}

}  // namespace quellin::platform
