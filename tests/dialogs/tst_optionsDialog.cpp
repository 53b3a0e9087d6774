/*
 * Drives the tool options dialog against DialogTestHost, which stands in for the main window and
 * records stored settings and change notices. Each test opens the dialog through
 * OptionsDialog::showOptions, finds controls by object name, then presses OK or Cancel and reads
 * back what the host stored. A font choice is made by queuing answerFontDialog before the click
 * that opens the modal chooser, because that click does not return until the chooser closes.
 * flushDeletes runs pending deletions before a closed dialog is checked for null.
 */
#include "DialogTestHost.h"

#include "widgets/ImageButton.h"
#include "dialogs/OptionsDialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kName = QStringLiteral("tree.font.name");
const QString kSize = QStringLiteral("tree.font.size");

// The face the sample starts in when no tree font is stored: the system's.
QString designFace()
{
    // Rows whose expected face is empty resolve to this at run time, so no row depends on the
    // platform's default family.
    return QApplication::font().family();
}

// Answers the next font dialog with `font`, or cancels it after picking it.
void answerFontDialog(const QFont& font, bool confirm)
{
    // The zero-time shot fires inside the modal chooser's own event loop, which the caller's click
    // starts, so it must be queued before that click.
    QTimer::singleShot(0, [=] {
        auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        // With no font dialog active the answer does nothing, and the failure then shows up in the
        // sample's font checks.
        if (!chooser)
            return;
        chooser->setCurrentFont(font);
        if (confirm)
            static_cast<QDialog*>(chooser)->accept();
        else
            static_cast<QDialog*>(chooser)->reject();
    });
}

} // namespace

class TestOptionsDialog : public QObject {
    Q_OBJECT

private:
    // A timed-out exposure only warns, so the checks that follow still report what went wrong.
    static OptionsDialog* open(DialogHost& host)
    {
        OptionsDialog* dialog = OptionsDialog::showOptions(host);
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("options dialog not exposed");
        return dialog;
    }
    // The sample line's font mirrors the current choice, so the tests read the choice from it.
    static QLineEdit* sample(QWidget* dialog)
    {
        return dialog->findChild<QLineEdit*>(QStringLiteral("treeFontSample"));
    }
    // QVERIFY2 returns from this helper only, so a missing control marks the test failed while the
    // caller keeps running.
    static void click(QWidget* dialog, const char* name)
    {
        QWidget* widget = dialog->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget, name);
        QTest::mouseClick(widget, Qt::LeftButton);
    }

