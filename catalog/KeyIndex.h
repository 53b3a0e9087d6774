#pragma once

// Entries found by the key each of them names: open addressing with linear
// probing over the entries themselves (a row number, a pointer), never more
// than three quarters full. A QHash from key to entry keeps every key once more, in a
// node of its own; for the tens of thousands of sessions of a large file that
// is most of an index's memory, while this one takes a few bytes per entry.
// keyOf(entry) gives an entry's key; every call is handed the same one. The
// empty Entry{} stands for no entry. Qt Core only.

#include <QHashFunctions>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace korvane::catalog {

template <typename Entry>
class KeyIndex {
public:
    qsizetype size() const { return m_size; }
    void clear()
    {
        m_slots.clear();
        m_size = 0;
    }

    // The entry with that key, else Entry{}.
    template <typename KeyOf>
    Entry value(QStringView key, const KeyOf& keyOf) const
    {
        return m_slots.empty() ? Entry{} : m_slots[slotOf(key, keyOf)];
    }

    template <typename KeyOf>
    bool contains(QStringView key, const KeyOf& keyOf) const
    {
        return value(key, keyOf) != Entry{};
    }

    // Adds the entry, or puts it in the place of the one with the same key.
    template <typename KeyOf>
    void insert(Entry entry, const KeyOf& keyOf)
    {
        if (static_cast<std::size_t>(m_size + 1) * 4 > m_slots.size() * 3)
            grow(keyOf);
        Entry& slot = m_slots[slotOf(keyOf(entry), keyOf)];
        if (slot == Entry{})
            ++m_size;
        slot = entry;
    }

    // Takes out the entry with that key; only when it is entry, if one is given.
    template <typename KeyOf>
    void remove(QStringView key, const KeyOf& keyOf, Entry entry = Entry{})
    {
        if (m_slots.empty())
            return;
        std::size_t slot = slotOf(key, keyOf);
        if (m_slots[slot] == Entry{} || (entry != Entry{} && m_slots[slot] != entry))
            return;
        --m_size;
        // Backward shift: the entries after it that would no longer be found
        // move up into the gap, so that no free slot breaks a chain of probes.
        const std::size_t mask = m_slots.size() - 1;
        m_slots[slot] = Entry{};
        for (std::size_t next = (slot + 1) & mask; m_slots[next] != Entry{}; next = (next + 1) & mask) {
            const std::size_t home = hash(keyOf(m_slots[next])) & mask;
            // Whether home lies cyclically in (slot, next]: then it stays.
            const bool stays = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
            if (stays)
                continue;
            m_slots[slot] = m_slots[next];
            m_slots[next] = Entry{};
            slot = next;
        }
    }

    // Gives the entry with that key another value (a row that moved).
    template <typename KeyOf>
    void replace(QStringView key, Entry entry, const KeyOf& keyOf)
    {
        if (m_slots.empty())
            return;
        Entry& slot = m_slots[slotOf(key, keyOf)];
        if (slot != Entry{})
            slot = entry;
    }

    template <typename Function>
    void forEach(Function function) const
    {
        for (const Entry entry : m_slots) {
            if (entry != Entry{})
                function(entry);
        }
    }

private:
    static std::size_t hash(QStringView key) { return qHash(key, QHashSeed::globalSeed()); }

    // The slot that holds the key, or the free one where it would go.
    template <typename KeyOf>
    std::size_t slotOf(QStringView key, const KeyOf& keyOf) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = hash(key) & mask;
        while (m_slots[slot] != Entry{} && keyOf(m_slots[slot]) != key)
            slot = (slot + 1) & mask;
        return slot;
    }

    template <typename KeyOf>
    void grow(const KeyOf& keyOf)
    {
        std::vector<Entry> old = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>(old.size() * 2, 16), Entry{});
        const std::size_t mask = m_slots.size() - 1;
        for (const Entry entry : old) {
            if (entry == Entry{})
                continue;
            std::size_t slot = hash(keyOf(entry)) & mask;
            while (m_slots[slot] != Entry{})
                slot = (slot + 1) & mask;
            m_slots[slot] = entry;
        }
    }

    std::vector<Entry> m_slots;
    qsizetype m_size = 0;
};

} // namespace korvane::catalog
