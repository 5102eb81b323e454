/*
 * Frees SQLite handles for their unique_ptr owners, which call these only for a non-null pointer.
 */
#include "engine/storage/SqliteHandles.h"

#include <sqlite3.h>

namespace ostrel {

void SqliteConnectionCloser::operator()(sqlite3* connection) const
{
    sqlite3_close_v2(connection);
}

void SqliteStatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

} // namespace ostrel
