// "Position" and other comma lists from the settings file.

#include "config/TextUtil.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList pieces = SplitText(text, QLatin1Char(','));
    for (qsizetype i = -1; i <= pieces.size(); ++i)
        (void)GetArrayItem(pieces, i);
    const TextRect rect = TextToRect(text);
    const TextRect again = TextToRect(RectToText(rect));
    if (again.Left != rect.Left || again.Top != rect.Top || again.Right != rect.Right || again.Bottom != rect.Bottom)
        __builtin_trap();
    return 0;
}
