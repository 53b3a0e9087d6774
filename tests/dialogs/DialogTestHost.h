#pragma once

// A stand-in for the main window: a real session file in a temporary folder,
// a settings file of its own (emptied for every host), and records of what
// the dialogs ask of the window.
// Every message box is answered with OK and remembered.

#include "catalog/Catalog.h"
#include "catalog/SessionStore.h"
#include "config/Config.h"
#include "dialogs/DialogHost.h"
#include "dialogs/MessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

namespace korvane::test {

class DialogTestHost : public DialogHost {
public:
    DialogTestHost()
        : m_config(QStringLiteral("Dialog tests")), m_catalog(QStringLiteral("dialog tests")), m_db(m_catalog.store())
    {
        QFile::remove(m_config.filePath());
        QObject::connect(&m_config, &Config::changed, [this](Config::Key key) { changedSettings << key; });
        m_window.resize(800, 600);
        m_window.show();
        m_catalog.open(m_dir.filePath(QStringLiteral("sessions.dat")), nullptr);
        // What the main window learns of a save: one change of the catalogue.
        for (auto signal : {&catalog::Catalog::folderAdded, &catalog::Catalog::folderChanged,
                            &catalog::Catalog::sessionAdded, &catalog::Catalog::sessionChanged})
            QObject::connect(&m_catalog, signal, [this] { ++loadSessionListCalls; });
        setMessageHandler([this](const MessageRequest& request) {
            messages << request;
            return QMessageBox::Ok;
        });
    }
    ~DialogTestHost() override { setMessageHandler({}); }

    catalog::Catalog& sessionCatalog() override { return m_catalog; }
    catalog::SessionStore& sessionStore() { return m_db; }
    QString sessionFile() const override { return m_db.sessionFile(); }
    // The catalogue reads the file again (after a test wrote to it directly).
    void reload() { m_catalog.load(m_db.sessionFile(), nullptr); }
    void selectTreeNode(const QString& key) override { selectedKeys << key; }
    Config& config() override { return m_config; }
    // The settings file's text at a stored name ("tree.font.name"), and every stored name.
    QString storedSetting(const QString& name) const
    {
        return QSettings(m_config.filePath(), QSettings::IniFormat).value(name).toString();
    }
    void storeSetting(const QString& name, const QString& text)
    {
        QSettings(m_config.filePath(), QSettings::IniFormat).setValue(name, text);
    }
    QStringList storedNames() const { return QSettings(m_config.filePath(), QSettings::IniFormat).allKeys(); }
    void reportError(const QString& text) override { errors << text; }
    QWidget* hostWindow() override { return &m_window; }

    QString folder() const { return m_dir.path(); }

    // "CID|DATA" of every folder row, sorted.
    QStringList categories()
    {
        m_db.selectFolders();
        return walk({QStringLiteral("CID"), QStringLiteral("DATA")});
    }
    // "SID|CID|DATA" of every session row, sorted.
    QStringList sessions()
    {
        m_db.selectSessions();
        return walk({QStringLiteral("SID"), QStringLiteral("CID"), QStringLiteral("DATA")});
    }

    int loadSessionListCalls = 0; // changes of the catalogue the tree was told of
    QStringList selectedKeys; // what the dialogs asked the tree to select
    QList<Config::Key> changedSettings; // what the window was told of through changed()
    QStringList errors;
    QList<MessageRequest> messages;

private:
    QStringList walk(const QStringList& fields)
    {
        QStringList rows;
        while (!m_db.atEnd()) {
            QStringList values;
            for (const QString& field : fields)
                values << m_db.value(field);
            rows << values.join(QLatin1Char('|'));
            m_db.next();
        }
        m_db.close();
        rows.sort();
        return rows;
    }

    QTemporaryDir m_dir;
    Config m_config;
    catalog::Catalog m_catalog;
    catalog::SessionStore& m_db;
    QWidget m_window;
};

// Text as an input method commits it: the way Korean reaches a box.
inline void commitText(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs the deletions that closing a dialog scheduled.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace korvane::test
