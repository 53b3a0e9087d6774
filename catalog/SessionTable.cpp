/*
 * Packs session records into rows that each hold a key, an offset into one UTF-8 block and an
 * index into a table of distinct value combinations. Each combination holds six indexes into a
 * list of distinct strings. fill builds a row from a record; append, replace and removeAt keep
 * m_index, whose entries are a row number plus one, in step with m_rows. at and name decode a row
 * again. Texts of replaced or removed rows stay in the block, counted in m_unusedText, until
 * compact writes the block anew and moves the rows' offsets.
 */
#include "catalog/SessionTable.h"

namespace korvane::catalog {

namespace {

// A row's own texts, in this order, each as its length (seven bits to a byte,
// the high bit set on all but the last) and its UTF-8 bytes.
constexpr int kOwnTexts = 3;

// Example: a text of 300 bytes (0x12C) gets the length bytes 0xAC ((300 & 0x7f) | 0x80) and then
// 0x02 (300 >> 7), followed by its 300 bytes; a text under 128 bytes needs a single length byte.
void appendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    auto length = static_cast<quint32>(utf8.size());
    while (length >= 0x80) {
        out.append(static_cast<char>((length & 0x7f) | 0x80));
        length >>= 7;
    }
    out.append(static_cast<char>(length));
    out.append(utf8);
}

// The text at p, with p moved past it.
QByteArrayView readText(const char*& p)
{
    // The length is rebuilt seven bits at a time, lowest first, until a byte without the high bit:
    // 0xAC, 0x02 gives 44 | (2 << 7) = 300.
    quint32 length = 0;
    int shift = 0;
    unsigned char byte = 0;
    do {
        byte = static_cast<unsigned char>(*p++);
        length |= static_cast<quint32>(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    const QByteArrayView text(p, static_cast<qsizetype>(length));
    p += length;
    return text;
}

} // namespace

void SessionTable::reserve(qsizetype records, qsizetype textBytes)
{
    m_rows.reserve(static_cast<std::size_t>(records));
    m_text.reserve(textBytes);
}

void SessionTable::clear()
{
    m_rows.clear();
    m_index.clear();
    m_text.clear();
    m_unusedText = 0;
    m_values.clear();
    m_valueIndex.clear();
    m_shared.clear();
    m_sharedIndex.clear();
    m_extra.clear();
}

quint32 SessionTable::valueIndex(const QString& value)
{
    // Index 0 is made the empty value on first use, also after clear, so an all-zero Shared means
    // every value is empty; empty values never get an entry of their own.
    if (m_values.isEmpty())
        m_values.append(QString()); // 0: no value
    if (value.isEmpty())
        return 0;
    if (const auto it = m_valueIndex.constFind(value); it != m_valueIndex.constEnd())
        return *it;
    const auto index = static_cast<quint32>(m_values.size());
    m_values.append(value);
    m_valueIndex.insert(value, index);
    return index;
}

quint32 SessionTable::sharedIndex(const Shared& shared)
{
    // Equal combinations share one index. Neither this nor valueIndex removes entries, so both
    // lists only grow until clear.
    if (const auto it = m_sharedIndex.constFind(shared); it != m_sharedIndex.constEnd())
        return *it;
    const auto index = static_cast<quint32>(m_shared.size());
    m_shared.append(shared);
    m_sharedIndex.insert(shared, index);
    return index;
}

void SessionTable::fill(Row& row, const SessionRecord& record)
{
    row.key = record.key;
    const SessionRecord::StoredTexts stored = record.storedTexts();
    Shared shared;
    shared.value[FolderKey] = valueIndex(record.folderKey);
    shared.value[Port] = valueIndex(stored.port);
    shared.value[User] = valueIndex(record.user);
    shared.value[Script] = valueIndex(record.script);
    shared.value[Type] = valueIndex(stored.type);
    shared.value[KeyType] = valueIndex(stored.keyType);
    row.shared = sharedIndex(shared);
    // The texts go at the end of the block; a row being refilled leaves its old texts where they
    // were, already counted as unused by forget.
    row.text = static_cast<quint32>(m_text.size());
    appendText(m_text, record.name);
    appendText(m_text, record.address);
    // The order name, address, secret must match at() and the three texts textSize walks.
    appendText(m_text, stored.secret);
    // Only records with extra members get an entry; forget has removed any older one, so a
    // replaced record without extras keeps none.
    if (!record.extra.isEmpty())
        m_extra.insert(record.key, record.extra);
}

void SessionTable::append(const SessionRecord& record)
{
    Row row;
    fill(row, record);
    m_rows.push_back(std::move(row));
    // The entry is the new size, the new row's number plus one, which indexOf turns back by
    // subtracting one.
    m_index.insert(static_cast<quint32>(m_rows.size()), keyOfEntry());
}

qsizetype SessionTable::indexOf(QStringView key) const
{
    return static_cast<qsizetype>(m_index.value(key, keyOfEntry())) - 1;
}

qsizetype SessionTable::textSize(quint32 offset) const
{
    // The size includes the length bytes: the walk ends just after the third text.
    const char* begin = m_text.constData() + offset;
    const char* p = begin;
    for (int i = 0; i < kOwnTexts; ++i)
        readText(p);
    return p - begin;
}

void SessionTable::forget(const Row& row)
{
    // The bytes cannot be freed at once because later rows' offsets point past them, so they are
    // only counted for compact.
    m_unusedText += textSize(row.text);
    m_extra.remove(row.key);
}

void SessionTable::replace(qsizetype row, const SessionRecord& record)
{
    Row& at = m_rows[static_cast<std::size_t>(row)];
    const auto entry = static_cast<quint32>(row) + 1;
    // A key change must leave the index before fill, since keyOfEntry reads the key from the row
    // fill overwrites, and enter it again after, under the new key; the row number stays the same.
    const bool rekeyed = at.key != record.key;
    if (rekeyed)
        m_index.remove(at.key, keyOfEntry(), entry);
    forget(at);
    fill(at, record);
    if (rekeyed)
        m_index.insert(entry, keyOfEntry());
    compact();
}

void SessionTable::removeAt(qsizetype row)
{
    const auto at = static_cast<std::size_t>(row);
    const qsizetype last = size() - 1;
    forget(m_rows[at]);
    m_index.remove(key(row), keyOfEntry(), static_cast<quint32>(row) + 1);
    // Example: of five rows, removing row 1 gives row 4's entry the value 2 and moves row 4 there.
    // With a duplicate key whose entry points at an older row, the entry is left as it is.
    if (row != last) {
        // The last row's entry is found by its key before the row moves.
        if (m_index.value(key(last), keyOfEntry()) == static_cast<quint32>(last) + 1)
            m_index.replace(key(last), static_cast<quint32>(row) + 1, keyOfEntry());
        m_rows[at] = std::move(m_rows.back());
    }
    m_rows.pop_back();
    // The removed row's texts were counted by forget, so this may write the block anew.
    compact();
}

void SessionTable::setFolderKey(qsizetype row, const QString& folderKey)
{
    Row& at = m_rows[static_cast<std::size_t>(row)];
    // Only the folder changes; the combination is copied and looked up again, and the old one
    // stays in m_shared. The texts do not change, so nothing is compacted.
    Shared shared = m_shared.at(at.shared);
    shared.value[FolderKey] = valueIndex(folderKey);
    at.shared = sharedIndex(shared);
}

void SessionTable::compact()
{
    // Only once most of the block is unused: a record changed now and then
    // does not copy the texts of thousands.
    constexpr qsizetype kLeastWorthIt = 64 * 1024;
    // Example: 100 KB unused in a 150 KB block is compacted (at least 64 KB and at least half); 70
    // KB unused in 200 KB is not.
    if (m_unusedText < kLeastWorthIt || m_unusedText * 2 < m_text.size())
        return;
    QByteArray text;
    text.reserve(m_text.size() - m_unusedText);
    // Rows are copied in row order with new offsets; texts no row points at are left behind.
    for (Row& row : m_rows) {
        const qsizetype size = textSize(row.text);
        const auto offset = static_cast<quint32>(text.size());
        text.append(m_text.constData() + row.text, size);
        row.text = offset;
    }
    m_text = std::move(text);
    m_unusedText = 0;
}

QString SessionTable::name(qsizetype row) const
{
    // Only the first text, the name, is decoded.
    const char* p = m_text.constData() + m_rows[static_cast<std::size_t>(row)].text;
    return QString::fromUtf8(readText(p));
}

SessionRecord SessionTable::at(qsizetype row) const
{
    const Row& stored = m_rows[static_cast<std::size_t>(row)];
    SessionRecord record;
    record.key = stored.key;
    const char* p = m_text.constData() + stored.text;
    record.name = QString::fromUtf8(readText(p));
    record.address = QString::fromUtf8(readText(p));
    SessionRecord::StoredTexts texts;
    texts.secret = QString::fromUtf8(readText(p));
    const Shared& shared = m_shared.at(stored.shared);
    record.folderKey = m_values.at(shared.value[FolderKey]);
    texts.port = m_values.at(shared.value[Port]);
    record.user = m_values.at(shared.value[User]);
    record.script = m_values.at(shared.value[Script]);
    texts.type = m_values.at(shared.value[Type]);
    texts.keyType = m_values.at(shared.value[KeyType]);
    record.setStoredTexts(texts);
    // The hash lookup is skipped while no record has extra members.
    if (!m_extra.isEmpty())
        record.extra = m_extra.value(stored.key);
    return record;
}

QList<SessionRecord> SessionTable::toList() const
{
    QList<SessionRecord> records;
    records.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        records.append(at(i));
    return records;
}

} // namespace korvane::catalog
