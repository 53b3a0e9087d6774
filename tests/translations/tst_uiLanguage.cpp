// The language of the user interface follows the system locale, as installed
// at start: ctest runs this once under LANG=ko_KR.UTF-8 and once under LANG=C
// (KORVANE_EXPECT_LANGUAGE says which). Under Korean every text that Korvane
// always showed in Korean reads exactly as it always did; otherwise the
// English texts show. And the translation file knows every text of the code.

#include "catalog/SessionRecord.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/SessionDialog.h"
#include "notes/NoteWindow.h"
#include "tests/dialogs/DialogTestHost.h"
#include "translations/UiLanguage.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <functional>

using namespace korvane;
using korvane::test::DialogTestHost;

namespace {

QString record(const QString& name)
{
    return catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f1")},
                                     {QStringLiteral("sid"), QStringLiteral("s1")},
                                     {QStringLiteral("svnm"), name},
                                     {QStringLiteral("svip"), QStringLiteral("127.0.0.1")}});
}

// The real windows over a session file with one session and two note tabs;
// every message and input box is remembered instead of shown.
struct Fixture {
    DialogTestHost host;
    QList<InputRequest> inputs;

    Fixture()
    {
        host.sessionStore().saveSession(QStringLiteral("f1"), QStringLiteral("s1"), record(QStringLiteral("web1")));
        host.sessionStore().saveNote(QStringLiteral("s1"), QStringLiteral("[{\"name\":\"A\",\"text\":\"a\"},"
                                                                          "{\"name\":\"B\",\"text\":\"b\"}]"));
        setInputHandler([this](const InputRequest& request) {
            inputs << request;
            return std::optional<QString>();
        });
    }
    ~Fixture() { setInputHandler({}); }

    QString sessionDialogLabel(const char* name)
    {
        auto* dialog = new SessionDialog(host);
        const QString text = dialog->findChild<QLabel*>(QLatin1String(name))->text();
        dialog->close();
        return text;
    }
    NoteWindow* notes()
    {
        auto* note = new NoteWindow(host, nullptr);
        note->setAttribute(Qt::WA_DeleteOnClose, false);
        note->setRecord(catalog::SessionRecord::fromJson(record(QStringLiteral("web1"))));
        note->show();
        return note;
    }
    QString lastMessage() const { return host.messages.isEmpty() ? QString() : host.messages.last().text; }
};

using Probe = std::function<QString(Fixture&)>;

// Where a text shows, read from the real window.
Probe addTabInput(QString InputRequest::*part)
{
    return [part](Fixture& f) {
        std::unique_ptr<NoteWindow> note(f.notes());
        QTest::mouseClick(note->findChild<QToolButton*>(QStringLiteral("addTabButton")), Qt::LeftButton);
        return f.inputs.isEmpty() ? QString() : f.inputs.last().*part;
    };
}

Probe renameInput(QString InputRequest::*part)
{
    return [part](Fixture& f) {
        std::unique_ptr<NoteWindow> note(f.notes());
        auto* rename = note->findChild<QAction*>(QStringLiteral("renameTabAction"));
        rename->setData(0);
        rename->trigger();
        return f.inputs.isEmpty() ? QString() : f.inputs.last().*part;
    };
}

Probe closeTabMessage(bool onlyOneTab)
{
    return [onlyOneTab](Fixture& f) {
        if (onlyOneTab)
            f.host.sessionStore().saveNote(QStringLiteral("s1"), QStringLiteral("[{\"name\":\"A\",\"text\":\"a\"}]"));
        std::unique_ptr<NoteWindow> note(f.notes());
        Q_EMIT note->findChild<QTabBar*>(QStringLiteral("noteTabs"))->tabCloseRequested(0);
        return f.lastMessage();
    };
}

