/*
 * Implements the master password and lock of the session file on top of the host's catalogue. The
 * constructor builds the four File menu actions and a single-shot idle timer that an
 * application-wide event filter restarts on input; both the timer and the Lock action call lock().
 * A non-empty m_lockedFile is the locked state: lock() hides the windows that show stored values,
 * closes the catalogue and records the name, and unlockFile() asks for the key, reloads the file
 * and shows those windows again. Set, Change, Remove and the new-file offer all run a
 * MasterPasswordDialog through replaceKeyThrough, which hands the new key to the catalogue and
 * keeps any keyring entry in step.
 */
#include "app/LockController.h"

#include "catalog/Catalog.h"
#include "catalog/SessionStore.h"
#include "config/Config.h"
#include "dialogs/DialogHost.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/PasswordDialogs.h"
#include "dialogs/SessionDialog.h"
#include "keyring/SystemKeyring.h"
#include "notes/NoteWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace korvane {

namespace {

// Set on the idle timer while the settings ask for an idle lock.
const char* const kArmed = "armed";

// Restarts the idle timer on every key and mouse event of the application while it is armed.
class IdleWatch : public QObject {
public:
    IdleWatch(QTimer* timer, QObject* parent) : QObject(parent), m_timer(timer) {}

protected:
    // Only input events restart the timer, and only while it is armed, so a stopped (disarmed)
    // timer is never started by activity. The base call returns false, so every event still
    // reaches its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (m_timer->property(kArmed).toBool())
                m_timer->start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer* m_timer;
};

QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

LockController::LockController(DialogHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    setObjectName(QStringLiteral("lockController"));
    m_setPasswordAction = makeAction(this, "setMasterPasswordAction", tr("Set Master Password…"));
    connect(m_setPasswordAction, &QAction::triggered, this, &LockController::setMasterPassword);
    m_changePasswordAction = makeAction(this, "changeMasterPasswordAction", tr("Change Master Password…"));
    connect(m_changePasswordAction, &QAction::triggered, this, &LockController::changeMasterPassword);
    m_removePasswordAction = makeAction(this, "removeMasterPasswordAction", tr("Remove Master Password…"));
    connect(m_removePasswordAction, &QAction::triggered, this, &LockController::removeMasterPassword);
    m_lockAction = makeAction(this, "lockAction", tr("Lock"));
    m_lockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(m_lockAction, &QAction::triggered, this, &LockController::lock);
    // Whatever opened, closed or read a file again.
    connect(&m_host.sessionCatalog(), &catalog::Catalog::reset, this, &LockController::updateActions);
    updateActions();

    // Single-shot: it fires once after the idle span; each input restarts it, and lock() restarts
    // it when it has to wait.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setObjectName(QStringLiteral("idleLockTimer"));
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &LockController::lock);
    // Installed on the application, the filter sees the events of every window; it is parented to
    // this controller and goes away with it.
    qApp->installEventFilter(new IdleWatch(m_idleTimer, this));
    connect(&m_host.config(), &Config::changed, this, [this](Config::Key key) {
        if (key == Config::IdleLockMinutes)
            applyIdleLock();
    });
    applyIdleLock();
}

QList<QAction*> LockController::actions() const
{
    return {m_setPasswordAction, m_changePasswordAction, m_removePasswordAction, m_lockAction};
}

std::shared_ptr<const catalog::FileKey> LockController::askForKey(const QString& file, bool useKeyring)
{
    const bool keyring = keyring::isAvailable();
    // A remembered key is used only while it still opens the file; otherwise the password is asked
    // for.
    if (useKeyring && keyring) {
        std::shared_ptr<const catalog::FileKey> remembered = keyring::rememberedKey(file);
        if (remembered && catalog::SessionStore::keyOpensFile(file, *remembered))
            return remembered;
    }
    std::shared_ptr<const catalog::FileKey> key;
    UnlockDialog dialog(
        file,
        [&key, file](const QByteArray& password) {
            key = catalog::SessionStore::unlock(file, password);
            return key != nullptr;
        },
        keyring, m_host.hostWindow());
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // Remember wins over forget, and forget runs only when the keyring was consulted: unlock()
    // passes false, so an entry the user keeps is left alone.
    if (keyring && dialog.rememberInKeyring())
        keyring::remember(file, *key);
    else if (keyring && useKeyring)
        keyring::forget(file); // a key remembered earlier no longer opens it, or is no longer wanted
    return key;
}

void LockController::updateRememberedKey()
{
    catalog::Catalog& catalog = m_host.sessionCatalog();
    if (!keyring::isAvailable() || !catalog.isOpen())
        return;
    const QString file = catalog.fileName();
    // Only a file the keyring already holds a key for is touched, so no entry is made that the
    // user did not ask for; a file now without a key (password removed) loses its entry.
    if (!keyring::rememberedKey(file))
        return;
    if (const std::shared_ptr<const catalog::FileKey> key = catalog.fileKey())
        keyring::remember(file, *key);
    else
        keyring::forget(file);
}

void LockController::updateActions()
{
    const catalog::Catalog& catalog = m_host.sessionCatalog();
    const bool open = catalog.isOpen();
    // While locked the catalogue is closed, so all four actions are disabled; Set is only for an
    // open file without a password.
    const bool protectedFile = open && catalog.hasMasterPassword();
    m_setPasswordAction->setEnabled(open && !protectedFile);
    m_changePasswordAction->setEnabled(protectedFile);
    m_removePasswordAction->setEnabled(protectedFile);
    m_lockAction->setEnabled(protectedFile);
}

