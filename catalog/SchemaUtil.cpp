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

bool tableExists(SqlQuery& query, const QString& tableName)
{
    try {
        query.setSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' and name = :NAME ORDER BY name"));
        query.bind(QStringLiteral(":NAME"), tableName);
        query.open();
        const bool found = !query.eof();
        query.close();
        return found;
    } catch (const DbError&) {
        // A probe: failing to ask counts as "no such table".
        query.close();
        return false;
    }
}

void readFieldNames(SqlQuery& query, const QString& tableName, QStringList& fieldNames)
{
    fieldNames.clear();
    try {
        query.setSql(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(tableName).replace(QLatin1Char('"'), QLatin1String("\"\""))));
        query.open();
        const int nameColumn = query.fieldIndex(QStringLiteral("name"));
        while (nameColumn >= 0 && !query.eof()) {
            fieldNames.append(query.fieldText(nameColumn));
            query.next();
        }
    } catch (const DbError&) {
        // A probe: the list keeps what was read before the failure.
    }
    query.close();
}

void createIndex(SqlQuery& query, const QString& tableName, const QString& indexName, const QString& columns)
{
    QStringList quotedColumns;
    for (const QString& column : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
        quotedColumns.append(quoteIdentifier(column.trimmed()));
    try {
        query.setSql(
            QStringLiteral("create Index %1 on %2 (%3)")
                .arg(quoteIdentifier(indexName), quoteIdentifier(tableName), quotedColumns.join(QLatin1Char(','))));
        query.exec();
    } catch (const DbError&) {
        // An index is an optimisation; the file works without it.
    }
    query.close();
}

} // namespace korvane::catalog
