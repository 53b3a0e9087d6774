// Every window and dialog as a user with a high-resolution screen
// (QT_SCALE_FACTOR=2), a large system font (KORVANE_TEST_FONT_POINTS=14) or
// the Korean translation sees it: no caption, field or button is cut off or
// pushed out of its window. ctest runs this once per setting; each run saves
// a picture of every window to KORVANE_SCREENSHOT_DIR.

#include "app/MainWindow.h"
#include "catalog/Catalog.h"
#include "catalog/SessionRecord.h"
#include "catalog/SessionStore.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/OptionsDialog.h"
#include "dialogs/PasswordDialogs.h"
#include "dialogs/SessionDialog.h"
#include "notes/NoteWindow.h"
#include "translations/UiLanguage.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace korvane;

namespace {

// Passphrase handed to the SessionStore that writes this run's session file; the main-window tests
// pass the same string, and it is used here only as given.
const QString kCipher = QStringLiteral("zng-chq-387:cssis9596&%Qbyf!");

// Builds the label used in every problem line: class name, object name and at most the first 40
// characters of a label's or button's text, so a report reads like QPushButton okButton "OK";
// other widgets get empty quotes.
QString describe(const QWidget* widget)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text.left(40));
}

// The size below which the control cuts its text off. Boxes that scroll or
// elide their text need only their minimum width, but their full height.
std::optional<QSize> neededSize(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() && label->pixmap().isNull())
            return std::nullopt;
        // A word-wrapped label may be as narrow as its minimum hint but must be tall enough for
        // its text wrapped at the width it has now: a label 200 pixels wide whose text wraps onto
        // three lines needs heightForWidth(200), three lines' height.
        if (label->wordWrap())
            return QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
        // A single-line label needs its whole size hint in both directions.
        return label->sizeHint();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // Picture-only buttons (arrows, a tab's close button) have no text to lose.
        if (button->text().isEmpty())
            return std::nullopt;
        return button->sizeHint();
    }
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget))
        return QSize(widget->minimumSizeHint().width(), widget->sizeHint().height());
    if (qobject_cast<const QGroupBox*>(widget))
        return widget->minimumSizeHint();
    // QTabBar ends here with no size of its own; clippedControls checks its tabs one by one
    // instead.
    return std::nullopt;
}

// The classes clippedControls looks at; anything else, such as a plain container widget, is never
// reported itself, but still bounds its children in the reach-out check.
bool isChecked(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QGroupBox*>(widget) ||
           qobject_cast<const QTabBar*>(widget);
}

// Parts of a compound control (the line edit of a spin box, the viewport of a
// list, the action buttons a line edit draws inside itself) are the
// control's own business.
bool isPartOfControl(const QWidget* widget, const QWidget* window)
{
    // Climbs from the parent and stops before the window, so only controls between the widget and
    // its window can make it count as a part of one.
    for (const QWidget* p = widget->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QLineEdit*>(p))
            return true;
    }
    return false;
}

// Every control of `window` that is cut off: smaller than its text needs, or
// reaching out of a panel that contains it (and so out of the window).
QStringList clippedControls(QWidget* window)
{
    QStringList problems;
    // findChildren returns descendants at every depth, hidden ones included, which is why the loop
    // filters on isVisible first.
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* widget : children) {
        if (!widget->isVisible() || !isChecked(widget) || isPartOfControl(widget, window))
            continue;
        // A size problem needs only one short dimension: a button 70x30 whose hint is 75x30 is
        // reported as is 70x30, needs 75x30.
        if (const std::optional<QSize> needed = neededSize(widget)) {
            if (widget->width() < needed->width() || widget->height() < needed->height())
                problems << QStringLiteral("%1 is %2x%3, needs %4x%5")
                                .arg(describe(widget))
                                .arg(widget->width())
                                .arg(widget->height())
                                .arg(needed->width())
                                .arg(needed->height());
        }
        // Each visible tab must be as wide as its text's advance in the bar's font, as tall as one
        // line of that font, and lie wholly inside the bar; a failing tab is reported with its
        // rectangle and the bar's size.
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                const QRect tab = tabs->tabRect(i);
                const QFontMetrics metrics(tabs->font());
                if (tab.width() < metrics.horizontalAdvance(tabs->tabText(i)) || tab.height() < metrics.height() ||
                    !tabs->rect().contains(tab))
                    problems << QStringLiteral("tab \"%1\" of %2 is cut off: %3,%4 %5x%6 in %7x%8")
                                    .arg(tabs->tabText(i), describe(tabs))
                                    .arg(tab.x())
                                    .arg(tab.y())
                                    .arg(tab.width())
                                    .arg(tab.height())
                                    .arg(tabs->width())
                                    .arg(tabs->height());
            }
        }
        // Inside every panel up to the window, which cuts off what reaches out.
        QRect area = widget->rect();
        // area starts in the widget's own coordinates; each step adds the current widget's
        // position, moving it into its parent's coordinates, and tests it against the parent's
        // rectangle. A button at (10,5) sized 80x30 in a panel 85 wide ends at x=89 and is
        // reported as reaching out of that panel; only the first panel it leaves is named.
        for (QWidget* inner = widget; inner != window; inner = inner->parentWidget()) {
            area.translate(inner->pos());
            if (!inner->parentWidget()->rect().contains(area)) {
                problems
                    << QStringLiteral("%1 reaches out of %2").arg(describe(widget), describe(inner->parentWidget()));
                break;
            }
        }
    }
    return problems;
}

