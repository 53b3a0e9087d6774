#pragma once

// The session information dialog: creates a session inside a folder of the
// open session file or changes one. It edits every value of a session record;
// the launchers read the record exactly as it is written here. Modeless; it
// frees itself when closed. At most one is open at a time: a new one closes
// the one before it, and Current() names the open one.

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
    static SessionDialog* Current();

    // Key of the folder that holds the session.
    QString CID() const { return FCID; }
    void SetCID(const QString& value) { FCID = value; }
    // Key of the session; empty for a new session until OK makes one.
    QString SID() const { return FSID; }
    void SetSID(const QString& value) { FSID = value; }
    // The stored text of the record OK saved last.
    QString SData() const { return FSData; }
    // The session to change; it fills the dialog. OK keeps what the dialog
    // does not show (members of newer versions) as it was.
    void SetRecord(const catalog::SessionRecord& record);

private Q_SLOTS:
    void cbxServerTypeChange();
    void rbKeyPasswordClick();
    void rbKeyPPKClick();
    void btnPPKClick();
    void btnShowPasswordMouseDown();
    void btnOkClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TStep { Up, Down };
    void UpDown1ChangingEx(TStep direction);
    // Shows the password or the key file in the one box, keeping the other
    // value for as long as the dialog is open.
    void ShowCredential(bool keyFile);

    // The value of the mode not shown at the moment.
    QString FOtherCredential;
    bool FKeyFileShown = false;

    DialogHost& m_host;
    QString FCID;
    QString FSID;
    QString FSData;
    catalog::SessionRecord FRecord;

    QTabWidget* pgcMain = nullptr;
    QComboBox* cbxServerType = nullptr;
    QLineEdit* edtServerName = nullptr;
    QLineEdit* edtIP = nullptr;
    QLineEdit* edtPort = nullptr;
    QToolButton* UpDown1Up = nullptr;
    QToolButton* UpDown1Down = nullptr;
    QLineEdit* edtUserId = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* edtPasswordLabel = nullptr;
    QWidget* btnShowPassword = nullptr;
    QWidget* btnPPK = nullptr;
    QRadioButton* rbKeyPassword = nullptr;
    QRadioButton* rbKeyPPK = nullptr;
    QPlainTextEdit* memoScript = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace korvane
