/*
 * Builds the fonts and small widgets the dialogs share, and connects image buttons to callbacks so
 * dialogs can hold them as plain QWidget pointers. Each widget is created under the parent it is
 * given. The label is the one exception: it goes under the edit's parent widget, so the edit needs
 * a parent first or the label ends up a top-level widget with no owner.
 */
#include "dialogs/DialogParts.h"

#include "resources/ButtonPictures.h"
#include "widgets/FontScale.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>

namespace korvane::dialogparts {

QString trimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Trims from both ends. An all-blank string brings begin up to end, and the result is empty.
    // For example, "\t ab \n" stops with begin 2 and end 4, which gives "ab".
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QFont dialogFont(int pointSize)
{
    QFont font = QApplication::font();
    font.setPointSizeF(followSystemFont(pointSize));
    return font;
}

QFont editorFont(int pointSize)
{
    // The family comes from the platform's fixed-pitch font, and only its size is replaced.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(followSystemFont(pointSize));
    return font;
}

QLabel* attachEditLabel(QLineEdit* edit, const QString& objectName, const QString& text)
{
    auto* label = new QLabel(text, edit->parentWidget());
    label->setObjectName(objectName);
    label->setBuddy(edit);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget* createPanel(QWidget* parent, const QString& objectName)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(objectName);
    return panel;
}

QWidget* createImageButton(QWidget* parent, const QString& objectName, const QString& picture, const QString& hint)
{
    auto* button = new ImageButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    button->setCenter(true);
    button->setPicture(buttonPicture(picture));
    return button;
}

void onImageButtonClick(QWidget* button, QObject* context, std::function<void()> slot)
{
    // qobject_cast gives null for any other widget class. A button that createImageButton did not
    // make gets no connection, and the slot never runs. The connection ends when context is
    // destroyed.
    if (auto* image = qobject_cast<ImageButton*>(button))
        QObject::connect(image, &ImageButton::clicked, context, std::move(slot));
}

void onImageButtonMouseDown(QWidget* button, QObject* context, std::function<void()> slot)
{
    if (auto* image = qobject_cast<ImageButton*>(button))
        QObject::connect(image, &ImageButton::mouseDown, context, [slot = std::move(slot)] { slot(); });
}

} // namespace korvane::dialogparts
