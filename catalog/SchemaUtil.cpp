#include "catalog/SchemaUtil.h"

#include "catalog/SqlCipher.h"

namespace korvane::catalog {

QString quoteIdentifier(const QString& name)
{
    // Plain names (a letter or "_", then letters, digits and "_") stay as
    // written, so the schema text reads as it always did.
    const auto isPlain = [](QChar c, bool first) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || (!first && u >= u'0' && u <= u'9');
    };
    bool plain = !name.isEmpty();
    for (qsizetype i = 0; plain && i < name.size(); ++i)
        plain = isPlain(name.at(i), i == 0);
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool tableExists(SqlConnection& connection, const QString& tableName)
{
    try {
        SqlStatement& query = connection.cached("SELECT name FROM sqlite_master WHERE type='table' and name = ?1");
        query.bind(1, tableName);
        const bool found = query.step();
        query.reset();
        return found;
    } catch (const DbError&) {
        // A probe: failing to ask counts as "no such table".
        return false;
    }
}

QStringList columnNames(SqlConnection& connection, const QString& tableName)
{
    // PRAGMA takes no parameters (and SQLite 3.15 has no pragma_table_info()):
    // the name goes in quoted.
    QStringList names;
    try {
        SqlStatement query(connection, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(tableName)));
        const int nameColumn = query.columnIndex(u"name");
        while (nameColumn >= 0 && query.step())
            names.append(query.columnText(nameColumn));
    } catch (const DbError&) {
        // A probe: the list keeps what was read before the failure.
    }
    return names;
}

void createIndex(SqlConnection& connection, const QString& tableName, const QString& indexName, const QString& columns)
{
    QStringList quotedColumns;
    for (const QString& column : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
        quotedColumns.append(quoteIdentifier(column.trimmed()));
    // The text is kept in the file's schema as written here. A failure is
    // ignored: an index is an optimisation, and the file works without it.
    connection.tryExec(QStringLiteral("create Index %1 on %2 (%3)")
                           .arg(quoteIdentifier(indexName), quoteIdentifier(tableName),
                                quotedColumns.join(QLatin1Char(','))));
}

} // namespace korvane::catalog
