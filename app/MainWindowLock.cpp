// The master password of the session file: unlocking at start-up and on
// Open, setting, changing and removing it, and locking the file (by hand or
// after idle minutes).

#include "app/MainWindow.h"

#include "dialogs/PasswordDialogs.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/SessionDialog.h"
#include "notes/NoteWindow.h"
#include "keyring/SystemKeyring.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace korvane {

namespace {

// Restarts the idle timer on every key and mouse event of the application.
class IdleWatch : public QObject {
public:
    IdleWatch(QTimer* timer, QObject* parent) : QObject(parent), m_timer(timer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (m_timer->property("armed").toBool())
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

} // namespace

std::shared_ptr<const catalog::FileKey> MainWindow::askForKey(const QString& file, bool useKeyring)
{
    const bool keyring = keyring::isAvailable();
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
        keyring, this);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    if (keyring && dialog.rememberInKeyring())
        keyring::remember(file, *key);
    else if (keyring && useKeyring)
        keyring::forget(file); // a key remembered earlier no longer opens it, or is no longer wanted
    return key;
}

void MainWindow::updateRememberedKey()
{
    if (!keyring::isAvailable() || !m_catalog->isOpen())
        return;
    const QString file = m_catalog->fileName();
    if (!keyring::rememberedKey(file))
        return;
    if (const std::shared_ptr<const catalog::FileKey> key = m_catalog->fileKey())
        keyring::remember(file, *key);
    else
        keyring::forget(file);
}

void MainWindow::unlockAtStart()
{
    // Meanwhile the user may have opened another file.
    if (m_catalog->fileName() != m_sessionFile || m_sessionModel->rowCount() > 0)
        return;
    const std::shared_ptr<const catalog::FileKey> key = askForKey(m_sessionFile);
    QString error;
    if (!key)
        m_catalog->closeFile(); // no catalogue; the setting stays, so the next start asks again
    else if (!m_catalog->load(m_sessionFile, &error, key))
        reportError(error);
    updateEmptyTree();
    openPendingSession();
}

void MainWindow::updatePasswordActions()
{
    const bool open = m_catalog->isOpen();
    const bool protectedFile = open && m_catalog->hasMasterPassword();
    m_setPasswordAction->setEnabled(open && !protectedFile);
    m_changePasswordAction->setEnabled(protectedFile);
    m_removePasswordAction->setEnabled(protectedFile);
    m_lockAction->setEnabled(protectedFile);
}

void MainWindow::setMasterPassword()
{
    if (!m_catalog->isOpen() || m_catalog->hasMasterPassword())
        return;
    MasterPasswordDialog dialog(MasterPasswordDialog::Mode::Set, m_catalog->fileName(), {}, this);
    replaceKeyThrough(dialog);
}

void MainWindow::changeMasterPassword()
{
    const std::shared_ptr<const catalog::FileKey> current = m_catalog->fileKey();
    if (!m_catalog->isOpen() || !current)
        return;
    MasterPasswordDialog dialog(
        MasterPasswordDialog::Mode::Change, m_catalog->fileName(),
        [current](const QByteArray& password) { return catalog::passwordMatches(*current, password); }, this);
    replaceKeyThrough(dialog);
}

void MainWindow::removeMasterPassword()
{
    const std::shared_ptr<const catalog::FileKey> current = m_catalog->fileKey();
    if (!m_catalog->isOpen() || !current)
        return;
    MasterPasswordDialog dialog(
        MasterPasswordDialog::Mode::Remove, m_catalog->fileName(),
        [current](const QByteArray& password) { return catalog::passwordMatches(*current, password); }, this);
    replaceKeyThrough(dialog);
}

void MainWindow::offerMasterPassword()
{
    MasterPasswordDialog dialog(MasterPasswordDialog::Mode::NewFile, m_catalog->fileName(), {}, this);
    replaceKeyThrough(dialog);
}

void MainWindow::replaceKeyThrough(MasterPasswordDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool hadPassword = m_catalog->hasMasterPassword();
    // Empty after Remove, or when a new file was left without one.
    catalog::SecretBytes password = dialog.takeNewPassword();
    std::shared_ptr<const catalog::FileKey> key;
    if (!password.isEmpty()) {
        runOffThread([&] { key = catalog::newFileKey(password.bytes()); });
        password.wipe();
    } else if (!hadPassword) {
        return; // nothing to change: the dialog has said what that means
    }
    QString error;
    if (!m_catalog->changeKey(key, &error))
        reportError(error);
    else if (hadPassword)
        updateRememberedKey();
    updatePasswordActions();
}

void MainWindow::lockSessionFile()
{
    if (isLocked() || !m_catalog->isOpen() || !m_catalog->hasMasterPassword())
        return;
    // Not in the middle of typing or changing the password itself: the idle lock waits for the next round.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && qobject_cast<MasterPasswordDialog*>(modal)) {
        m_idleTimer->start();
        return;
    }
    // Hidden, not closed: unsaved notes and half-edited sessions wait for the password.
    QList<QWidget*> hide;
    if (m_sessionDialog)
        hide << m_sessionDialog;
    if (m_folderDialog)
        hide << m_folderDialog;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<NoteWindow*>(widget))
            hide << widget;
    }
    for (QWidget* widget : std::as_const(hide)) {
        if (widget->isVisible()) {
            widget->hide();
            m_hiddenWhileLocked << widget;
        }
    }
    m_lockedFile = m_catalog->fileName();
    m_catalog->closeFile(); // the key goes with it
    updatePasswordActions();
    updateEmptyTree();
}

void MainWindow::unlockSessionFile()
{
    if (!isLocked())
        return;
    const QString file = m_lockedFile;
    // A lock is undone by the password only, whatever the keyring remembers.
    const std::shared_ptr<const catalog::FileKey> key = askForKey(file, false);
    if (!key || !isLocked())
        return;
    QString error;
    const bool loaded = m_catalog->load(file, &error, key);
    m_lockedFile.clear();
    for (const QPointer<QWidget>& widget : std::as_const(m_hiddenWhileLocked)) {
        if (widget)
            widget->show();
    }
    m_hiddenWhileLocked.clear();
    if (!loaded)
        reportError(error);
    updatePasswordActions();
    updateEmptyTree();
}

void MainWindow::forgetHiddenWindows()
{
    // Another file took the locked one's place: what waited for it goes.
    for (const QPointer<QWidget>& widget : std::as_const(m_hiddenWhileLocked)) {
        if (widget)
            widget->close();
    }
    m_hiddenWhileLocked.clear();
    m_lockedFile.clear();
    updatePasswordActions();
}

void MainWindow::applyIdleLock()
{
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setObjectName(QStringLiteral("TimerIdleLock"));
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, &MainWindow::lockSessionFile);
        m_idleWatch = new IdleWatch(m_idleTimer, this);
        qApp->installEventFilter(m_idleWatch);
    }
    // Absent or 0: never.
    const int minutes = m_config.get(Config::IdleLockMinutes).toInt();
    const bool armed = minutes > 0;
    m_idleTimer->setProperty("armed", armed);
    if (armed)
        m_idleTimer->start(std::min(minutes, 24 * 60) * 60 * 1000);
    else
        m_idleTimer->stop();
}

} // namespace korvane
