#include "views/FindQuery.h"

#include <array>

namespace korvane {

namespace {

// Hangul syllables are composed arithmetically: (initial * 21 + medial) * 28 + final.
constexpr char16_t kFirstSyllable = 0xAC00;
constexpr char16_t kLastSyllable = 0xD7A3;
constexpr int kMedials = 21;
constexpr int kFinals = 28;

// The compatibility jamo of the 19 initial consonants, in the order of the syllables.
constexpr std::array<char16_t, 19> kInitialJamo = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                                   0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                                   0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// A final consonant typed at the end may be the start of the next syllable:
// what stays as the final (0: none) and the initial it becomes. A double
// final gives its second part away (ㄺ: ㄹ stays, ㄱ begins the next syllable).
struct FinalSplit {
    int stays;
    int initial;
};
constexpr std::array<FinalSplit, kFinals> kFinalSplit = {{
    {0, -1}, {0, 0},  {0, 1},  {1, 9},  {0, 2},  {4, 12}, {4, 18}, {0, 3},  {0, 5},  {8, 0},
    {8, 6},  {8, 7},  {8, 9},  {8, 16}, {8, 17}, {8, 18}, {0, 6},  {0, 7},  {17, 9}, {0, 9},
    {0, 10}, {0, 11}, {0, 12}, {0, 14}, {0, 15}, {0, 16}, {0, 17}, {0, 18},
}};

// The first part of a double final (ㄺ begins as ㄹ), else the final itself.
constexpr std::array<int, kFinals> kFinalStart = {0, 1, 2,  1,  4,  4,  4,  7,  8,  8,  8,  8,  8,  8,
                                                  8, 8, 16, 17, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27};

// The first part of a compound medial (ㅘ begins as ㅗ), else the medial itself.
constexpr std::array<int, kMedials> kMedialStart = {0, 1,  2,  3,  4,  5,  6,  7,  8,  8, 8,
                                                    8, 12, 13, 13, 13, 13, 17, 18, 18, 20};

bool isSyllable(QChar c)
{
    return c.unicode() >= kFirstSyllable && c.unicode() <= kLastSyllable;
}

bool isInitialJamo(QChar c)
{
    for (char16_t jamo : kInitialJamo) {
        if (c.unicode() == jamo)
            return true;
    }
    return false;
}

int initialOf(QChar syllable)
{
    return (syllable.unicode() - kFirstSyllable) / (kMedials * kFinals);
}
int medialOf(QChar syllable)
{
    return (syllable.unicode() - kFirstSyllable) / kFinals % kMedials;
}
int finalOf(QChar syllable)
{
    return (syllable.unicode() - kFirstSyllable) % kFinals;
}
QChar composed(int initial, int medial, int final)
{
    return QChar(static_cast<char16_t>(kFirstSyllable + (initial * kMedials + medial) * kFinals + final));
}

// Whether a name's character begins with the initial consonant (given by its index).
bool beginsWith(QChar c, int initial)
{
    return isSyllable(c) ? initialOf(c) == initial : c.unicode() == kInitialJamo[static_cast<std::size_t>(initial)];
}

// One typed character against one of the name: the same, or a consonant
// that begins the syllable.
bool sameOrInitial(QChar typed, QChar c)
{
    return typed == c || (isSyllable(c) && isInitialJamo(typed) &&
                          kInitialJamo[static_cast<std::size_t>(initialOf(c))] == typed.unicode());
}

// The last typed syllable, which may still be composed further, at name[at]:
// how many characters of the name it covers (0: none).
int lastSyllableCovers(QChar typed, QStringView name, qsizetype at)
{
    const QChar c = name[at];
    if (c == typed)
        return 1;
    if (!isSyllable(c))
        return 0;
    const int initial = initialOf(typed);
    const int medial = medialOf(typed);
    const int final = finalOf(typed);
    if (initialOf(c) != initial)
        return 0;
    if (final == 0) // "바" begins "발", "고" begins "과"
        return medialOf(c) == medial || kMedialStart[static_cast<std::size_t>(medialOf(c))] == medial ? 1 : 0;
    if (medialOf(c) != medial)
        return 0;
    if (kFinalStart[static_cast<std::size_t>(finalOf(c))] == final) // "갈" begins "갉"
        return 1;
    // "갭": "개" and a syllable that begins with ㅂ.
    const FinalSplit split = kFinalSplit[static_cast<std::size_t>(final)];
    if (c == composed(initial, medial, split.stays) && at + 1 < name.size() && beginsWith(name[at + 1], split.initial))
        return 2;
    return 0;
}

// Where the typed text (blanks taken out) begins in the name (the same); -1: nowhere.
qsizetype hangulMatch(QStringView name, QStringView typed)
{
    const qsizetype last = typed.size() - 1;
    const bool lastIsSyllable = isSyllable(typed[last]);
    for (qsizetype start = 0; start + typed.size() <= name.size(); ++start) {
        qsizetype at = start;
        qsizetype i = 0;
        for (; i < last; ++i, ++at) {
            if (!sameOrInitial(typed[i], name[at]))
                break;
        }
        if (i < last)
            continue;
        if (lastIsSyllable ? lastSyllableCovers(typed[last], name, at) > 0 : sameOrInitial(typed[last], name[at]))
            return start;
    }
    return -1;
}

QString withoutBlanks(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}

} // namespace

FindKeys FindKeys::make(const QString& name, std::initializer_list<QStringView> others)
{
    FindKeys keys;
    qsizetype size = name.size();
    for (QStringView other : others)
        size += other.size() + 1;
    keys.text.reserve(size);
    keys.text = name.toLower();
    keys.nameSize = keys.text.size();
    for (QStringView other : others) {
        keys.text.append(QLatin1Char('\n'));
        keys.text.append(other.toString().toLower());
    }
    bool hangul = false;
    for (QChar c : name) {
        if (isSyllable(c)) {
            hangul = true;
            break;
        }
    }
    if (hangul) {
        keys.hangulName = withoutBlanks(name.toLower());
        keys.initials = keys.hangulName;
        for (QChar& c : keys.initials) {
            if (isSyllable(c))
                c = QChar(kInitialJamo[static_cast<std::size_t>(initialOf(c))]);
        }
    }
    return keys;
}

QStringView FindKeys::other(int n) const
{
    qsizetype start = nameSize;
    for (int i = 0; i <= n; ++i) {
        if (start >= text.size())
            return {};
        start = text.indexOf(QLatin1Char('\n'), start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    return QStringView(text).sliced(start, (end < 0 ? text.size() : end) - start);
}

FindQuery::FindQuery(const QString& typed) : m_text(typed.trimmed().toLower())
{
    bool consonantsOnly = true;
    for (QChar c : std::as_const(m_text)) {
        if (isSyllable(c) || isInitialJamo(c))
            m_hangul = true;
        if (!isInitialJamo(c) && !c.isSpace())
            consonantsOnly = false;
    }
    m_onlyInitials = m_hangul && consonantsOnly;
    if (m_hangul)
        m_compact = withoutBlanks(m_text);
}

bool FindQuery::matches(const FindKeys& keys) const
{
    if (keys.text.contains(m_text))
        return true;
    if (!m_hangul || keys.hangulName.isEmpty())
        return false;
    return m_onlyInitials ? keys.initials.contains(m_compact) : hangulMatch(keys.hangulName, m_compact) >= 0;
}

FindHit FindQuery::find(const FindKeys& keys) const
{
    FindHit hit;
    const qsizetype at = keys.text.indexOf(m_text);
    if (at >= 0 && at < keys.nameSize) {
        hit.place = at > 0 ? FindHit::InName : m_text.size() == keys.nameSize ? FindHit::WholeName : FindHit::NameStart;
        return hit;
    }
    if (at >= 0) {
        // The first text after the name that holds it: the lines passed on the way.
        hit.place = FindHit::InOther;
        hit.other = static_cast<int>(
            QStringView(keys.text).sliced(keys.nameSize + 1, at - keys.nameSize - 1).count(QLatin1Char('\n')));
    }
    // A Korean name found by its syllables and consonants is found in the name.
    if (!m_hangul || keys.hangulName.isEmpty())
        return hit;
    const qsizetype start = m_onlyInitials ? keys.initials.indexOf(m_compact) : hangulMatch(keys.hangulName, m_compact);
    if (start == 0 && !m_onlyInitials && m_compact == keys.hangulName)
        hit.place = FindHit::WholeName;
    else if (start >= 0)
        hit.place = start == 0 ? FindHit::NameStart : FindHit::InName;
    return hit;
}

} // namespace korvane
