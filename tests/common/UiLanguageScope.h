#pragma once

// Shows the user interface in another language for as long as it lives: the
// default locale becomes `locale` and the program's translators are installed
// as at start (installUiLanguage follows QLocale()). Windows made meanwhile
// take their texts in that language. At the end the texts are English again.

#include "translations/UiLanguage.h"

#include <QLocale>
#include <QString>

namespace korvane::test {

class UiLanguageScope {
public:
    explicit UiLanguageScope(const QLocale& locale) : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
        m_loaded = installUiLanguage();
    }
    ~UiLanguageScope()
    {
        removeUiLanguage();
        QLocale::setDefault(m_previous);
    }
    UiLanguageScope(const UiLanguageScope&) = delete;
    UiLanguageScope& operator=(const UiLanguageScope&) = delete;

    // The translation that was loaded ("korvane_ko"), empty for none.
    QString loaded() const { return m_loaded; }

    static QLocale korean() { return QLocale(QLocale::Korean, QLocale::SouthKorea); }

private:
    QLocale m_previous;
    QString m_loaded;
};

} // namespace korvane::test