private Q_SLOTS:
    // Fallbacks traced: size "big" or "0" gives 9. An empty stored name keeps the design face but
    // its size 14 is still used.
    void storedFontIsShownAndSaved_data()
    {
        QTest::addColumn<QString>("storedName"); // "-": not stored
        QTest::addColumn<QString>("storedSize");
        QTest::addColumn<QString>("face"); // empty: the design face
        QTest::addColumn<int>("size");

        QTest::newRow("nothing stored") << "-" << "-" << "" << 9;
        QTest::newRow("stored font") << "DejaVu Serif" << "12" << "DejaVu Serif" << 12;
        QTest::newRow("size that is no number") << "DejaVu Serif" << "big" << "DejaVu Serif" << 9;
        QTest::newRow("size of zero") << "DejaVu Serif" << "0" << "DejaVu Serif" << 9;
        QTest::newRow("empty name keeps the design face") << "" << "14" << "" << 14;
    }
    void storedFontIsShownAndSaved()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, storedSize);
        QFETCH(QString, face);
        QFETCH(int, size);
        if (face.isEmpty())
            face = designFace();

        DialogTestHost host;
        // "-" leaves the key unset, unlike "", which stores an empty name.
        if (storedName != QLatin1String("-"))
            host.storeSetting(kName, storedName);
        if (storedSize != QLatin1String("-"))
            host.storeSetting(kSize, storedSize);
        // QPointer turns null when the dialog is deleted, which the checks after OK rely on.
        QPointer<OptionsDialog> dialog = open(host);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Tool Options"));
        QCOMPARE(dialog->parentWidget(), host.hostWindow());
        QCOMPARE(sample(dialog)->text(), QStringLiteral("ABCDabcd가나다라1234#$#$"));
        auto* fontButton = dialog->findChild<ImageButton*>(QStringLiteral("treeFontButton"));
        QVERIFY(fontButton);
        QCOMPARE(fontButton->toolTip(), QStringLiteral("Select Font..."));
        QVERIFY(!fontButton->picture().isNull());
        QCOMPARE(sample(dialog)->font().family(), face);
        QCOMPARE(sample(dialog)->font().pointSize(), size);

        // OK writes even untouched values. In the first row nothing was stored, yet the design
        // face and "9" are saved.
        click(dialog, "okButton");
        QCOMPARE(host.storedSetting(kName), face);
        QCOMPARE(host.storedSetting(kSize), QString::number(size));
        flushDeletes();
        QVERIFY(dialog.isNull());
        // current() names the one open dialog and must be cleared once it is gone.
        QVERIFY(!OptionsDialog::current());
    }

    // The minutes after which a file with a master password locks: shown as stored, written when changed.
    void idleLockMinutes()
    {
        DialogTestHost host;
        host.storeSetting(QStringLiteral("lock.idle.minutes"), QStringLiteral("15"));
        QPointer<OptionsDialog> dialog = open(host);
        auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("idleLockSpin"));
        QVERIFY(spin);
        QCOMPARE(spin->value(), 15);
        // 0 is shown as "never" and is still written as "0".
        spin->setValue(0);
        QCOMPARE(spin->text(), QStringLiteral("never"));
        click(dialog, "okButton");
        QCOMPARE(host.storedSetting(QStringLiteral("lock.idle.minutes")), QStringLiteral("0"));
        QVERIFY(host.changedSettings.contains(Config::IdleLockMinutes));
    }

    // Style and effects show in the sample but only face and size are stored.
    void chosenFontSavesFaceAndSizeOnly()
    {
        DialogTestHost host;
        QPointer<OptionsDialog> dialog = open(host);
        QFont chosen(QStringLiteral("DejaVu Serif"), 14);
        // Bold and underline are set so that the checks below can show they reach the sample but
        // not the stored settings.
        chosen.setBold(true);
        chosen.setUnderline(true);
        answerFontDialog(chosen, true);
        click(dialog, "treeFontButton");
        QCOMPARE(sample(dialog)->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(sample(dialog)->font().pointSize(), 14);
        QVERIFY(sample(dialog)->font().bold());

        click(dialog, "okButton");
        // Exactly the two keys, in this order, are written. Weight and underline leave no setting
        // behind.
        QCOMPARE(host.storedNames(), (QStringList{kName, kSize}));
        QCOMPARE(host.storedSetting(kName), QStringLiteral("DejaVu Serif"));
        QCOMPARE(host.storedSetting(kSize), QStringLiteral("14"));
        // The window is told of both, and of nothing the user left alone.
        QCOMPARE(host.changedSettings, (QList<Config::Key>{Config::TreeFontFamily, Config::TreeFontSize}));
    }

    // In two stages: a cancelled chooser leaves the sample as it was. An accepted chooser followed
    // by Cancel on the dialog stores nothing and reports no change.
    void cancelWritesNothing()
    {
        DialogTestHost host;
        QPointer<OptionsDialog> dialog = open(host);
        const QFont before = sample(dialog)->font();
        answerFontDialog(QFont(QStringLiteral("DejaVu Serif"), 20), false);
        click(dialog, "treeFontButton");
        QCOMPARE(sample(dialog)->font(), before);

        answerFontDialog(QFont(QStringLiteral("DejaVu Serif"), 20), true);
        click(dialog, "treeFontButton");
        click(dialog, "cancelButton");
        flushDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(host.storedNames().isEmpty());
        QVERIFY(host.changedSettings.isEmpty());
    }

    // Opening again returns the same object, and the typed text survives, so the dialog was not
    // rebuilt.
    void openingAgainRaisesTheOpenDialog()
    {
        DialogTestHost host;
        QPointer<OptionsDialog> first = open(host);
        sample(first)->setText(QStringLiteral("typed"));
        QPointer<OptionsDialog> second = open(host);
        flushDeletes();
        QCOMPARE(second.data(), first.data());
        QCOMPARE(OptionsDialog::current(), first.data());
        QCOMPARE(sample(first)->text(), QStringLiteral("typed"));
        // Only one options dialog is a child of the host window.
        QCOMPARE(host.hostWindow()->findChildren<OptionsDialog*>().size(), 1);
    }
};

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsDialog.moc"
