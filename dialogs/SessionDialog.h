#pragma once

// The session information dialog: creates a session inside a folder of the
// open session file or changes one. It edits every value of a session record;
// the launchers read the record exactly as it is written here. Modeless; it
// frees itself when closed. At most one is open at a time: a new one closes
// the one before it, and current() names the open one.

#include "catalog/SessionRecord.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace korvane {

class DialogHost;

class SessionDialog : public QDialog {
    Q_OBJECT
public:
    // A new SSH session with password login on port 22. Closes the session
    // dialog that is still open and becomes the open one.
    explicit SessionDialog(DialogHost& host);
    ~SessionDialog() override;

    // The open session dialog, or nullptr.
    static SessionDialog* current();

    // Key of the folder that holds the session.
    QString folderKey() const { return m_folderKey; }
    void setFolderKey(const QString& value) { m_folderKey = value; }
    // Key of the session; empty for a new session until OK makes one.
    QString sessionKey() const { return m_sessionKey; }
    void setSessionKey(const QString& value) { m_sessionKey = value; }
    // The stored text of the record OK saved last.
    QString savedJson() const { return m_savedJson; }
    // The session to change; it fills the dialog. OK keeps what the dialog
    // does not show (members of newer versions) as it was.
    void setRecord(const catalog::SessionRecord& record);

Q_SIGNALS:
    // OK has written the session into the catalogue under key.
    void sessionSaved(const QString& key);

private Q_SLOTS:
    void serverTypeChanged();
    void passwordLoginChosen();
    void keyFileLoginChosen();
    void chooseKeyFile();
    void togglePasswordShown();
    void saveSession();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class PortStep { Up, Down };
    void stepPort(PortStep direction);
    // Shows the password or the key file in the one box, keeping the other
    // value for as long as the dialog is open.
    void showCredential(bool keyFile);

    // The value of the mode not shown at the moment.
    QString m_otherCredential;
    bool m_keyFileShown = false;

    DialogHost& m_host;
    QString m_folderKey;
    QString m_sessionKey;
    QString m_savedJson;
    catalog::SessionRecord m_record;

    QTabWidget* m_pages = nullptr;
    QComboBox* m_serverTypeBox = nullptr;
    QLineEdit* m_serverNameEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QToolButton* m_portUpButton = nullptr;
    QToolButton* m_portDownButton = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QWidget* m_showPasswordButton = nullptr;
    QWidget* m_keyFileButton = nullptr;
    QRadioButton* m_passwordLoginButton = nullptr;
    QRadioButton* m_keyFileLoginButton = nullptr;
    QPlainTextEdit* m_scriptEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace korvane
