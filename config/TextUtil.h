#pragma once

// Small text helpers for settings values such as "Position" ("l,t,w,h").

#include <QString>
#include <QStringList>

namespace korvane {

// The pieces between separators, empty pieces included; nothing after a
// trailing separator; no pieces for an empty text.
QStringList splitText(const QString& text, QChar separator);

// The item, or the empty text when index is outside the list.
QString arrayItem(const QStringList& items, qsizetype index);

struct TextRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// "%d,%d,%d,%d" of left, top, right, bottom.
QString rectToText(const TextRect& rect);
// The first four pieces as left, top, right, bottom; a missing or non-numeric piece is 0.
TextRect textToRect(const QString& text);

} // namespace korvane
