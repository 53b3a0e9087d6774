#pragma once

// Small pieces shared by the editing dialogs: their fonts, the labels of
// labelled edits, borderless panels and the image buttons.

#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QObject;
class QWidget;

namespace korvane::dialogparts {

// Removes leading and trailing characters with codes of 32 or less (blanks and
// control characters), the trim every stored value gets. Unlike
// QString::trimmed it leaves other Unicode spaces alone.
QString trimText(const QString& text);

// The system's font at the given size as long as the system's font is no
// larger than usual (see followSystemFont). No family is named: fontconfig
// supplies a Hangul face for Korean text in whatever the system font is.
QFont dialogFont(int pointSize);
// The system's fixed-pitch font for edits of scripts and notes, sized the same way.
QFont editorFont(int pointSize);

// The label of a labelled edit, right-aligned, for the caller's layout to put
// before the edit; it is the edit's buddy.
QLabel* attachEditLabel(QLineEdit* edit, const QString& objectName, const QString& text);

// A borderless panel that only groups its children.
QWidget* createPanel(QWidget* parent, const QString& objectName);

// The image button of the dialogs (ImageButton). `picture` names a picture of the button
// resources ("session/btnPPK"). Callers only use the connect helpers below, so
// the button class can change without touching the dialogs.
QWidget* createImageButton(QWidget* parent, const QString& objectName, const QString& picture, const QString& hint);
// Runs `slot` on a click (left button pressed and released over the button).
void onImageButtonClick(QWidget* button, QObject* context, std::function<void()> slot);
// Runs `slot` as soon as any mouse button goes down on the button.
void onImageButtonMouseDown(QWidget* button, QObject* context, std::function<void()> slot);

} // namespace korvane::dialogparts
