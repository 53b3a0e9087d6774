#pragma once

// The session records of an open file, packed. A large catalogue is most of
// Korvane's memory, so a record is not kept as ten strings: the texts most
// sessions have to themselves (name, address, password) lie one after the
// other in one block of UTF-8, and the values many share (their folder, the
// port, the user, the type, a start-up script) are kept once and referred to.
// A record is made whole again when it is asked for. Qt Core only.

#include "catalog/KeyIndex.h"
#include "catalog/SessionRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace korvane::catalog {

class SessionTable {
public:
    qsizetype size() const { return static_cast<qsizetype>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    // Room for that many records, whose own texts take about textBytes.
    void reserve(qsizetype records, qsizetype textBytes);
    void clear();

    // A record whose key the table has already takes its place in the key
    // index; the older one stays in the table until it is removed.
    void append(const SessionRecord& record);
    // The record at row, changed.
    void replace(qsizetype row, const SessionRecord& record);
    // The last record takes the place of the one removed; no other moves.
    void removeAt(qsizetype row);
    void setFolderKey(qsizetype row, const QString& folderKey);

    // The row of the record with that key, -1 when there is none.
    qsizetype indexOf(QStringView key) const;
    bool contains(QStringView key) const { return indexOf(key) >= 0; }

    // The whole record.
    SessionRecord at(qsizetype row) const;
    // Every record, in the order of the table.
    QList<SessionRecord> toList() const;
    // Parts of it, without making the rest.
    const QString& key(qsizetype row) const { return m_rows[static_cast<std::size_t>(row)].key; }
    const QString& folderKey(qsizetype row) const { return value(row, FolderKey); }
    QString name(qsizetype row) const;
    bool isRdp(qsizetype row) const { return value(row, Type) == protocolName(Protocol::Rdp); }

private:
    // The values that many records share are kept once, and so is each
    // combination of them: most sessions of a folder differ only in name,
    // address and password.
    enum Value { FolderKey, Port, User, Script, Type, KeyType, ValueCount };
    struct Shared {
        quint32 value[ValueCount] = {}; // in m_values
        bool operator==(const Shared&) const = default;
    };
    friend size_t qHash(const Shared& shared, size_t seed) { return qHashRange(shared.value, shared.value + ValueCount, seed); }
    struct Row {
        QString key;
        quint32 text = 0;   // where its name, address and password begin in m_text
        quint32 shared = 0; // in m_shared
    };

    const QString& value(qsizetype row, Value which) const
    {
        return m_values.at(m_shared.at(m_rows[static_cast<std::size_t>(row)].shared).value[which]);
    }
    quint32 valueIndex(const QString& value);
    quint32 sharedIndex(const Shared& shared);
    void fill(Row& row, const SessionRecord& record);
    // The bytes a row's own texts take in m_text.
    qsizetype textSize(quint32 offset) const;
    void forget(const Row& row);
    // Writes m_text anew without the texts no record uses any more.
    void compact();

    // The key of an entry of m_index: the row's number + 1.
    auto keyOfEntry() const
    {
        return [this](quint32 entry) { return QStringView(m_rows[entry - 1].key); };
    }

    std::vector<Row> m_rows;
    KeyIndex<quint32> m_index;
    QByteArray m_text;
    qsizetype m_unusedText = 0;
    QList<QString> m_values;
    QHash<QString, quint32> m_valueIndex;
    QList<Shared> m_shared;
    QHash<Shared, quint32> m_sharedIndex;
    // Members Korvane does not know, of the few records that have any, by key.
    QHash<QString, ExtraMembers> m_extra;
};

} // namespace korvane::catalog
