#pragma once

// Small text helpers for settings values such as "Position" ("l,t,w,h").

#include <QString>
#include <QStringList>

namespace korvane {

// The pieces between separators, empty pieces included; nothing after a
// trailing separator; no pieces for an empty text.
QStringList SplitText(const QString& text, QChar separator);

// The item, or the empty text when index is outside the list.
QString GetArrayItem(const QStringList& items, qsizetype index);

struct TextRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// "%d,%d,%d,%d" of left, top, right, bottom.
QString RectToText(const TextRect& rect);
// The first four pieces as left, top, right, bottom; a missing or non-numeric piece is 0.
TextRect TextToRect(const QString& text);

} // namespace korvane