// Turns a data tag into the picture's file name: lower case with spaces as hyphens, so session
// dialog SSH is saved as session-dialog-ssh.png; other characters stay as they are.
QString slug(const QString& text)
{
    QString name = text.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

// One row of the test; every row below sets exactly one of the two functions. open builds a widget
// the test shows, checks and then deletes unless it is the main window; modal must block until its
// box is closed.
struct Subject {
    // A window to look at, or nullptr when `modal` opens a modal box.
    std::function<QWidget*(MainWindow&)> open;
    std::function<void(MainWindow&)> modal;
};

} // namespace

// Registers Subject with the meta-type system, which addColumn<Subject> and QFETCH need to carry
// it through the data table.
Q_DECLARE_METATYPE(Subject)

class TestLayoutScale : public QObject {
    Q_OBJECT

private:
    // Holds the session file; it lives as long as the test object.
    QTemporaryDir m_dir;
    // The main window every subject is opened against, made once in initTestCase and destroyed in
    // cleanupTestCase.
    std::unique_ptr<MainWindow> m_window;
    // Folder for the pictures; empty when KORVANE_SCREENSHOT_DIR is unset, which makes savePicture
    // do nothing.
    QString m_pictures;

    // Saves what the window shows now as folder/slug.png. The QVERIFY returns only from this
    // helper, but still marks the running test as failed when the picture cannot be written.
    void savePicture(QWidget* window, const QString& name)
    {
        if (m_pictures.isEmpty())
            return;
        QDir().mkpath(m_pictures);
        QVERIFY(window->grab().save(m_pictures + QLatin1Char('/') + slug(name) + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The language of the system locale, as at start.
        installUiLanguage();
        // The font size applies only when the variable holds a number; unset or text leaves the
        // application font alone. Setting it before any window exists makes every widget made
        // later start with it.
        bool isNumber = false;
        const int points = qEnvironmentVariableIntValue("KORVANE_TEST_FONT_POINTS", &isNumber);
        if (isNumber) {
            QFont font = QApplication::font();
            font.setPointSize(points);
            QApplication::setFont(font);
        }
        m_pictures = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");

        // A session file with a folder, an SSH session and its notes.
        const QString file = m_dir.filePath(QStringLiteral("layout.dat"));
        {
            // The store is a local of its own block, so it is gone before MainWindow opens the
            // same file. The keys f-a and s1 written here are the ones the subjects look up.
            catalog::SessionStore db(kCipher);
            db.setSessionFile(file);
            db.saveFolder(QStringLiteral("f-a"),
                          catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                    {QStringLiteral("cname"), QStringLiteral("servers")},
                                                    {QStringLiteral("expand"), QStringLiteral("1")}}));
            db.saveSession(QStringLiteral("f-a"), QStringLiteral("s1"),
                           catalog::writeJsonRecord({{QStringLiteral("cid"), QStringLiteral("f-a")},
                                                     {QStringLiteral("sid"), QStringLiteral("s1")},
                                                     {QStringLiteral("svnm"), QStringLiteral("web1")},
                                                     {QStringLiteral("svip"), QStringLiteral("127.0.0.1")},
                                                     {QStringLiteral("stype"), QStringLiteral("ssh")}}));
            // Two named notes for s1, the second with empty text.
            db.saveNote(QStringLiteral("s1"), QStringLiteral("[{\"name\":\"Default\",\"text\":\"uptime\"},"
                                                             "{\"name\":\"Backups\",\"text\":\"\"}]"));
        }
        // Points the configuration named Layout at this file through its db key; the MainWindow
        // below is made with that name, so it opens this file.
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quorlan/Korvane/Layout.conf"),
                  QSettings::IniFormat)
            .setValue(QStringLiteral("db"), file);
        m_window = std::make_unique<MainWindow>(QStringLiteral("Layout"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The tree is filled only after the window's first paint, so the test waits until the
        // catalogue knows s1 before any subject looks it up.
        QTRY_VERIFY(m_window->sessionCatalog().session(QStringLiteral("s1")));
    }

    // Destroys the main window at the end of the test case rather than with the test object.
    void cleanupTestCase() { m_window.reset(); }

    void nothingIsCutOff_data()
    {
        // One column holding a Subject; each row's name also names its saved picture.
        QTest::addColumn<Subject>("subject");

        // Factory for the session dialog loaded with s1; for the RDP row only the copied record is
        // switched to Remote Desktop, so both layouts of the dialog are seen for the same session.
        const auto sessionDialog = [](bool rdp) {
            return [rdp](MainWindow& window) -> QWidget* {
                auto* dialog = new SessionDialog(window);
                catalog::SessionRecord record = *window.sessionCatalog().session(QStringLiteral("s1"));
                if (rdp)
                    record.protocol = catalog::Protocol::Rdp;
                dialog->setRecord(record);
                return dialog;
            };
        };
        // Opens the options dialog on the page of that index in its tab widget named pages; the
        // rows below use 0 and 1.
        const auto optionsPage = [](int page) {
            return [page](MainWindow& window) -> QWidget* {
                auto* dialog = new OptionsDialog(window);
                dialog->findChild<QTabWidget*>(QStringLiteral("pages"))->setCurrentIndex(page);
                return dialog;
            };
        };
        // The master password dialog in the given mode for the current session file; its check
        // function always answers false, and the rows only look at the dialog.
        const auto passwordDialog = [](MasterPasswordDialog::Mode mode) {
            return [mode](MainWindow& window) -> QWidget* {
                return new MasterPasswordDialog(
                    mode, window.sessionStore().sessionFile(), [](const QByteArray&) { return false; }, &window);
            };
        };
        // Wraps a function that opens a modal message box into a Subject whose open is empty.
        const auto box = [](std::function<void(MainWindow&)> show) { return Subject{{}, std::move(show)}; };

        // The main window itself; because open returns it, nothingIsCutOff does not delete it.
        QTest::newRow("main window") << Subject{[](MainWindow& window) -> QWidget* { return &window; }, {}};
        QTest::newRow("session dialog SSH") << Subject{sessionDialog(false), {}};
        QTest::newRow("session dialog RDP") << Subject{sessionDialog(true), {}};
        QTest::newRow("folder dialog") << Subject{[](MainWindow& window) -> QWidget* {
                                                      auto* dialog = new FolderDialog(window);
                                                      dialog->setRecord(
                                                          *window.sessionCatalog().folder(QStringLiteral("f-a")));
                                                      return dialog;
                                                  },
                                                  {}};
        QTest::newRow("options basic") << Subject{optionsPage(0), {}};
        QTest::newRow("options monitor") << Subject{optionsPage(1), {}};
        // An import preview built by hand, without reading any file: two sessions, one with port 0
        // and no user, one skipped host pattern with its reason and one notice, so the found,
        // skipped and notice parts each have content.
        QTest::newRow("import dialog") << Subject{
            [](MainWindow& window) -> QWidget* {
                import::ImportResult result;
                const auto imported = [](const QString& name, const QString& address, quint16 port,
                                         const QString& user) {
                    import::ImportedSession session;
                    session.record.name = name;
                    session.record.address = address;
                    session.record.port = port;
                    session.record.user = user;
                    return session;
                };
                result.sessions << imported(QStringLiteral("web1"), QStringLiteral("127.0.0.1"), 0, QString())
                                << imported(QStringLiteral("bastion"), QStringLiteral("bastion.example.invalid"), 2222,
                                            QStringLiteral("admin"));
                result.skipped << import::SkippedEntry{QStringLiteral("Host *.example.invalid"),
                                                       QStringLiteral("only patterns, no single host to import")};
                result.notices << QStringLiteral("bastion: ProxyJump put into the note (Korvane does not use it)");
                return new ImportDialog(window.sessionCatalog(), QDir::homePath() + QStringLiteral("/.ssh/config"),
                                        result, QStringLiteral("OpenSSH"), &window);
            },
            {}};
        // Unlock dialog for the current session file, with a check that always fails.
        QTest::newRow("unlock dialog") << Subject{[](MainWindow& window) -> QWidget* {
                                                      return new UnlockDialog(
                                                          window.sessionStore().sessionFile(),
                                                          [](const QByteArray&) { return false; }, true, &window);
                                                  },
                                                  {}};
        QTest::newRow("set master password") << Subject{passwordDialog(MasterPasswordDialog::Mode::Set), {}};
        QTest::newRow("change master password") << Subject{passwordDialog(MasterPasswordDialog::Mode::Change), {}};
        QTest::newRow("remove master password") << Subject{passwordDialog(MasterPasswordDialog::Mode::Remove), {}};
        QTest::newRow("new file password") << Subject{passwordDialog(MasterPasswordDialog::Mode::NewFile), {}};
        QTest::newRow("notes window") << Subject{[](MainWindow& window) -> QWidget* {
                                                     // A notes window with a null second argument, filled
                                                     // with s1, whose two notes initTestCase saved.
                                                     auto* note = new NoteWindow(window, nullptr);
                                                     note->setRecord(
                                                         *window.sessionCatalog().session(QStringLiteral("s1")));
                                                     return note;
                                                 },
                                                 {}};
        // The folder chooser over the catalogue, given a Selection whose second list holds s1.
        QTest::newRow("folder chooser") << Subject{[](MainWindow& window) -> QWidget* {
                                                       return new FolderChooser(
                                                           window.sessionCatalog(),
                                                           catalog::Selection{{}, {QStringLiteral("s1")}}, &window);
                                                   },
                                                   {}};
        // The about box opens through its menu action, as a user would; the row is modal, so the
        // timer in nothingIsCutOff closes it.
        QTest::newRow("about box") << box(
            [](MainWindow& window) { window.findChild<QAction*>(QStringLiteral("aboutAction"))->trigger(); });
        // A question with a check box under the text; the local flag only receives the answer.
        QTest::newRow("question with check box") << box([](MainWindow& window) {
            bool dontAsk = false;
            showCenteredQuestion(&window, QStringLiteral("Close 2 open sessions?"), QMessageBox::Yes | QMessageBox::No,
                                 QStringLiteral("Don't ask again"), &dontAsk);
        });
        QTest::newRow("warning") << box([](MainWindow& window) {
            showCenteredMessage(&window, QMessageBox::Warning, QStringLiteral("Please input \"Server Name\""));
        });
    }

    void nothingIsCutOff()
    {
        QFETCH(Subject, subject);
        // The data tag, which savePicture turns into the picture's file name.
        const QString name = QString::fromLatin1(QTest::currentDataTag());

        if (subject.open) {
            // QPointer turns null if the widget is destroyed meanwhile, so the steps below never
            // touch a deleted dialog.
            QPointer<QWidget> window = subject.open(*m_window);
            QVERIFY(window);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // Lets pending layout and resize events run so sizes are final before they are
            // measured.
            QApplication::processEvents();
            const QStringList problems = clippedControls(window);
            savePicture(window, name);
            // Problems are gathered and the picture taken before the dialog is deleted; the
            // verdict comes after the delete, so a failing row does not leave its dialog open over
            // the following rows. The main window stays for all rows.
            if (window != m_window.get())
                delete window.data();
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
            return;
        }

        // A modal box: looked at while it waits for its answer, then closed.
        QStringList problems;
        // subject.modal blocks in the box's own event loop until the box closes, so the box is
        // inspected from a timer that fires inside that loop every 50 ms.
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Waits until the modal widget is a visible message box with an exposed native window,
            // so its layout and picture are final; until then a tick does nothing and the next one
            // tries again.
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            poll.stop();
            seen = true;
            problems = clippedControls(box);
            savePicture(box, name);
            // done(0) ends the box's loop so subject.modal returns; seen then shows the box was
            // actually looked at, since problems alone would be empty for a box never seen.
            box->done(0);
        });
        poll.start(50);
        subject.modal(*m_window);
        QVERIFY(seen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLayoutScale)
#include "tst_layoutScale.moc"
