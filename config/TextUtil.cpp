#include "config/TextUtil.h"

namespace korvane {

QStringList SplitText(const QString& text, QChar separator)
{
    QStringList pieces = text.split(separator);
    // "a,b," has two pieces; "" has none.
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

QString GetArrayItem(const QStringList& items, qsizetype index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

QString RectToText(const TextRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.Left).arg(rect.Top).arg(rect.Right).arg(rect.Bottom);
}

TextRect TextToRect(const QString& text)
{
    const QStringList pieces = SplitText(text, QLatin1Char(','));
    auto number = [&](qsizetype i) { return GetArrayItem(pieces, i).trimmed().toInt(); }; // 0 when not a number
    return {number(0), number(1), number(2), number(3)};
}

} // namespace korvane
