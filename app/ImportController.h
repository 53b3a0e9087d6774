#pragma once

// File → Import and File → Export of the main window. An import reads another
// tool's host list with its format's reader (import::importFormats(), the
// table `korvane import` reads too) on a thread of its own (a progress
// dialog shows while that takes long), offers to convert the OpenSSH private
// keys it names into PuTTY keys in the key folder, shows the preview, and adds
// what the user ticked to the catalogue in one transaction (ImportPlan, as
// `korvane import` does); an export writes the catalogue's sessions as CSV.
//
// It works on the host's catalogue, which must be open when a slot runs, and
// shows its dialogs and errors over the host's window.

#include "import/ImportFormats.h"
#include "import/ImportedSession.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace korvane {

class DialogHost;

class ImportController : public QObject {
    Q_OBJECT
public:
    explicit ImportController(DialogHost& host, QObject* parent = nullptr);

public Q_SLOTS:
    // ~/.ssh/config (or a chosen file).
    void importOpenSshConfig();
    // Korvane's own columns or mRemoteNG's CSV export.
    void importCsv();
    // PuTTY's sessions folder or a registry export (.reg).
    void importPuttySessions();
    // Chosen .remmina files, passwords decrypted with remmina.pref.
    void importRemminaProfiles();
    // A confCons.xml, asking for its password when it has one.
    void importMRemoteNgConnections();
    // Every session in Korvane's columns, passwords only when the user ticks
    // them and confirms the warning.
    void exportCsv();

Q_SIGNALS:
    // Sessions were added; targetKey is the folder they went into.
    void imported(const QString& targetKey);

private:
    QWidget* owner();
    // Runs an importer on a thread of its own; a progress dialog shows while it takes long.
    import::ImportResult readWithProgress(const QString& source, const std::function<import::ImportResult()>& read);
    // Reads the paths chosen with the format's reader, asking for the
    // source's own password for as long as it wants one, and goes on with
    // importFromSource into a new folder named after the format. source: what
    // the user chose, as messages name it.
    void readAndImport(const import::ImportFormat& format, const QStringList& paths, const QString& source);
    // An importer's result: its error shown, or its OpenSSH keys offered for
    // conversion and then the preview (importSessions).
    void importFromSource(const QString& source, import::ImportResult result, const QString& folderName);
    // Offers to convert the OpenSSH private keys of the sessions into PuTTY
    // keys in the key folder with puttygen; a converted session names the
    // new key, the others keep theirs (which the preview then leaves out).
    void offerKeyConversion(import::ImportResult* result);
    // Shows an importer's findings for the user to choose from, and adds what
    // was chosen (into folderName, a new folder, unless another is chosen).
    void importSessions(const QString& source, import::ImportResult result, const QString& folderName);

    DialogHost& m_host;
};

} // namespace korvane
