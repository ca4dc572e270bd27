#pragma once
// A thin owner of one SQLite connection and its statements: every call gives
// a Result whose message holds SQLite's own text, and statements take their
// values through bound parameters only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "platform/sqlite_library.hpp"

namespace quellin::notes {

// Error codes of this category are SQLite's extended result codes.
const std::error_category& sqliteCategory();

class SqliteStatement {
public:
    SqliteStatement(const platform::SqliteLibrary& library, sqlite3* db, sqlite3_stmt* statement)
        : library_(&library), db_(db), statement_(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    ~SqliteStatement();

    // Parameters count from 1, as in the SQL text's ?1, ?2 ...
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, std::int64_t value);
    // true while a row is there to read, false when done.
    Result<bool> step();
    // Runs to the end, reading nothing.
    Result<void> run();
    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    const platform::SqliteLibrary* library_;
    sqlite3* db_;
    sqlite3_stmt* statement_;
    int bindFailure_ = platform::sqlite::ok;
};

class SqliteConnection {
public:
    enum class Access { ReadWrite, ReadOnly };
    static Result<SqliteConnection> open(const std::string& path, Access access);

    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&&) = delete;
    ~SqliteConnection();

    Result<SqliteStatement> prepare(std::string_view sql) const;
    // Runs SQL text without parameters (schema, pragmas, BEGIN/COMMIT).
    Result<void> execute(std::string_view sql) const;
    // The first column of the first row, as an integer (pragmas, counts).
    Result<std::int64_t> integerOf(std::string_view sql) const;
    int changes() const;

    // SQLite's error for the last call on this connection, after `context`.
    std::unexpected<Error> failure(std::string_view context, int code) const;

private:
    SqliteConnection(const platform::SqliteLibrary& library, sqlite3* db) : library_(&library), db_(db) {}
    const platform::SqliteLibrary* library_;
    sqlite3* db_;
};

}  // namespace quellin::notes
