/*
 * Builds message-box requests and shows them, either through a test handler or as a real modal
 * QMessageBox. Each public function fills a MessageRequest through makeRequest, adds its extras,
 * and passes it to show along with the window to centre on. While a handler set by
 * setMessageHandler is present, it answers every request before any box is made, so nothing
 * appears on screen.
 */
#include "dialogs/MessageBoxes.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QIcon>
#include <QStyle>

namespace korvane {

namespace {

// One handler for the whole process, empty until set. An empty std::function tests false, which
// sends requests to real boxes.
MessageHandler& handler()
{
    static MessageHandler instance;
    return instance;
}

QMessageBox::StandardButton show(const MessageRequest& request, QWidget* centreOn)
{
    if (handler())
        return handler()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.owner);
    // Captions for buttons missing from request.buttons are ignored, because box.button returns
    // null for them.
    for (const auto& [button, text] : request.buttonTexts) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(text);
            shown->setIcon(QIcon()); // the style's yes/no icon says the wrong thing here
        }
    }
    // With a picture, the text is shown as rich text and its links can be clicked; other boxes
    // keep the default text format.
    if (!request.picture.isNull()) {
        box.setIconPixmap(request.picture);
        box.setTextFormat(Qt::RichText);
        box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    }
    // The check box starts from *checked, and its state is written back only after exec returns,
    // whichever button was pressed.
    if (request.checked) {
        box.setCheckBox(new QCheckBox(request.checkText, &box));
        box.checkBox()->setChecked(*request.checked);
    }
    // Sizes the box first so its width and height are final before centring. For example, a
    // 300×120 box over a frame centred at (500,400) moves to (350,340).
    box.adjustSize();
    if (centreOn) {
        const QRect frame = centreOn->frameGeometry();
        box.move(frame.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    // exec returns the pressed standard button as an int.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    if (request.checked)
        *request.checked = box.checkBox()->isChecked();
    return answer;
}

MessageRequest makeRequest(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                            QMessageBox::StandardButtons buttons)
{
    MessageRequest request;
    request.owner = owner;
    request.icon = icon;
    // Every box gets this title unless the caller replaces it, as showAboutBox does.
    request.title = QStringLiteral("Korvane");
    request.text = text;
    request.buttons = buttons;
    return request;
}

} // namespace

QMessageBox::StandardButton showCenteredMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                                QMessageBox::StandardButtons buttons)
{
    // Centres on the owner's top-level window, not on the owner widget. With a null owner, Qt
    // chooses the position.
    return show(makeRequest(owner, icon, text, buttons), owner ? owner->window() : nullptr);
}

QMessageBox::StandardButton showCenteredQuestion(QWidget* owner, const QString& text,
                                                 QMessageBox::StandardButtons buttons, const QString& checkText,
                                                 bool* checked)
{
    MessageRequest request = makeRequest(owner, QMessageBox::Question, text, buttons);
    request.checkText = checkText;
    request.checked = checked;
    return show(request, owner ? owner->window() : nullptr);
}

QMessageBox::StandardButton showCenteredChoice(QWidget* owner, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               const QList<QPair<QMessageBox::StandardButton, QString>>& buttonTexts)
{
    MessageRequest request = makeRequest(owner, QMessageBox::Question, text, buttons);
    request.buttonTexts = buttonTexts;
    return show(request, owner ? owner->window() : nullptr);
}

QMessageBox::StandardButton showMessageOnActiveWindow(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                                      QMessageBox::StandardButtons buttons)
{
    QWidget* active = QApplication::activeWindow();
    // Falls back to owner itself, not its window. If both are null, the box is not centred.
    return show(makeRequest(owner, icon, text, buttons), active ? active : owner);
}

void showAboutBox(QWidget* owner, const QString& title, const QString& richText)
{
    MessageRequest request = makeRequest(owner, QMessageBox::NoIcon, richText, QMessageBox::Ok);
    request.title = title;
    // The picture is twice the style's message-box icon size, rendered at the owner's pixel ratio
    // (1.0 with no owner). A 32-pixel metric gives a 64×64 picture.
    const int side = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, owner) * 2;
    request.picture = QApplication::windowIcon().pixmap(QSize(side, side), owner ? owner->devicePixelRatioF() : 1.0);
    show(request, owner ? owner->window() : nullptr);
}

void setMessageHandler(MessageHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace korvane
