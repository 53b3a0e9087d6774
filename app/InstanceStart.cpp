#include "app/InstanceStart.h"

#include "app/InstanceChannel.h"
#include "app/InstanceServer.h"
#include "app/MainWindow.h"
#include "catalog/Catalog.h"
#include "catalog/SessionLookup.h"
#include "config/Config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace korvane {

namespace {

// lupdate files the texts of functions in namespace korvane under "korvane".
QString tr(const char* text)
{
    return QCoreApplication::translate("korvane", text);
}

void print(FILE* stream, const QString& text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fputs(bytes.constData(), stream);
    if (!bytes.endsWith('\n'))
        std::fputc('\n', stream);
}

bool isConfigSwitch(const QString& arg)
{
    return arg.size() > 1 && (arg.front() == QLatin1Char('-') || arg.front() == QLatin1Char('/')) &&
           arg.mid(1).compare(QLatin1String("SERVICE"), Qt::CaseInsensitive) == 0;
}

// The name checked against the session file itself, with no window: 0 when
// it finds one session, or when the file can only be read with its master
// password (the window asks for it and then looks the name up).
int checkNameBeforeStart(const QString& configName, const QString& name)
{
    const Config config(configName);
    const QString file = config.get(Config::SessionFile).toString();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        print(stderr, tr("Korvane has no session file to open \"%1\" from (configuration %2).").arg(name, configName));
        return 1;
    }
    catalog::Catalog catalog(config.get(Config::SessionCipher).toString());
    catalog.store().setFallbackCipher(Config::builtInCipher());
    QString error;
    if (!catalog.load(file, &error)) {
        if (catalog.lastErrorNeedsPassword())
            return 0;
        print(stderr, error);
        return 1;
    }
    const catalog::SessionLookup lookup = catalog::findSession(catalog, name);
    if (lookup.found())
        return 0;
    print(stderr, catalog::describeLookupFailure(catalog, name, lookup));
    return 1;
}

// "korvane open NAME" sent to the running window: the session found by the
// name opens once the answer has gone; else the answer says why not.
InstanceAnswer answerOpen(MainWindow& window, const QString& name)
{
    // A request may come while the start-up file is still being read (the
    // socket listens from the first moment): it is read now, not guessed about.
    window.readStartFileNow();
    catalog::Catalog& catalog = window.sessionCatalog();
    if (!catalog.isOpen() && catalog.lastErrorNeedsPassword()) {
        window.openSessionWhenLoaded(name);
        return {0, tr("Korvane opens \"%1\" once its session file is unlocked.").arg(name), {}};
    }
    if (window.isLocked())
        return {1, {}, tr("The session file is locked: unlock it in Korvane's window, then try again.")};
    if (!catalog.isOpen())
        return {1, {}, tr("Korvane has no session file open.")};
    const catalog::SessionLookup lookup = catalog::findSession(catalog, name);
    if (!lookup.found())
        return {1, {}, catalog::describeLookupFailure(catalog, name, lookup)};
    const QString key = lookup.key;
    // After the answer has gone: opening runs the event loop for a while.
    QTimer::singleShot(0, &window, [&window, key] { window.openSessionByKey(key); });
    return {0, tr("Opening %1").arg(catalog::sessionPath(catalog, key)), {}};
}

} // namespace

StartOptions parseStartOptions(const QStringList& arguments)
{
    StartOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (isConfigSwitch(arg)) {
            ++i; // its value
        } else if (arg == QLatin1String("--new-instance")) {
            options.newInstance = true;
        } else if (arg == QLatin1String("open") && !options.open) {
            options.open = true;
            // The next argument is the name, whatever it begins with.
            if (++i < arguments.size())
                options.name = arguments.at(i);
        }
    }
    if (options.open && options.name.trimmed().isEmpty())
        options.error = tr("Usage: korvane open NAME   (a session's name, FOLDER/NAME or its key)");
    return options;
}

std::optional<int> handOverStart(const QString& configName, const StartOptions& options)
{
    if (!options.error.isEmpty()) {
        print(stderr, options.error);
        return 2;
    }
    if (!options.newInstance) {
        QJsonObject request{
            {QStringLiteral("command"), options.open ? QStringLiteral("open") : QStringLiteral("raise")}};
        if (options.open)
            request.insert(QStringLiteral("name"), options.name);
        QJsonObject answer;
        QString error;
        switch (sendToRunningInstance(configName, request, &answer, &error)) {
        case InstanceReply::Answered:
            print(stdout, answer.value(QStringLiteral("out")).toString());
            print(stderr, answer.value(QStringLiteral("err")).toString());
            return answer.value(QStringLiteral("exit")).toInt(1);
        case InstanceReply::Failed:
            print(stderr, error);
            return 1;
        case InstanceReply::NoInstance:
            break;
        }
    }
    if (options.open) {
        if (const int code = checkNameBeforeStart(configName, options.name); code != 0)
            return code;
        // Only a window can open it now; without a display say so, rather than
        // let the windowing system abort the start.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            print(stderr, tr("No Korvane of configuration %1 is running, and without a display none can be "
                             "started to open \"%2\".")
                              .arg(configName, options.name));
            return 1;
        }
    }
    return std::nullopt;
}

void serveLaterStarts(MainWindow& window, const StartOptions& options)
{
    auto* server = new InstanceServer(window.configName(), &window);
    // Queued: the sender has its answer before the window comes forward.
    QObject::connect(server, &InstanceServer::raiseRequested, &window, &MainWindow::bringToFront,
                     Qt::QueuedConnection);
    QObject::connect(server, &InstanceServer::openRequested, &window,
                     [&window](const QString& name, InstanceAnswer* answer) { *answer = answerOpen(window, name); });
    QString error;
    // A second instance (--new-instance) leaves the socket to the first.
    if (!server->listen(&error)) {
        if (!options.newInstance)
            print(stderr, error);
        delete server;
    }
    if (options.open)
        window.openSessionWhenLoaded(options.name);
}

} // namespace korvane