Probe saveMessage(bool sessionGone)
{
    return [sessionGone](Fixture& f) {
        std::unique_ptr<NoteWindow> note(f.notes());
        if (sessionGone)
            f.host.sessionStore().deleteSession(QStringLiteral("s1"));
        QTest::mouseClick(note->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        return f.lastMessage();
    };
}

bool systemIsKorean()
{
    return QLocale::system().language() == QLocale::Korean;
}

// (context, source text) of every message of a .ts file.
QSet<QString> messagesOf(const QString& file, QString* error)
{
    QSet<QString> messages;
    QFile ts(file);
    if (!ts.open(QIODevice::ReadOnly)) {
        *error = ts.errorString();
        return messages;
    }
    QXmlStreamReader xml(&ts);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            messages << context + QLatin1Char('|') + xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

} // namespace

Q_DECLARE_METATYPE(Probe)

class TestUiLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What main() does before the first window.
    void initTestCase() { installUiLanguage(); }

    void followsTheSystemLocale()
    {
        // Proves the run got the locale ctest meant to give it.
        QCOMPARE(QLocale::system().name().left(2), qEnvironmentVariable("KORVANE_EXPECT_LANGUAGE"));
        QCOMPARE(installUiLanguage(), systemIsKorean() ? QStringLiteral("korvane_ko") : QString());
        // Qt's own buttons follow along where the system has Qt's translations.
        const bool qtKorean = systemIsKorean() && QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                                                QStringLiteral("/qtbase_ko.qm"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(),
                 qtKorean ? QStringLiteral("취소") : QStringLiteral("Cancel"));
    }

    void texts_data()
    {
        QTest::addColumn<Probe>("probe");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("korean");

        // Korean since the first version: a Korean user reads them exactly as always.
        QTest::newRow("session dialog: Linux only")
            << Probe([](Fixture& f) { return f.sessionDialogLabel("linuxOnlyHint"); })
            << "This option is available on Linux only."
            << "리눅스만 사용가능한 옵션입니다.";
        QTest::newRow("session dialog: last line")
            << Probe([](Fixture& f) { return f.sessionDialogLabel("lastLineHint"); })
            << "Put /bin/bash on the last line."
            << "마지막 라인에 /bin/bash 를 넣으세요.";
        QTest::newRow("notes: tab menu") << Probe([](Fixture& f) {
            std::unique_ptr<NoteWindow> note(f.notes());
            return note->findChild<QAction*>(QStringLiteral("renameTabAction"))->text();
        }) << "Rename Tab"
                                         << "탭 이름 변경";
        QTest::newRow("notes: add tab caption") << addTabInput(&InputRequest::caption) << "Add Tab"
                                                << "탭 추가";
        QTest::newRow("notes: add tab prompt") << addTabInput(&InputRequest::prompt) << "Name of the new tab:"
                                               << "탭 이름을 입력하세요:";
        QTest::newRow("notes: rename caption") << renameInput(&InputRequest::caption) << "Rename Tab"
                                               << "탭 이름 변경";
        QTest::newRow("notes: rename prompt") << renameInput(&InputRequest::prompt) << "New name of the tab:"
                                              << "새 이름을 입력하세요:";
        QTest::newRow("notes: last tab") << closeTabMessage(true) << "The last tab cannot be deleted."
                                         << "마지막 탭은 삭제할 수 없습니다.";
        QTest::newRow("notes: delete tab") << closeTabMessage(false) << "Delete this tab?"
                                           << "탭을 삭제하시겠습니까?";
        QTest::newRow("notes: saved") << saveMessage(false) << "Saved."
                                      << "저장되었습니다.";
        QTest::newRow("notes: session gone")
            << saveMessage(true) << "The session no longer exists, so its notes cannot be saved."
            << "세션이 더 이상 존재하지 않아 메모를 저장할 수 없습니다.";

        // English from the start, Korean now.
        QTest::newRow("session dialog: title") << Probe([](Fixture& f) {
            auto* dialog = new SessionDialog(f.host);
            const QString title = dialog->windowTitle();
            dialog->close();
            return title;
        }) << "Session Information"
                                               << "세션 정보";
        QTest::newRow("notes: save button") << Probe([](Fixture& f) {
            std::unique_ptr<NoteWindow> note(f.notes());
            return note->findChild<QPushButton*>(QStringLiteral("saveButton"))->text();
        }) << "Save"
                                            << "저장";
    }

    void texts()
    {
        QFETCH(Probe, probe);
        QFETCH(QString, english);
        QFETCH(QString, korean);

        Fixture fixture;
        QCOMPARE(probe(fixture), systemIsKorean() ? korean : english);
        test::flushDeletes();
    }

    // A text of the code missing from the .ts would show in English under any
    // language: lupdate, run over the code as it is, finds nothing new.
    void everyTextIsInTheTranslation()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh_ko.ts"));
        QStringList arguments;
        for (const QString& folder : QStringLiteral(KORVANE_TRANSLATED_FOLDERS).split(QLatin1Char(',')))
            arguments << QStringLiteral(KORVANE_SOURCE_DIR "/") + folder;
        arguments << QStringLiteral("-I") << QStringLiteral(KORVANE_SOURCE_DIR) << QStringLiteral("-locations")
                  << QStringLiteral("none") << QStringLiteral("-silent") << QStringLiteral("-ts") << fresh;
        QProcess lupdate;
        lupdate.start(QStringLiteral(KORVANE_LUPDATE), arguments);
        QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

        QString error;
        const QSet<QString> inCode = messagesOf(fresh, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!inCode.isEmpty());
        const QSet<QString> inFile =
            messagesOf(QStringLiteral(KORVANE_SOURCE_DIR "/translations/korvane_ko.ts"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList missing = (inCode - inFile).values();
        missing.sort();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not in translations/korvane_ko.ts (build update_translations):\n") +
                            missing.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestUiLanguage)
#include "tst_uiLanguage.moc"
