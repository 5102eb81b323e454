#pragma once

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace ostrel {

// Owners of SQLite's C handles, so that every way out of a function closes
// what it opened. Any thread, as long as one handle is used by one thread at
// a time.

struct SqliteConnectionCloser {
    // sqlite3_close_v2: the connection goes away once its last statement is
    // finalised, so the order in which owners are destroyed does not matter.
    void operator()(sqlite3* connection) const;
};

struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};

using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

} // namespace ostrel
