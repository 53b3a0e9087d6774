// "Position" and other comma lists from the settings file.

#include "config/TextUtil.h"

using namespace korvane;

// Splits any UTF-8 input on commas and reads every index from -1 to one past the end, then checks
// that a rectangle parsed from the text, written and parsed again, keeps all four sides.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList pieces = splitText(text, QLatin1Char(','));
    for (qsizetype i = -1; i <= pieces.size(); ++i)
        (void)arrayItem(pieces, i);
    const TextRect rect = textToRect(text);
    const TextRect again = textToRect(rectToText(rect));
    if (again.left != rect.left || again.top != rect.top || again.right != rect.right || again.bottom != rect.bottom)
        __builtin_trap();
    return 0;
}
