#pragma once

// Finding a session by what a user types outside the program: its name, its
// folders and name ("Web/Prod/web01"), or its key. A lookup never guesses: it
// gives one session, or every candidate it could mean, or none.

#include <QString>
#include <QStringList>

namespace korvane::catalog {

class Catalog;

struct SessionLookup {
    // The one session meant; empty unless exactly one matched.
    QString key;
    // When not exactly one matched: the keys of the sessions the text may have
    // meant (several that match, or names that resemble it), in file order.
    QStringList candidates;
    // Several sessions match; false: none does, and the candidates only resemble the text.
    bool ambiguous = false;
    bool found() const { return !key.isEmpty(); }
};

// Tries, in this order, and stops at the first step that finds anything: the
// key; the full path (folders from the top, "/" between them); the name alone
// or a path whose end is the text (a folder further up may be left out);
// the same once more without regard to case. Several matches at a step are
// the candidates; no match at all gives as candidates the sessions whose name
// holds the text's last part, ignoring case (at most 20).
SessionLookup findSession(const Catalog& catalog, const QString& text);

// "Web/Prod/web01": the session's folders from the top and its name.
QString sessionPath(const Catalog& catalog, const QString& sessionKey);
// The candidates as the user reads them: "Web/Prod/web01  (key)" per line.
QStringList describeCandidates(const Catalog& catalog, const QStringList& keys);
// Why the text found no single session, with the candidates below.
QString describeLookupFailure(const Catalog& catalog, const QString& text, const SessionLookup& lookup);

} // namespace korvane::catalog
