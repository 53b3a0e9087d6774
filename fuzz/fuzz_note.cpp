// Notes: any stored text reads as tabs or as a clean format error, and tabs
// written by us read back exactly.

#include "catalog/NoteCodec.h"

using namespace korvane::catalog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QList<NoteTab> tabs = readNoteText(text);
        if (tabs.isEmpty())
            __builtin_trap();
        if (readNoteText(writeNoteText(tabs)) != tabs)
            __builtin_trap();
    } catch (const NoteFormatError&) {
        // unreadable notes are reported to the user; that is an answer
    }
    // Arbitrary tab contents survive a round trip too.
    const qsizetype half = text.size() / 2;
    const QList<NoteTab> made{{text.left(half), text.mid(half)}};
    if (readNoteText(writeNoteText(made)) != made)
        __builtin_trap();
    return 0;
}
