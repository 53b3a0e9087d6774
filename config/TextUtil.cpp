/*
 * Splits separated text and turns a rectangle into comma text and back; textToRect reads what
 * rectToText writes, so "10,20,300,400" round-trips.
 */
#include "config/TextUtil.h"

namespace korvane {

QStringList splitText(const QString& text, QChar separator)
{
    QStringList pieces = text.split(separator);
    // "a,b," has two pieces; "" has none.
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

QString arrayItem(const QStringList& items, qsizetype index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

QString rectToText(const TextRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.left).arg(rect.top).arg(rect.right).arg(rect.bottom);
}

TextRect textToRect(const QString& text)
{
    const QStringList pieces = splitText(text, QLatin1Char(','));
    // " 5 " trims to 5; "x" or a missing fourth piece gives 0.
    auto number = [&](qsizetype i) { return arrayItem(pieces, i).trimmed().toInt(); }; // 0 when not a number
    return {number(0), number(1), number(2), number(3)};
}

} // namespace korvane
