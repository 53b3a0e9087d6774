#include "translations/UiLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace korvane {

namespace {

// The compiled translations are embedded under this resource folder.
const QString kTranslationFolder = QStringLiteral(":/i18n");

struct Installed {
    QPointer<QTranslator> korvane;
    QPointer<QTranslator> qt;
};

Installed& installed()
{
    static Installed instance;
    return instance;
}

// Loads `name` for the locale's languages from `folder`; nullptr when there is none.
QTranslator* loadTranslator(const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Tries "name_ko_KR", "name_ko", ... in the order of the locale's languages.
    if (translator->load(locale, name, QStringLiteral("_"), folder))
        return translator;
    delete translator;
    return nullptr;
}

} // namespace

QString installUiLanguage()
{
    removeUiLanguage();
    if (!QCoreApplication::instance())
        return QString();
    // English is the source language: there is no English file, so an English
    // (or "C") locale loads nothing and the texts stay as written.
    const QLocale locale;
    QTranslator* own = loadTranslator(locale, QStringLiteral("korvane"), kTranslationFolder);
    if (!own)
        return QString();
    QCoreApplication::installTranslator(own);
    installed().korvane = own;
    // Standard buttons and Qt's own dialogs; absent on a system without Qt's translations.
    if (QTranslator* qt =
            loadTranslator(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        installed().qt = qt;
    }
    return QFileInfo(own->filePath()).completeBaseName();
}

void removeUiLanguage()
{
    for (QPointer<QTranslator>* translator : {&installed().korvane, &installed().qt}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete translator->data();
        }
        *translator = nullptr;
    }
}

} // namespace korvane
