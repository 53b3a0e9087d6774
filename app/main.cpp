#include "app/CommandLine.h"
#include "app/InstanceStart.h"
#include "app/MainWindow.h"
#include "catalog/SqlCipher.h"
#include "config/Config.h"
#include "platform/DisplayStart.h"
#include "resources/AppIcon.h"
#include "translations/UiLanguage.h"
#include "widgets/FontScale.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: korvane [/service NAME] [--new-instance]\n"
    "       korvane [/service NAME] open SESSION\n"
    "       korvane [/service NAME] import FORMAT PATH [--folder NAME] [--session-file FILE]\n"
    "                               [--skip-duplicates] [--dry-run] [--password-stdin]\n"
    "       korvane [/service NAME] export csv PATH [--session-file FILE] [--with-passwords]\n"
    "                               [--password-stdin]\n"
    "\n"
    "Korvane keeps a catalogue of SSH and Remote Desktop hosts in one encrypted\n"
    "session file and opens them as sessions inside one window.\n"
    "\n"
    "  /service NAME, -service NAME, --service NAME\n"
    "                                 use the settings of configuration NAME\n"
    "                                 (default: Default)\n"
    "  open SESSION                   open a session of the catalogue: its name,\n"
    "                                 FOLDER/NAME (folders from the top, or only\n"
    "                                 the last ones) or its key. A name that fits\n"
    "                                 several sessions or none opens nothing: the\n"
    "                                 candidates are printed and the exit code is 1.\n"
    "                                 A running Korvane of the configuration opens\n"
    "                                 it and comes to the front (no display is\n"
    "                                 needed for that); else Korvane starts with it.\n"
    "  --new-instance                 start another Korvane even when one of the\n"
    "                                 configuration runs (a plain start brings the\n"
    "                                 running one to the front and ends)\n"
    "  --help                         show this text and exit\n"
    "  --version                      show the version and exit\n"
    "\n"
    "import and export run without a window or display, on the session file the\n"
    "configuration last used (or --session-file FILE). An import prints one line\n"
    "per session imported or skipped. Both exit 0, or 1 after an error with\n"
    "nothing written (an import is one transaction), or 2 when the command line\n"
    "is wrong.\n"
    "\n"
    "  import FORMAT PATH             FORMAT: ssh-config, putty, remmina, mremoteng\n"
    "                                 or csv (Korvane's columns or mRemoteNG's export)\n"
    "    --folder NAME                into the top-level folder NAME (made when there\n"
    "                                 is none); default: a new folder named after FORMAT\n"
    "    --skip-duplicates            leave out sessions with the protocol, host, port\n"
    "                                 and user of one already there (listed as skipped)\n"
    "    --dry-run                    print what would be imported; write nothing\n"
    "  export csv PATH                every session in Korvane's columns: Name,Folder,\n"
    "                                 Protocol,Hostname,Port,Username,Password,AuthType,\n"
    "                                 KeyFile,Description; the file is readable by its\n"
    "                                 owner only\n"
    "    --with-passwords             include the passwords, in the clear\n"
    "  --password-stdin               read the master password of the session file\n"
    "                                 (and then a source's own password) as lines from\n"
    "                                 standard input instead of asking on the terminal\n";

// The platform the user asked for: Qt's own -platform option, else QT_QPA_PLATFORM.
QByteArray requestedPlatform(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0)
            ++arg; // Qt reads --platform as -platform
        if (std::strcmp(arg, "-platform") == 0 && i + 1 < argc)
            return argv[i + 1];
    }
    return qgetenv("QT_QPA_PLATFORM");
}

// Chooses Qt's platform and makes sure its windows can be shown, before the
// application object exists (Qt aborts with a dump of its own otherwise).
// False, with the reason on standard error, when they cannot.
bool prepareDisplay(int argc, char* argv[])
{
    const korvane::platform::QtPlatformChoice choice = korvane::platform::chooseQtPlatform(requestedPlatform(argc, argv));
    if (!choice.warning.isEmpty())
        std::fprintf(stderr, "%s\n", choice.warning.toLocal8Bit().constData());
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (choice.needsX11) {
        const QString problem = korvane::platform::x11DisplayProblem(qgetenv("DISPLAY"));
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
            return false;
        }
    }
    return true;
}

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

    // Commands for scripts: no window, no display.
    if (korvane::isCommandLineCommand(argc, argv))
        return korvane::runCommandLine(argc, argv);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString configName = korvane::parseConfigName(arguments);
    // A Korvane of this configuration may be running: it takes the request.
    const korvane::StartOptions start = korvane::parseStartOptions(arguments);
    if (const std::optional<int> exitCode = korvane::handOverStart(configName, start))
        return *exitCode;
    // The first window is about to be made: from here on a display is needed.
    if (!prepareDisplay(argc, argv))
        return 1;
    korvane::MainWindow::prepareStart(configName);

    QApplication app(argc, argv);
    // The first window's pictures and fonts, made ready on threads of their own
    // while the window is being made.
    korvane::prepareKorvaneIcon();
    korvane::fillFontDatabase();
    const auto fontsFilled = qScopeGuard(korvane::waitForFontDatabase);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    // The system locale's language, before the first text is made.
    korvane::installUiLanguage();
    // Names the running program after its desktop entry (Wayland compositors
    // and task bars match windows to entries by it).
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVANE_APP_ID));

    // Without the codec every session file would be written in the clear.
    if (korvane::catalog::cipherVersion().isEmpty()) {
        QApplication::setWindowIcon(korvane::korvaneIcon());
        QMessageBox::critical(nullptr, QStringLiteral("Korvane"),
                              QCoreApplication::translate("korvane::MainWindow",
                                                          "The SQLite library in use cannot encrypt session files "
                                                          "(PRAGMA cipher_version answers nothing). Korvane will not "
                                                          "start."));
        return 1;
    }

    korvane::MainWindow mainWindow(configName);
    korvane::serveLaterStarts(mainWindow, start);
    // A log-out, a closed terminal or Ctrl+C ends Korvane as File → Exit does.
    mainWindow.exitOnSignals();
    mainWindow.show();
    return QApplication::exec();
}
