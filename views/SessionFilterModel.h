#pragma once

// The session tree as the find box filters it, between SessionTreeModel and
// the view. Without a find text it shows every row. With one it shows the
// sessions whose name, address, user or notes hold the text (FindQuery: also
// Korean names by their initial consonants), every folder whose name holds it
// with everything in it, and the folders above all of these. When the text
// is also a server as typed to connect to (user@host:port), the sessions of
// that address show too.
//
// Each session found gets a FindRank, how well it answers the text, and the
// best of them (the row shown first among equals) is the one the find box
// opens: a session named by the text before one whose notes merely mention it.
//
// Nothing is kept until the first find: then every session's and folder's
// keys (FindKeys, the notes read once for all sessions in one query) are made
// and kept up to date from the catalogue's signals, so a typed character
// costs one pass over the keys, and a row's filter decision is one look-up of
// its key. The notes of sessions added later are read when they come.

#include "catalog/Protocol.h"
#include "views/FindQuery.h"

#include <QSet>
#include <QSortFilterProxyModel>

#include <memory>
#include <optional>

namespace korvane {

namespace catalog {
class Catalog;
}
class SessionTreeModel;

// How a session answers the find text, the best first.
enum class FindRank : quint8 {
    ExactName,    // its name is the text
    ExactAddress, // its address is the server typed: every part typed (user, host, port, protocol) is its own
    NamePrefix,   // its name begins with the text
    Name,         // its name holds the text further in
    Address,
    User,
    Folder, // a folder it lies in is found by its name
    Note,
    None, // not found
};

// A server as typed to connect to, in the parts the user gave: the sessions
// whose address it is are found first.
struct TypedServer {
    QString host;
    QString user;                              // empty: no user typed
    quint16 port = 0;                          // 0: no port typed
    std::optional<catalog::Protocol> protocol; // a scheme typed (ssh://, rdp://)

    bool operator==(const TypedServer&) const = default;
};

class SessionFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    SessionFilterModel(catalog::Catalog& catalog, SessionTreeModel& model, QObject* parent = nullptr);
    ~SessionFilterModel() override;

    // Makes the keys now, when they are not made yet: finding is about to
    // begin (the notes are read here, which takes a moment with many).
    void prepare();
    // Filters by the text (empty: every row shows again); server: the text
    // read as a server to connect to, when it is one.
    void setFindText(const QString& text, const std::optional<TypedServer>& server = std::nullopt);
    bool isFinding() const { return !m_query.isEmpty(); }
    // The session that answers the text best, the first shown among equals
    // (its key; empty while nothing is found), and how well it answers it.
    const QString& bestMatch() const { return m_bestKey; }
    FindRank bestRank() const { return m_bestRank; }
    // Whether a session has the address of the server typed.
    bool hasTypedServer() const { return m_serverFound; }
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

    // Among the sessions found best, the one shown first.
    void chooseBest();

    catalog::Catalog& m_catalog;
    SessionTreeModel& m_model;
    FindQuery m_query;
    std::optional<TypedServer> m_server;
    QString m_bestKey;
    FindRank m_bestRank = FindRank::None;
    bool m_serverFound = false;
    std::unique_ptr<Keys> m_keys;
    // Folders shown, and folders whose name matched, shown with all they hold
    // (the folders below them included; their sessions are marked shown).
    QSet<QString> m_shownFolders;
    QSet<QString> m_openFolders;
    bool m_rematchPending = false;
};

} // namespace korvane
