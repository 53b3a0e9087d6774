#pragma once

// File → Quick Connect…: one line for a server that is not in the catalogue
// ("user@host:port", "rdp://user@host"). OK is refused, with the reason shown
// under the line, until the text is one Korvane can open.

#include "catalog/SessionRecord.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace korvane {

class QuickConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit QuickConnectDialog(QWidget* parent = nullptr);
    QString text() const;

    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_reason = nullptr;
};

// Asks for the password of a session opened by quick connect; false when the
// user cancels. The password is never shown.
// server is the address with its port when it has one.
bool askQuickConnectPassword(QWidget* parent, const QString& user, const QString& server, QString* password);

// The session a typed server names, with the password a Remote Desktop logon
// needs (PuTTY asks for an SSH password in its own window); none when the text
// is refused (the reason is shown over parent) or the question is cancelled.
std::optional<catalog::SessionRecord> quickConnectRecord(QWidget* parent, const QString& text);

} // namespace korvane
