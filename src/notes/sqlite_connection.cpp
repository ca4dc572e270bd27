/*
 * Runs SQL on one SQLite connection through the function table that platform::sqliteLibrary()
 * hands out, and turns failures into Result errors. A connection is opened first; prepare then
 * gives a statement, which is bound, stepped row by row and finalized by its destructor. A failed
 * bind is not reported at once but kept until the next step, so binds can be chained. Statements
 * hold the raw connection handle to read error details from, so the connection has to outlive
 * them.
 */
#include "notes/sqlite_connection.hpp"

#include <climits>

namespace quellin::notes {
namespace sq = platform::sqlite;

namespace {

class SqliteCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "sqlite"; }
    // When the library cannot be loaded, the bare number stands in for its text, so a code still
    // gives a message.
    std::string message(int code) const override {
        auto library = platform::sqliteLibrary();
        if (!library) return "SQLite error " + std::to_string(code);
        return (*library)->errorText(code);
    }
};

}  // namespace

// One instance for the whole program, because std::error_code compares categories by address.
const std::error_category& sqliteCategory() {
    static const SqliteCategory category;
    return category;
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : library_(other.library_), db_(other.db_), statement_(other.statement_), bindFailure_(other.bindFailure_) {
    // Cleared so that only the new owner finalizes the statement.
    other.statement_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
    if (statement_ != nullptr) library_->finalize(statement_);
}

// The length goes to SQLite as an int, so longer text becomes a failure before the cast. With
// `transient` SQLite makes its own copy, and the caller's text may go away once this returns.
SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        bindFailure_ = sq::full;
        return *this;
    }
    // A non-null pointer for empty text too: null would bind SQL NULL.
    const int code = library_->bindText(statement_, index, text.empty() ? "" : text.data(),
                                        static_cast<int>(text.size()), sq::transient);
    // Keeps an earlier failure over this one. Nothing clears it, so later steps of this statement
    // fail too.
    if (code != sq::ok && bindFailure_ == sq::ok) bindFailure_ = code;
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    const int code = library_->bindInt64(statement_, index, value);
    if (code != sq::ok && bindFailure_ == sq::ok) bindFailure_ = code;
    return *this;
}

Result<bool> SqliteStatement::step() {
    if (bindFailure_ != sq::ok) {
        return fail(std::string("binding a value: ") + library_->errorText(bindFailure_),
                    std::error_code(bindFailure_, sqliteCategory()));
    }
    const int code = library_->step(statement_);
    if (code == sq::row) return true;
    if (code == sq::done) {
        // Resetting at the end lets the statement be bound and run again; values already bound
        // survive a reset.
        library_->reset(statement_);
        return false;
    }
    // Code and message are read before the reset, which is itself a call on the connection and
    // could replace them. The extended code is the finer one, such as 2067 for a unique constraint
    // where the plain code is 19.
    const int extended = library_->extendedErrorCode(db_);
    std::string message = library_->errorMessage(db_);
    library_->reset(statement_);
    return fail(std::move(message), std::error_code(extended != sq::ok ? extended : code, sqliteCategory()));
}

Result<void> SqliteStatement::run() {
    for (;;) {
        auto more = step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
    }
}

std::string SqliteStatement::text(int column) const {
    // Text first, then size: columnText may convert the value to UTF-8, and columnBytes then
    // counts the converted bytes. NULL and empty text both come back as an empty string; isNull
    // tells them apart.
    const unsigned char* bytes = library_->columnText(statement_, column);
    const int size = library_->columnBytes(statement_, column);
    if (bytes == nullptr || size <= 0) return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::int64_t SqliteStatement::integer(int column) const { return library_->columnInt64(statement_, column); }

bool SqliteStatement::isNull(int column) const { return library_->columnType(statement_, column) == sq::null; }

Result<SqliteConnection> SqliteConnection::open(const std::string& path, Access access) {
    auto library = platform::sqliteLibrary();
    if (!library) return std::unexpected(library.error());
    // The store guards the connection with its own mutex, so SQLite's is left out.
    const int flags = (access == Access::ReadWrite ? sq::openReadWrite | sq::openCreate : sq::openReadOnly) |
                      sq::openNoMutex;
    sqlite3* db = nullptr;
    const int code = (*library)->open(path.c_str(), &db, flags, nullptr);
    // Owned before the code is checked, since SQLite usually gives a handle even when opening
    // fails. That handle holds the error text and still has to be closed, which the destructor
    // does on the early return.
    SqliteConnection connection(**library, db);
    if (code != sq::ok) {
        if (db == nullptr) return fail("out of memory", std::error_code(code, sqliteCategory()));
        return connection.failure("open " + path, code);
    }
    return connection;
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : library_(other.library_), db_(other.db_) {
    other.db_ = nullptr;
}

SqliteConnection::~SqliteConnection() {
    if (db_ != nullptr) library_->close(db_);
}

std::unexpected<Error> SqliteConnection::failure(std::string_view context, int code) const {
    const int extended = library_->extendedErrorCode(db_);
    return fail(std::string(context) + ": " + library_->errorMessage(db_),
                std::error_code(extended != sq::ok ? extended : code, sqliteCategory()));
}

Result<SqliteStatement> SqliteConnection::prepare(std::string_view sql) const {
    sqlite3_stmt* statement = nullptr;
    const int code = library_->prepare(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != sq::ok) return failure("prepare", code);
    return SqliteStatement(*library_, db_, statement);
}

Result<void> SqliteConnection::execute(std::string_view sql) const {
    // One statement at a time, so text of several statements works too.
    while (!sql.empty()) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int code = library_->prepare(db_, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
        if (code != sq::ok) return failure("prepare", code);
        if (statement == nullptr) break;  // only white space or comments left
        SqliteStatement owned(*library_, db_, statement);
        if (auto ran = owned.run(); !ran) return ran;
        // `tail` points just past the statement that ran: "BEGIN; COMMIT" leaves " COMMIT" for the
        // next round. Statements that ran before a failing one are not undone here.
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    }
    return {};
}

Result<std::int64_t> SqliteConnection::integerOf(std::string_view sql) const {
    auto statement = prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    auto row = statement->step();
    if (!row) return std::unexpected(row.error());
    // A query without rows is an error, not 0. A NULL in the column, however, reads as 0.
    if (!*row) return fail("no row");
    return statement->integer(0);
}

int SqliteConnection::changes() const { return library_->changes(db_); }

}  // namespace quellin::notes
