#include "resources/ButtonPictures.h"

#include <QRegularExpression>
#include <QTest>

using namespace korvane;

// The pictures live in a static library; a program that links the control must
// still find every one of them.
class TestButtonPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Asking for a picture that is not there (most buttons have no disabled
    // look) is no fault: nothing is printed about it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void everyWindowButtonHasItsPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("canDisable");

        QTest::newRow("main btnGroupAdd") << "main/btnGroupAdd" << 20 << true;
        QTest::newRow("main btnNewSession") << "main/btnNewSession" << 20 << true;
        QTest::newRow("main btnSessionClose") << "main/btnSessionClose" << 20 << false;
        QTest::newRow("main btnOpenClose") << "main/btnOpenClose" << 20 << false;
        QTest::newRow("main btnSend") << "main/btnSend" << 24 << false;
        QTest::newRow("ssh btnPuttyConfig") << "ssh/btnPuttyConfig" << 18 << false;
        QTest::newRow("ssh btnNewSession") << "ssh/btnNewSession" << 18 << false;
        QTest::newRow("ssh btn_Ftp") << "ssh/btn_Ftp" << 18 << false;
        QTest::newRow("ssh btnNote") << "ssh/btnNote" << 18 << false;
        QTest::newRow("ssh btnCopy") << "ssh/btnCopy" << 18 << false;
        QTest::newRow("ssh btnPaste") << "ssh/btnPaste" << 18 << false;
        QTest::newRow("rdp btnReconnect") << "rdp/btnReconnect" << 18 << false;
        QTest::newRow("rdp btnRDPResize") << "rdp/btnRDPResize" << 18 << false;
        QTest::newRow("rdp btnNote") << "rdp/btnNote" << 18 << false;
        QTest::newRow("session btnShowPassword") << "session/btnShowPassword" << 24 << false;
        QTest::newRow("session btnPPK") << "session/btnPPK" << 24 << false;
        QTest::newRow("options btnTreeFont") << "options/btnTreeFont" << 18 << false;
    }

    void everyWindowButtonHasItsPictures()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(bool, canDisable);

        const QPixmap picture = buttonPicture(name);
        QVERIFY2(!picture.isNull(), qPrintable(name));
        QCOMPARE(picture.size(), QSize(size, size));
        // Drawn on a transparent background so they sit on any tool bar colour.
        QVERIFY(picture.hasAlphaChannel());

        const QPixmap disabled = disabledButtonPicture(name);
        QCOMPARE(!disabled.isNull(), canDisable);
        if (canDisable) {
            QCOMPARE(disabled.size(), picture.size());
            QVERIFY(disabled.toImage() != picture.toImage());
        }
    }

    void unknownNameGivesNoPicture() { QVERIFY(buttonPicture(QStringLiteral("main/btnNoSuch")).isNull()); }
};

QTEST_MAIN(TestButtonPictures)
#include "tst_ButtonPictures.moc"
