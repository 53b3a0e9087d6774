// Draws the README's pictures from the real windows: a main window over a small
// catalogue, and the session dialog on one of its sessions.
//
// usage (under a display): korvane_screenshots OUTPUT_FOLDER

#include "dialogs/SessionDialog.h"
#include "app/MainWindow.h"
#include "catalog/SessionRecord.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace korvane;
using namespace korvane::catalog;

namespace {

QString session(const QString& cid, const QString& name, const QString& ip, const QString& type)
{
    const QString sid = createKey();
    return writeJsonRecord(
        {{QStringLiteral("cid"), cid},
         {QStringLiteral("sid"), sid},
         {QStringLiteral("svnm"), name},
         {QStringLiteral("svip"), ip},
         {QStringLiteral("svport"), type == QLatin1String("rdp") ? QStringLiteral("3389") : QStringLiteral("22")},
         {QStringLiteral("userid"), QStringLiteral("admin")},
         {QStringLiteral("password"), QStringLiteral("not-a-real-password")},
         {QStringLiteral("script"), QString()},
         {QStringLiteral("stype"), type},
         {QStringLiteral("keytype"), QStringLiteral("password")}});
}

} // namespace

int main(int argc, char* argv[])
{
    // Point HOME and XDG_CONFIG_HOME into a temporary folder before the QApplication exists, so
    // the files and settings the program writes land there and are deleted when home goes out of
    // scope at the end of main.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    // Pictures go to the first argument, or to the current folder when none is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    MainWindow window(QStringLiteral("Screenshots"));
    const QString file = home.filePath(QStringLiteral("kvn_20261212.dat"));
    window.sessionStore().setSessionFile(file);
    // Each entry is a folder name with its sessions; every session list must hold name, address
    // and type in that order, since session() reads s[0], s[1] and s[2].
    const QList<QPair<QString, QList<QStringList>>> catalogue = {
        {QStringLiteral("Production"),
         {{QStringLiteral("web-01"), QStringLiteral("10.0.0.11"), QStringLiteral("ssh")},
          {QStringLiteral("web-02"), QStringLiteral("10.0.0.12"), QStringLiteral("ssh")},
          {QStringLiteral("db-primary"), QStringLiteral("10.0.0.21"), QStringLiteral("ssh")},
          {QStringLiteral("ad-controller"), QStringLiteral("10.0.0.5"), QStringLiteral("rdp")}}},
        {QStringLiteral("개발 서버"),
         {{QStringLiteral("build-agent"), QStringLiteral("10.1.0.7"), QStringLiteral("ssh")},
          {QStringLiteral("test-desktop"), QStringLiteral("10.1.0.9"), QStringLiteral("rdp")}}},
        {QStringLiteral("Lab"), {{QStringLiteral("pi-cluster"), QStringLiteral("192.168.7.2"), QStringLiteral("ssh")}}},
    };
    QString editRecord;
    for (const auto& [folder, sessions] : catalogue) {
        // A fresh key per folder, passed as cid so its sessions are saved under it.
        const QString cid = createKey();
        window.sessionStore().saveFolder(cid, writeJsonRecord({{QStringLiteral("cid"), cid},
                                                               {QStringLiteral("cname"), folder},
                                                               {QStringLiteral("expand"), QString()}}));
        for (const QStringList& s : sessions) {
            const QString record = session(cid, s[0], s[1], s[2]);
            // Keeps the first session written (web-01 under Production) for the dialog's picture.
            if (editRecord.isEmpty())
                editRecord = record;
            // The session's key is read back from its own record rather than kept from session().
            window.sessionStore().saveSession(cid, jsonValue(record, QStringLiteral("sid")), record);
        }
    }
    window.config().set(Config::SessionFile, file);
    window.setWindowTitle(QStringLiteral("Korvane [kvn_20261212.dat]"));
    // Called only after the store holds every folder and session, so the tree shows the whole
    // catalogue.
    window.loadSessionList();
    window.resize(1000, 620);
    window.show();

    auto* dialog = new SessionDialog(window);
    dialog->setRecord(catalog::SessionRecord::fromJson(editRecord));

    // The 500 ms lets the window lay out and paint before it is grabbed; the dialog then gets 300
    // ms before its own grab. The lambdas capture locals by reference, which holds because exec()
    // runs inside main until quit() is called.
    QTimer::singleShot(500, [&] {
        window.grab().save(out + QStringLiteral("/main-window.png"));
        dialog->show();
        QTimer::singleShot(300, [&] {
            dialog->grab().save(out + QStringLiteral("/session-dialog.png"));
            dialog->close();
            window.close();
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
