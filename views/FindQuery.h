#pragma once

// What the find box matches: a typed text against the keys of a session or a
// folder, case-insensitive, as a part of any of the row's texts.
//
// Korean names are also found by their initial consonants, the way a Korean
// user types into such a box: "ㄱㅂ" finds "개발 서버" (blanks between the
// syllables do not count), "개ㅂ" finds it too (whole syllables and consonants
// mixed), and the last syllable typed counts as the start of one still being
// composed: "개바" and "갭" (the ㅂ that will begin the next syllable, held for
// now as a final consonant) find "개발". The consonants are the compatibility
// jamo (U+3131...) an input method gives, double ones (ㄲ ㄸ ㅃ ㅆ ㅉ) as their own.
//
// Qt Core only: the keys are made once per row and kept, so each typed
// character costs one pass of plain comparisons over them.

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace korvane {

// The keys a row is found by, made once from its texts.
struct FindKeys {
    // Every text of the row, lower-cased, one per line (no line is matched
    // across): the name first, then the others in the order given.
    QString text;
    // Where the name ends in text.
    qsizetype nameSize = 0;
    // The name lower-cased without blanks, and the same with each Hangul
    // syllable replaced by its initial consonant; both empty when the name
    // holds no Hangul syllable.
    QString hangulName;
    QString initials;

    // name is matched by its initial consonants as well; the other texts
    // only as they are.
    static FindKeys make(const QString& name, std::initializer_list<QStringView> others = {});
    // One of the other texts (0: the first given to make), lower-cased.
    QStringView other(int n) const;
};

// Where a row's texts hold the typed text, the best place first: the whole
// name, its beginning, elsewhere in it, one of the other texts.
struct FindHit {
    enum Place : quint8 { WholeName, NameStart, InName, InOther, None };
    Place place = None;
    // For InOther: the first of the other texts that holds it.
    int other = 0;
};

class FindQuery {
public:
    FindQuery() = default;
    explicit FindQuery(const QString& typed);

    bool isEmpty() const { return m_text.isEmpty(); }
    // The text as compared: trimmed and lower-cased.
    const QString& text() const { return m_text; }
    bool matches(const FindKeys& keys) const;
    // Where the keys hold the text, as matches() finds it; a Korean name
    // found by its consonants counts as found in the name.
    FindHit find(const FindKeys& keys) const;

private:
    QString m_text;
    // Without blanks, for names matched by their syllables' consonants.
    QString m_compact;
    bool m_hangul = false;       // holds a Hangul syllable or consonant
    bool m_onlyInitials = false; // holds nothing but consonants
};

} // namespace korvane
