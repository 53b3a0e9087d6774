/*
 * Starts the application: sets its names, refuses to run when the SQLite library reports no cipher
 * version, then shows the main window built from the configuration name in the arguments.
 */
#include "shell/untConfig.h"
#include "shell/untPTMain.h"
#include "store/SqlCipher.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));

    // Without the codec every session file would be written in the clear.
    if (korvane::store::CipherVersion().isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Korvane"),
                              QStringLiteral("The SQLite library in use cannot encrypt session files "
                                             "(PRAGMA cipher_version answers nothing). Korvane will not start."));
        return 1;
    }

    // The window lives on the stack until exec returns, so it stays alive for the whole event
    // loop.
    korvane::TfrmPTMain mainWindow(korvane::ParseConfigName(QApplication::arguments()));
    mainWindow.show();
    return QApplication::exec();
}
