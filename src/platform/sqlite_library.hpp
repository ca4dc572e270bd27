#pragma once
// The SQLite functions the notes store calls, as one table of pointers. On
// Debian they are those of libsqlite3; the Windows build takes them from the
// system's own winsqlite3.dll (Windows 10 and later) at run time, because no
// SQLite built for Windows comes with Debian and the .exe ships no DLL of its
// own. On older Windows the table is missing and notes are off.
#include <cstdint>

#include "common/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quellin::platform {

// The result codes and flags the store looks at (values fixed by SQLite's
// file format and interface).
namespace sqlite {
inline constexpr int ok = 0;
inline constexpr int busy = 5;
inline constexpr int readOnly = 8;
inline constexpr int corrupt = 11;
inline constexpr int full = 13;
inline constexpr int notADatabase = 26;
inline constexpr int row = 100;
inline constexpr int done = 101;
inline constexpr int openReadOnly = 0x00000001;
inline constexpr int openReadWrite = 0x00000002;
inline constexpr int openCreate = 0x00000004;
inline constexpr int openNoMutex = 0x00008000;
inline constexpr int integer = 1;
inline constexpr int null = 5;
// SQLITE_TRANSIENT: SQLite copies bound text before the call returns.
using Destructor = void (*)(void*);
inline const Destructor transient = reinterpret_cast<Destructor>(static_cast<std::intptr_t>(-1));
}  // namespace sqlite

#if defined(_WIN32) && !defined(_WIN64)
#define QUELLIN_SQLITE_CALL __stdcall
#else
#define QUELLIN_SQLITE_CALL
#endif

// 64-bit integers are "long long", as SQLite declares them.
struct SqliteLibrary {
    int(QUELLIN_SQLITE_CALL* open)(const char* path, sqlite3** db, int flags, const char* vfs);
    int(QUELLIN_SQLITE_CALL* close)(sqlite3* db);
    int(QUELLIN_SQLITE_CALL* busyTimeout)(sqlite3* db, int milliseconds);
    int(QUELLIN_SQLITE_CALL* extendedErrorCode)(sqlite3* db);
    const char*(QUELLIN_SQLITE_CALL* errorMessage)(sqlite3* db);
    const char*(QUELLIN_SQLITE_CALL* errorText)(int code);
    int(QUELLIN_SQLITE_CALL* prepare)(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                                      const char** tail);
    int(QUELLIN_SQLITE_CALL* finalize)(sqlite3_stmt* statement);
    int(QUELLIN_SQLITE_CALL* reset)(sqlite3_stmt* statement);
    int(QUELLIN_SQLITE_CALL* clearBindings)(sqlite3_stmt* statement);
    int(QUELLIN_SQLITE_CALL* step)(sqlite3_stmt* statement);
    int(QUELLIN_SQLITE_CALL* bindText)(sqlite3_stmt* statement, int index, const char* text, int bytes,
                                       sqlite::Destructor destructor);
    int(QUELLIN_SQLITE_CALL* bindInt64)(sqlite3_stmt* statement, int index, long long value);
    const unsigned char*(QUELLIN_SQLITE_CALL* columnText)(sqlite3_stmt* statement, int column);
    int(QUELLIN_SQLITE_CALL* columnBytes)(sqlite3_stmt* statement, int column);
    long long(QUELLIN_SQLITE_CALL* columnInt64)(sqlite3_stmt* statement, int column);
    int(QUELLIN_SQLITE_CALL* columnType)(sqlite3_stmt* statement, int column);
    int(QUELLIN_SQLITE_CALL* changes)(sqlite3* db);
};

// The table, loaded once; an error says why SQLite cannot be had here.
Result<const SqliteLibrary*> sqliteLibrary();

}  // namespace quellin::platform
