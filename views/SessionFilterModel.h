#pragma once

// The session tree as the find box filters it, between SessionTreeModel and
// the view. Without a find text it shows every row. With one it shows the
// sessions whose name, address, user or notes hold the text (FindQuery: also
// Korean names by their initial consonants), every folder whose name holds it
// with everything in it, and the folders above all of these.
//
// Nothing is kept until the first find: then every session's and folder's
// keys (FindKeys, the notes read once for all sessions in one query) are made
// and kept up to date from the catalogue's signals, so a typed character
// costs one pass over the keys, and a row's filter decision is one look-up of
// its key. The notes of sessions added later are read when they come.

#include "views/FindQuery.h"

#include <QSet>
#include <QSortFilterProxyModel>

#include <memory>

namespace korvane {

namespace catalog {
class Catalog;
}
class SessionTreeModel;

class SessionFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    SessionFilterModel(catalog::Catalog& catalog, SessionTreeModel& model, QObject* parent = nullptr);
    ~SessionFilterModel() override;

    // Makes the keys now, when they are not made yet: finding is about to
    // begin (the notes are read here, which takes a moment with many).
    void prepare();
    // Filters by the text (empty: every row shows again).
    void setFindText(const QString& text);
    bool isFinding() const { return !m_query.isEmpty(); }
    // Whether the keys are made (after the first find, until another file).
    bool hasKeys() const { return m_keys != nullptr; }

Q_SIGNALS:
    // While finding, the rows shown changed because the catalogue changed.
    void matchesChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    struct Keys;

    void makeKeys();
    // Sets what shows for the current text and tells the view.
    void match();
    // A change of the catalogue: the keys follow it at once, the rows shown
    // once the event loop comes back (an import announces many sessions).
    void rematchLater();
    void putSession(const QString& key, bool readNote);
    void putFolder(const QString& key);
    void readPendingNotes();
    // Drops the keys of rows the catalogue no longer has.
    void dropGone();

    catalog::Catalog& m_catalog;
    FindQuery m_query;
    std::unique_ptr<Keys> m_keys;
    // Folders shown, and folders whose name matched, shown with all they hold
    // (the folders below them included; their sessions are marked shown).
    QSet<QString> m_shownFolders;
    QSet<QString> m_openFolders;
    bool m_rematchPending = false;
};

} // namespace korvane
