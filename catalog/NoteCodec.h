#pragma once

// The note text of a session: the value of SESSION.NOTE, a JSON array with one
// object {"name": ..., "text": ...} per note tab, in tab order. Widget-free so
// the format can be tested and used without a display.
//
// The writer keeps the stored text pure ASCII: everything outside printable
// ASCII is written as a \u escape with upper-case hex digits, and "/" as "\/",
// the way every note ever stored was written. The reader takes any JSON array
// and also plain text, which is how notes were kept before tabs existed.

#include <QList>
#include <QString>

namespace korvane::catalog {

struct NoteTab {
    QString name;
    QString text;

    bool operator==(const NoteTab&) const = default;
};

// The name of the one tab of an empty note, an empty array or a plain-text note.
QString defaultTabName();

// Compact JSON array of the tabs, in order, each object with "name" then "text".
QString writeNoteText(const QList<NoteTab>& tabs);

// The tabs of a stored note text into *tabs; never empty. False when an
// element of the array is not an object, or its name or text is neither a
// string nor a number: *tabs is then left as it was, and *error (when given)
// says which, ready for the user's error report.
bool readNoteText(const QString& data, QList<NoteTab>* tabs, QString* error = nullptr);

// A stored note as plain text, for the find box and for the files other tools
// read (`korvane export`): a note of one tab under the default name is just its
// text; otherwise each tab is its name on a line of its own, then its text, and
// an empty line parts the tabs. A note the reader refuses is taken as it is.
QString notePlainText(const QString& stored);

} // namespace korvane::catalog
