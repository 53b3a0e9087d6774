#pragma once

// Standard message boxes placed over a window, with one seam through which
// tests answer them instead of a user.

#include <QMessageBox>
#include <QPixmap>
#include <QString>

#include <functional>

namespace korvane {

struct MessageRequest {
    QWidget* owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // A check box under the text ("Don't ask again"): its caption, and where
    // its state goes when the box closes. No check box when checked is null.
    QString checkText;
    bool* checked = nullptr;
    // Captions of buttons that say more than "Yes" or "No".
    QList<QPair<QMessageBox::StandardButton, QString>> buttonTexts;
    // A picture in place of the icon (the program's, in the About box).
    QPixmap picture;
};

// A modal message box centred on its owner; returns the button pressed.
QMessageBox::StandardButton showCenteredMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// showCenteredMessage with a check box under the text; its state goes to *checked.
QMessageBox::StandardButton showCenteredQuestion(QWidget* owner, const QString& text,
                                                 QMessageBox::StandardButtons buttons, const QString& checkText,
                                                 bool* checked);

// A question whose buttons carry the given captions (e.g. Yes as "Sessions Folder…").
QMessageBox::StandardButton showCenteredChoice(QWidget* owner, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               const QList<QPair<QMessageBox::StandardButton, QString>>& buttonTexts);

// The same, centred on the active window (the owner's when none is active).
QMessageBox::StandardButton showMessageOnActiveWindow(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// An About box over owner: title, rich text, and the program's window icon as
// its picture. Links in the text open in the desktop's browser.
void showAboutBox(QWidget* owner, const QString& title, const QString& richText);

// Tests: every message box goes to the handler instead of the screen, which
// answers it. An empty handler restores the real boxes.
using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest&)>;
void setMessageHandler(MessageHandler handler);

} // namespace korvane
