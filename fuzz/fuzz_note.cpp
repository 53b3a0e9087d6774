// Notes: any stored text reads as tabs or as a clean format error, and tabs
// written by us read back exactly.

#include "catalog/NoteCodec.h"

using namespace korvane::catalog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<NoteTab> tabs;
    QString error;
    if (readNoteText(text, &tabs, &error)) {
        QList<NoteTab> again;
        if (tabs.isEmpty() || !readNoteText(writeNoteText(tabs), &again) || again != tabs)
            __builtin_trap();
    } else if (error.isEmpty() || !tabs.isEmpty()) {
        // A refused note says why and leaves the tabs as they were.
        __builtin_trap();
    }
    // Arbitrary tab contents survive a round trip too.
    const qsizetype half = text.size() / 2;
    const QList<NoteTab> made{{text.left(half), text.mid(half)}};
    QList<NoteTab> madeAgain;
    if (!readNoteText(writeNoteText(made), &madeAgain) || madeAgain != made)
        __builtin_trap();
    return 0;
}
