/*
 * Resolves text a user typed to one session of a Catalog. findSession builds each session's path
 * of folder names, then tries matches from strict to loose and stops at the first that finds any.
 * With none, it gathers sessions whose names merely contain the text. sessionPath and
 * describeCandidates show keys as those paths, and describeLookupFailure builds the message for a
 * lookup that found no single session.
 */
#include "catalog/SessionLookup.h"

#include "catalog/Catalog.h"

#include <functional>

namespace korvane::catalog {

namespace {

// The cap on look-alike names gathered when no step matches.
constexpr qsizetype kMaxCandidates = 20;

// The folders of a session from the top, then its name.
QStringList pathParts(const Catalog& catalog, const SessionRecord& session)
{
    QStringList parts{session.name};
    QString folderKey = session.folderKey;
    // A circle of parents is broken by Catalog::parentOf; the bound is a second guard.
    for (int depth = 0; !folderKey.isEmpty() && depth < 1000; ++depth) {
        const FolderRecord* folder = catalog.folder(folderKey);
        if (!folder)
            break;
        // Folders are prepended while walking up, so a session web01 in Prod under Web gives
        // ["Web", "Prod", "web01"]; the walk stops at an empty key or an unknown folder.
        parts.prepend(folder->name);
        folderKey = catalog.parentOf(folderKey);
    }
    return parts;
}

bool endsWith(const QStringList& parts, const QStringList& tail, Qt::CaseSensitivity cs)
{
    if (tail.size() > parts.size())
        return false;
    // Only the last tail.size() parts are compared: parts [Web, Prod, web01] and tail [Prod,
    // web01] give offset 1 and a match.
    const qsizetype offset = parts.size() - tail.size();
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (parts.at(offset + i).compare(tail.at(i), cs) != 0)
            return false;
    }
    return true;
}

} // namespace

QString sessionPath(const Catalog& catalog, const QString& sessionKey)
{
    const std::optional<SessionRecord> session = catalog.session(sessionKey);
    return session ? pathParts(catalog, *session).join(QLatin1Char('/')) : QString();
}

QStringList describeCandidates(const Catalog& catalog, const QStringList& keys)
{
    QStringList lines;
    for (const QString& key : keys)
        lines << QStringLiteral("%1  (%2)").arg(sessionPath(catalog, key), key);
    return lines;
}

QString describeLookupFailure(const Catalog& catalog, const QString& text, const SessionLookup& lookup)
{
    const bool several = lookup.ambiguous;
    QString message = several ? Catalog::tr("\"%1\" names more than one session:").arg(text)
                              : Catalog::tr("No session is called \"%1\".").arg(text);
    const QStringList lines = describeCandidates(catalog, lookup.candidates);
    if (!lines.isEmpty()) {
        // A lookup with no match introduces its candidates as look-alikes; an ambiguous one lists
        // them straight after its first line.
        if (!several)
            message += QLatin1Char('\n') + Catalog::tr("Sessions with similar names:");
        message += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    return message;
}

SessionLookup findSession(const Catalog& catalog, const QString& typed)
{
    SessionLookup result;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return result;
    // Text that is an existing key wins before any name is compared.
    if (catalog.hasSession(text)) {
        result.key = text;
        return result;
    }

    struct Entry {
        QString key;
        QStringList parts;
    };
    QList<Entry> entries;
    // Entries are gathered folder by folder, in the order catalog.folders() and sessionsIn return
    // them.
    for (const FolderRecord& folder : catalog.folders()) {
        for (const SessionRecord& session : catalog.sessionsIn(folder.key))
            entries.append({session.key, pathParts(catalog, session)});
    }

    // A name may hold "/" itself: the whole text is tried as one name too.
    const QStringList tail = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto collect = [&](auto matches) {
        QStringList keys;
        for (const Entry& entry : entries) {
            if (matches(entry))
                keys << entry.key;
        }
        return keys;
    };
    // Step one needs the whole path; step two accepts a matching path end, or a name equal to the
    // whole text such as "a/b" as one name; step three repeats that ignoring case.
    const QList<std::function<bool(const Entry&)>> steps{
        [&](const Entry& e) { return e.parts == tail; },
        [&](const Entry& e) { return endsWith(e.parts, tail, Qt::CaseSensitive) || e.parts.last() == text; },
        [&](const Entry& e) {
            return endsWith(e.parts, tail, Qt::CaseInsensitive) ||
                   e.parts.last().compare(text, Qt::CaseInsensitive) == 0;
        },
    };
    for (const auto& step : steps) {
        const QStringList keys = collect(step);
        // One match ends the lookup with its key; several end it as ambiguous, keeping all their
        // keys as candidates.
        if (keys.size() == 1) {
            result.key = keys.first();
            return result;
        }
        if (keys.size() > 1) {
            result.candidates = keys;
            result.ambiguous = true;
            return result;
        }
    }

    // The fallback searches with the last typed part: "Web/Prod/web" looks for names containing
    // "web", stopping at kMaxCandidates.
    const QString last = tail.isEmpty() ? text : tail.last();
    for (const Entry& entry : entries) {
        if (entry.parts.last().contains(last, Qt::CaseInsensitive)) {
            result.candidates << entry.key;
            if (result.candidates.size() >= kMaxCandidates)
                break;
        }
    }
    return result;
}

} // namespace korvane::catalog
