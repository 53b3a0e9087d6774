#pragma once

// The dialogs of the master password: the unlock dialog that asks for it
// when a session file is opened or unlocked, and the dialog that sets,
// changes or removes it. Both are modal. The work that checks a password
// (a key derivation, a third of a second) runs on a thread of its own while
// the dialog waits, so the window keeps painting.
//
// What the user types leaves a dialog only as UTF-8 bytes in a SecretBytes;
// the fields are emptied when the dialog closes (best effort: Qt keeps no
// other copy that Korvane could reach).

#include "catalog/FileKey.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

// Length and a rough estimate of the guesses a password takes, as a line for
// the user: "12 characters, about 71 bits: strong". Counts the kinds of
// characters used (lower case, upper case, digits, others) and no more: it
// knows no dictionary and asks no one.
QString passwordStrengthText(const QString& password);

// Runs work on a thread of its own and waits for it, the event loop running
// (user input is held back meanwhile). work must not touch widgets.
void runOffThread(const std::function<void()>& work);

class UnlockDialog : public QDialog {
    Q_OBJECT
public:
    // check: runs on a worker thread with the password typed; true when it opens the file.
    using Check = std::function<bool(const QByteArray& password)>;
    // offerKeyring: a system keyring is there; the dialog offers to remember the key in it (off by default).
    UnlockDialog(const QString& file, Check check, bool offerKeyring, QWidget* parent);
    ~UnlockDialog() override;

    // After Accepted: whether the user asked for the key to be remembered.
    bool rememberInKeyring() const;

    // Tests find the open one through QApplication::activeModalWidget(); its objectName is "unlockDialog".

private:
    void tryPassword();

    Check m_check;
    QLineEdit* m_passwordEdit = nullptr;
    QCheckBox* m_showBox = nullptr;
    QCheckBox* m_keyringBox = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

class MasterPasswordDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode {
        Set,     // the new password twice
        Change,  // the current one, then the new one twice
        Remove,  // the current one, with a warning
        NewFile, // the new password twice, or nothing (with a warning)
    };
    // checkCurrent: runs on a worker thread; true when the password is the file's.
    MasterPasswordDialog(Mode mode, const QString& file, std::function<bool(const QByteArray&)> checkCurrent,
                         QWidget* parent);
    ~MasterPasswordDialog() override;

    // After Accepted: the new password (empty for Remove, and for NewFile left empty).
    catalog::SecretBytes takeNewPassword() { return std::move(m_newPassword); }

private:
    void updateStrength();
    void tryAccept();
    void showMessage(const QString& text, QLineEdit* select);

    Mode m_mode;
    std::function<bool(const QByteArray&)> m_checkCurrent;
    catalog::SecretBytes m_newPassword;
    QLineEdit* m_currentEdit = nullptr;
    QLineEdit* m_newEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
    QLabel* m_strengthLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace korvane
