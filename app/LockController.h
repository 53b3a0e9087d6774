#pragma once

// The master password of the session file: setting, changing and removing
// it, asking for it (with the system keyring's help), and locking the file by
// hand or after idle minutes. A locked file is closed (its key goes with it)
// and the windows that show stored values (session and folder dialogs, notes)
// are hidden until the password is typed again; the open sessions keep
// running, and their windows ask for the password before they use their
// records again (SessionHost::unlockToUseSecrets). Only a file with a master
// password locks; the start-up file that wants its password is locked until
// it is typed.
//
// It works on the host's catalogue and reports errors through the host; its
// File menu actions are enabled as the open file allows.

#include "catalog/FileKey.h"
#include "dialogs/PasswordDialogs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QTimer;
class QWidget;

namespace korvane {

class DialogHost;

class LockController : public QObject {
    Q_OBJECT
public:
    explicit LockController(DialogHost& host, QObject* parent = nullptr);

    // Set…, Change…, Remove Master Password… and Lock, for the File menu.
    QList<QAction*> actions() const;
    bool isLocked() const { return !m_lockedFile.isEmpty(); }
    QString lockedFile() const { return m_lockedFile; }

    // The key of a file with a master password: the one the system keyring
    // remembers when useKeyring and it still opens the file, else asked for
    // until it opens the file; null when the user cancels.
    std::shared_ptr<const catalog::FileKey> askForKey(const QString& file, bool useKeyring = true);
    // Offers a master password for the file just made (New Session File).
    void offerMasterPassword();
    // Another file took the locked one's place: what waited for it goes.
    void forgetLockedFile();
    // The start-up file wants its master password: it shows as locked while
    // the password is asked for (the key the keyring remembers is tried
    // first), and stays locked when the user cancels, for Unlock to ask
    // again. True when it is open.
    bool openLocked(const QString& file);

public Q_SLOTS:
    void setMasterPassword();
    void changeMasterPassword();
    void removeMasterPassword();
    void lock();
    void unlock();
    void updateActions();

Q_SIGNALS:
    // The file was locked (file: its name) or unlocked (file: empty).
    void lockedFileChanged(const QString& file);

private:
    // Runs a master password dialog and, once it is accepted, writes the file
    // anew with the new password's key (none: the built-in passphrase).
    void replaceKeyThrough(MasterPasswordDialog& dialog);
    // Change or Remove: the dialog checks the current password first.
    void replaceCurrentPassword(MasterPasswordDialog::Mode mode);
    // After the file's key changed: a key the keyring remembers for it is replaced (or forgotten, for none).
    void updateRememberedKey();
    // Tools -> Options: lock after this many idle minutes (0: never).
    void applyIdleLock();
    void setLockedFile(const QString& file);
    // Asks for the locked file's key and opens the file with it; true when it is open.
    bool unlockFile(bool useKeyring);

    DialogHost& m_host;
    QString m_lockedFile;
    // Windows hidden until the file is unlocked.
    QList<QPointer<QWidget>> m_hiddenWhileLocked;
    QTimer* m_idleTimer = nullptr;
    QAction* m_setPasswordAction = nullptr;
    QAction* m_changePasswordAction = nullptr;
    QAction* m_removePasswordAction = nullptr;
    QAction* m_lockAction = nullptr;
};

} // namespace korvane