void LockController::setMasterPassword()
{
    catalog::Catalog& catalog = m_host.sessionCatalog();
    if (!catalog.isOpen() || catalog.hasMasterPassword())
        return;
    MasterPasswordDialog dialog(MasterPasswordDialog::Mode::Set, catalog.fileName(), {}, m_host.hostWindow());
    replaceKeyThrough(dialog);
}

void LockController::changeMasterPassword()
{
    replaceCurrentPassword(MasterPasswordDialog::Mode::Change);
}

void LockController::removeMasterPassword()
{
    replaceCurrentPassword(MasterPasswordDialog::Mode::Remove);
}

void LockController::replaceCurrentPassword(MasterPasswordDialog::Mode mode)
{
    catalog::Catalog& catalog = m_host.sessionCatalog();
    const std::shared_ptr<const catalog::FileKey> current = catalog.fileKey();
    // A null key means the file has no master password, so Change and Remove have nothing to check
    // against.
    if (!catalog.isOpen() || !current)
        return;
    MasterPasswordDialog dialog(
        mode, catalog.fileName(),
        [current](const QByteArray& password) { return catalog::passwordMatches(*current, password); },
        m_host.hostWindow());
    replaceKeyThrough(dialog);
}

void LockController::offerMasterPassword()
{
    MasterPasswordDialog dialog(MasterPasswordDialog::Mode::NewFile, m_host.sessionCatalog().fileName(), {},
                                m_host.hostWindow());
    replaceKeyThrough(dialog);
}

void LockController::replaceKeyThrough(MasterPasswordDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return;
    catalog::Catalog& catalog = m_host.sessionCatalog();
    // Read before changeKey: it decides below whether a keyring entry can exist.
    const bool hadPassword = catalog.hasMasterPassword();
    // Empty after Remove, or when a new file was left without one.
    catalog::SecretBytes password = dialog.takeNewPassword();
    std::shared_ptr<const catalog::FileKey> key;
    if (!password.isEmpty()) {
        // The key is derived through runOffThread; the password's bytes are wiped once the key
        // exists.
        runOffThread([&] { key = catalog::newFileKey(password.bytes()); });
        password.wipe();
    } else if (!hadPassword) {
        return; // nothing to change: the dialog has said what that means
    }
    QString error;
    if (!catalog.changeKey(key, &error))
        m_host.reportError(error);
    else if (hadPassword)
        updateRememberedKey();
    updateActions();
}

void LockController::lock()
{
    catalog::Catalog& catalog = m_host.sessionCatalog();
    // Locking an already locked or unprotected file does nothing, so repeated triggers are
    // harmless.
    if (isLocked() || !catalog.isOpen() || !catalog.hasMasterPassword())
        return;
    // Not in the middle of typing or changing the password itself: the idle lock waits for the next round.
    if (qobject_cast<MasterPasswordDialog*>(QApplication::activeModalWidget())) {
        m_idleTimer->start();
        return;
    }
    // Hidden, not closed: unsaved notes and half-edited sessions wait for the password.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if ((qobject_cast<SessionDialog*>(widget) || qobject_cast<FolderDialog*>(widget) ||
             qobject_cast<NoteWindow*>(widget)) &&
            widget->isVisible()) {
            widget->hide();
            m_hiddenWhileLocked << widget;
        }
    }
    // The name is taken while the file is still open.
    const QString file = catalog.fileName();
    catalog.closeFile(); // the key goes with it
    // Last, so lockedFileChanged is emitted with the catalogue already closed.
    setLockedFile(file);
}

void LockController::unlock()
{
    // A lock is undone by the password only, whatever the keyring remembers.
    unlockFile(false);
}

bool LockController::openLocked(const QString& file)
{
    m_host.sessionCatalog().closeFile();
    setLockedFile(file);
    // The keyring is tried here; on Cancel the file stays marked locked, for Unlock to ask again.
    return unlockFile(true);
}

bool LockController::unlockFile(bool useKeyring)
{
    if (!isLocked())
        return false;
    const QString file = m_lockedFile;
    const std::shared_ptr<const catalog::FileKey> key = askForKey(file, useKeyring);
    // Checked again: the dialog runs an event loop, and forgetLockedFile may have ended the lock
    // meanwhile.
    if (!key || !isLocked())
        return false;
    QString error;
    const bool loaded = m_host.sessionCatalog().load(file, &error, key);
    // The windows come back and the lock ends whether or not the load succeeds; a failure is
    // reported after that.
    for (const QPointer<QWidget>& widget : std::as_const(m_hiddenWhileLocked)) {
        if (widget)
            widget->show();
    }
    m_hiddenWhileLocked.clear();
    setLockedFile(QString());
    if (!loaded)
        m_host.reportError(error);
    return loaded;
}

void LockController::forgetLockedFile()
{
    // Another file replaced the locked one, so its windows are closed rather than shown.
    for (const QPointer<QWidget>& widget : std::as_const(m_hiddenWhileLocked)) {
        if (widget)
            widget->close();
    }
    m_hiddenWhileLocked.clear();
    setLockedFile(QString());
}

void LockController::setLockedFile(const QString& file)
{
    // The actions are always refreshed, but the signal fires only on a real change: locking the
    // name that is already locked emits nothing.
    const bool changed = file != m_lockedFile;
    m_lockedFile = file;
    updateActions();
    if (changed)
        Q_EMIT lockedFileChanged(file);
}

void LockController::applyIdleLock()
{
    // Absent or 0: never.
    const int minutes = m_host.config().get(Config::IdleLockMinutes).toInt();
    // A negative or unreadable value also disarms the timer.
    const bool armed = minutes > 0;
    m_idleTimer->setProperty(kArmed, armed);
    if (armed)
        m_idleTimer->start(std::min(minutes, 24 * 60) * 60 * 1000);
    else
        m_idleTimer->stop();
}

} // namespace korvane
