#pragma once

// Schema helpers of the session store. Each works on the statement it is
// given; none of them raises: they are probes, and a failure is an answer.

#include <QString>
#include <QStringList>

namespace korvane::catalog {

class SqlQuery;

// True when the database has a table of that name; false when not or when asking fails.
bool tableExists(SqlQuery& query, const QString& tableName);

// Fills fieldNames with the table's column names in order. The list is cleared
// first; a failure stops the filling where it was.
void readFieldNames(SqlQuery& query, const QString& tableName, QStringList& fieldNames);

// Creates an index; a failure (the index exists already, say) is ignored.
void createIndex(SqlQuery& query, const QString& tableName, const QString& indexName, const QString& columns);

// A name written as an SQL identifier: as it stands when it is a plain name,
// otherwise quoted, so that no name can change the statement.
QString quoteIdentifier(const QString& name);

} // namespace korvane::catalog
