#pragma once

// Schema helpers of the session store. Table, index and column names are the
// store's own fixed names; none of these raises: they are probes, and a
// failure is an answer.

#include <QString>
#include <QStringList>

namespace korvane::catalog {

class SqlConnection;

// True when the database has a table of that name; false when not or when asking fails.
bool tableExists(SqlConnection& connection, const QString& tableName);

// The table's column names in order; a failure stops the list where it was.
QStringList columnNames(SqlConnection& connection, const QString& tableName);

// Creates an index; a failure (the index exists already, say) is ignored.
void createIndex(SqlConnection& connection, const QString& tableName, const QString& indexName,
                 const QString& columns);

// A name written as an SQL identifier: as it stands when it is a plain name,
// otherwise quoted, so that no name can change the statement.
QString quoteIdentifier(const QString& name);

} // namespace korvane::catalog
