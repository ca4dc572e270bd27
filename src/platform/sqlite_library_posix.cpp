/*
 * Builds the function table from the libsqlite3 this program is linked with, so it cannot fail at
 * run time. The constants the header declares by hand are compared with SQLite's own at compile
 * time.
 */
#include "platform/sqlite_library.hpp"

#include <sqlite3.h>

namespace quellin::platform {

static_assert(sqlite::ok == SQLITE_OK && sqlite::busy == SQLITE_BUSY && sqlite::readOnly == SQLITE_READONLY &&
              sqlite::corrupt == SQLITE_CORRUPT && sqlite::full == SQLITE_FULL &&
              sqlite::notADatabase == SQLITE_NOTADB && sqlite::row == SQLITE_ROW && sqlite::done == SQLITE_DONE);
static_assert(sqlite::openReadOnly == SQLITE_OPEN_READONLY && sqlite::openReadWrite == SQLITE_OPEN_READWRITE &&
              sqlite::openCreate == SQLITE_OPEN_CREATE && sqlite::openNoMutex == SQLITE_OPEN_NOMUTEX &&
              sqlite::integer == SQLITE_INTEGER && sqlite::null == SQLITE_NULL);

Result<const SqliteLibrary*> sqliteLibrary() {
    // The initializers go by position and must follow the field order of SqliteLibrary. Functions
    // of the same type, such as sqlite3_finalize and sqlite3_reset, could be swapped without a
    // compile error.
    static const SqliteLibrary library{
        sqlite3_open_v2,     sqlite3_close_v2,     sqlite3_busy_timeout, sqlite3_extended_errcode,
        sqlite3_errmsg,      sqlite3_errstr,       sqlite3_prepare_v2,   sqlite3_finalize,
        sqlite3_reset,       sqlite3_clear_bindings, sqlite3_step,       sqlite3_bind_text,
        sqlite3_bind_int64,  sqlite3_column_text,  sqlite3_column_bytes, sqlite3_column_int64,
        sqlite3_column_type, sqlite3_changes,
    };
    return &library;
}

}  // namespace quellin::platform
