#include "app/MainWindow.h"
#include "catalog/SqlCipher.h"
#include "config/Config.h"
#include "translations/UiLanguage.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: korvane [/service NAME]\n"
    "\n"
    "Korvane keeps a catalogue of SSH and Remote Desktop hosts in one encrypted\n"
    "session file and opens them as sessions inside one window.\n"
    "\n"
    "  /service NAME, -service NAME   use the settings of configuration NAME\n"
    "                                 (default: Default)\n"
    "  --help                         show this text and exit\n"
    "  --version                      show the version and exit\n";

} // namespace

int main(int argc, char* argv[])
{
    // Answered before any window exists, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Korvane %s\n", KORVANE_VERSION);
            return 0;
        }
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString configName = korvane::parseConfigName(arguments);
    korvane::MainWindow::prepareStart(configName);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    // The system locale's language, before the first text is made.
    korvane::installUiLanguage();

    // Without the codec every session file would be written in the clear.
    if (korvane::catalog::cipherVersion().isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Korvane"),
                              QCoreApplication::translate("korvane::MainWindow",
                                                          "The SQLite library in use cannot encrypt session files "
                                                          "(PRAGMA cipher_version answers nothing). Korvane will not "
                                                          "start."));
        return 1;
    }

    korvane::MainWindow mainWindow(configName);
    mainWindow.show();
    return QApplication::exec();
}
