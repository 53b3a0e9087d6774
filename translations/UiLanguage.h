#pragma once

// The language of the user interface. Korvane's texts are written in English;
// installUiLanguage() puts the translation for the default locale's languages
// (QLocale(), which is the system locale unless a program chose another) in
// front of them, together with Qt's own translation for its standard buttons
// and dialogs when the Qt installation has one. Nothing is installed for
// English or a language without a translation, so the English texts stay.
//
// Widgets take their texts when they are made: call it before the first window.

#include <QString>

namespace korvane {

// Installs the translators for QLocale() in the running QCoreApplication,
// replacing ones an earlier call installed. Returns the name of the
// Korvane translation loaded (such as "korvane_ko"), or an empty string when
// the texts stay English.
QString installUiLanguage();

// Removes what installUiLanguage() installed: the texts are English again.
void removeUiLanguage();

} // namespace korvane
