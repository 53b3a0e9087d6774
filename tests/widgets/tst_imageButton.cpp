/*
 * Tests for ImageButton that render each button into a transparent image and read pixels back, so
 * every expectation is about what actually gets drawn. The helpers build opaque single-colour
 * pictures, render a widget, sample its centre pixel or the bounds of its opaque pixels, and
 * deliver synthetic enter, leave and click events. Each test function gets a fresh shown host
 * widget from init, and cleanup destroys it. Buttons from makeButton are children of that host, so
 * they die with it, while geometry and painting tests use unshown buttons on the stack. The rows
 * cover clicks, dialog results, hover repaints, latching groups, disabled looks, picture
 * placement, auto size, stretched pictures, colour mode, rounded corners and caption placement.
 */
#include "widgets/ImageButton.h"

#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace korvane;

namespace {

// Each state picture gets its own colour, so one sampled pixel tells which picture the button is
// showing.
const QColor kUp(200, 30, 30);
const QColor kDown(30, 160, 30);
const QColor kOver(30, 30, 200);
const QColor kDisable(120, 120, 120);

// The picture is RGB32 and therefore fully opaque. Every pixel it covers has alpha 255, which is
// what lets inkBox recover the exact drawn rectangle.
QPixmap solid(const QColor& colour, const QSize& size = QSize(16, 16))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

// What the button draws, on a transparent background.
QImage rendered(QWidget& widget)
{
    // The image is painted in premultiplied form and then converted, so pixelColor returns
    // straight colour values. Pixels the widget leaves unpainted keep alpha 0. Only DrawChildren
    // is passed, not DrawWindowBackground, so the widget's palette background is not painted
    // underneath.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor shownColour(QWidget& widget)
{
    // For a 40 x 20 button this samples (20, 10). Because makeButton stretches the picture over
    // the whole button, that pixel shows the current picture.
    const QImage image = rendered(widget);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    // Every channel, alpha included, may differ by up to 3 (by default). This absorbs rounding
    // from scaling and antialiasing, so a half-transparent 128 still matches 126 to 130.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Bounding box of the pixels with more than half coverage.
QRect inkBox(const QImage& image)
{
    // Uniting a null QRect with the first 1 x 1 rect yields that rect. If no pixel passes the
    // alpha test, the result stays null and isEmpty() is true.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

void enter(QWidget& widget)
{
    // The event is delivered synchronously by sendEvent, so the button has already handled it when
    // this returns, independent of where the real pointer is.
    const QPointF at(2, 2);
    QEnterEvent event(at, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    // This is the counterpart of enter: a bare Leave event, also delivered synchronously.
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

void click(QWidget& widget)
{
    // Press and release land on the same point, (5, 5), which lies inside every button these tests
    // make, so the release counts as over the button.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(5, 5));
}

// PaintCounter counts Paint events reaching the filtered widget. Returning false lets each paint
// proceed as normal.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestImageButton : public QObject {
    Q_OBJECT

private:
    // The host is recreated in init and destroyed in cleanup, so buttons from one data row never
    // survive into the next.
    std::unique_ptr<QWidget> m_host;

    // A button with an up and a down picture on a shown tool bar.
    ImageButton* makeButton(const QSize& size = QSize(40, 20))
    {
        // The host is the parent and owns the button, so the tests never delete it. Stretch makes
        // the 16 x 16 pictures fill the default 40 x 20 button.
        auto* button = new ImageButton(m_host.get());
        button->resize(size);
        button->setPicture(solid(kUp));
        button->setPictureDown(solid(kDown));
        button->setStretch(true);
        // The host is already visible, and a child added after its parent is shown stays hidden
        // until show() is called.
        button->show();
        return button;
    }

private Q_SLOTS:
    void init()
    {
        // The real pointer stays clear of the buttons: the X server would
        // otherwise hover them whenever a new tool bar appears under it.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
        // A new host for every test function and every data row.
        m_host = std::make_unique<QWidget>();
        m_host->resize(300, 120);
        m_host->show();
        // Mouse events and repaints need a mapped window, so each test waits here until the host
        // is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Deleting the host also deletes every button that makeButton parented to it.
    void cleanup() { m_host.reset(); }

    void clickIsRaisedOnReleaseOverTheButton_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("clicks");

        // With the default 40 x 20 size, (30, 10) is inside the button and (60, 30) is outside it
        // on both axes.
        QTest::newRow("released over the button") << true << QPoint(30, 10) << 1;
        QTest::newRow("released outside") << true << QPoint(60, 30) << 0;
        QTest::newRow("disabled") << false << QPoint(30, 10) << 0;
    }

    void clickIsRaisedOnReleaseOverTheButton()
    {
        QFETCH(bool, enabled);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, clicks);

        ImageButton* button = makeButton();
        button->setButtonEnabled(enabled);
        QSignalSpy onClick(button, &ImageButton::clicked);

        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(onClick.count(), 0);
        // While the button is held, an enabled button shows its down picture and a disabled one
        // stays up. No click is reported until the release.
        QCOMPARE(shownColour(*button), enabled ? kDown : kUp);

        QTest::mouseRelease(button, Qt::LeftButton, {}, releaseAt);
        // A click counts only when the button is enabled and the release happens inside it.
        QCOMPARE(onClick.count(), clicks);
        // Up again after the click, also with the mouse still over it.
        QVERIFY(!button->isDown());
        // After the release the button is up again, even though the pointer is still over it.
        QCOMPARE(shownColour(*button), kUp);
    }

    void clickGivesTheDialogItsResult_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("modal dialog ends") << true;
        QTest::newRow("modeless dialog stays open") << false;
    }

    void clickGivesTheDialogItsResult()
    {
        QFETCH(bool, modal);
        QDialog dialog;
        auto* button = new ImageButton(&dialog);
        button->setPicture(solid(kUp));
        // The test expects a click to store Accepted as the dialog's result.
        button->setModalResult(QDialog::Accepted);
        QSignalSpy onClick(button, &ImageButton::clicked);
        // open() shows the dialog window-modal, while show() leaves it modeless. The two rows
        // check that only the modal dialog closes on a click.
        if (modal)
            dialog.open();
        else
            dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        click(*button);
        QCOMPARE(onClick.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The result is set in both cases, but the dialog is hidden only when it was opened
        // modally.
        QCOMPARE(dialog.isVisible(), !modal);
    }

    void hoverChangesOnlyButtonsWithAHoverLook_data()
    {
        QTest::addColumn<bool>("overPicture");
        QTest::addColumn<PictureMode>("mode");
        QTest::addColumn<int>("groupIndex");
        QTest::addColumn<bool>("changes");

        // In image mode only a hover picture changes the look, and colour mode changes on hover
        // through the over colours. A button with a group index ignores hover even when it has a
        // hover picture.
        QTest::newRow("no hover picture") << false << PictureMode::Image << 0 << false;
        QTest::newRow("hover picture") << true << PictureMode::Image << 0 << true;
        QTest::newRow("colour mode") << false << PictureMode::Color << 0 << true;
        QTest::newRow("group button with hover picture") << true << PictureMode::Image << 1 << false;
    }

    void hoverChangesOnlyButtonsWithAHoverLook()
    {
        QFETCH(bool, overPicture);
        QFETCH(PictureMode, mode);
        QFETCH(int, groupIndex);
        QFETCH(bool, changes);

        ImageButton* button = makeButton();
        button->setMode(mode);
        // The over colours are set in every row but are expected to show only in colour mode.
        button->buttonOver()->setBgColor(kOver);
        button->buttonOver()->setBorderColor(kOver);
        button->setGroupIndex(groupIndex);
        if (overPicture)
            button->setPictureOver(solid(kOver));
        QVERIFY(QTest::qWaitForWindowExposed(button));
        const QColor before = shownColour(*button);
        // Paints caused by showing the button must finish before counting starts, or the no-change
        // rows would see stray paints.
        QTest::qWait(150); // let the first paints settle before counting

        PaintCounter counter;
        button->installEventFilter(&counter);
        enter(*button);
        QTest::mouseMove(button, QPoint(10, 10));
        QTest::mouseMove(button, QPoint(20, 12));
        // A repaint is delivered on the window's next update request, which
        // a busy machine may hold back for a frame or two.
        if (changes)
            QTRY_VERIFY(counter.paints > 0);
        else
            QTest::qWait(150);
        button->removeEventFilter(&counter);

        // A button whose look does not change must not even repaint on hover, not just keep its
        // colour.
        QCOMPARE(counter.paints > 0, changes);
        QCOMPARE(shownColour(*button), changes ? kOver : before);
        leave(*button);
        // Leaving restores the colour sampled before the hover in every row.
        QCOMPARE(shownColour(*button), before);
    }

    void groupKeepsOneButtonDown_data()
    {
        QTest::addColumn<bool>("allowAllUp");
        // The rows set allowAllUp to false and to true. The rest of the test expects different
        // behaviour for each when the down button is clicked again or raised by program.
        QTest::newRow("one always down") << false;
        QTest::newRow("all may be up") << true;
    }

    void groupKeepsOneButtonDown()
    {
        QFETCH(bool, allowAllUp);

        ImageButton* first = makeButton();
        ImageButton* second = makeButton();
        ImageButton* otherGroup = makeButton();
        // first and second share group 1, and otherGroup sits alone in group 2 to show that groups
        // do not affect each other.
        first->setGroupIndex(1);
        second->setGroupIndex(1);
        otherGroup->setGroupIndex(2);
        first->setAllowAllUp(allowAllUp);
        // The group shares one allowAllUp.
        QCOMPARE(second->allowAllUp(), allowAllUp);
        QVERIFY(!otherGroup->allowAllUp());

        QSignalSpy firstClicks(first, &ImageButton::clicked);
        QSignalSpy secondClicks(second, &ImageButton::clicked);

        // The click on first latches it down. The click on otherGroup latches that one in group 2
        // and must leave first down.
        click(*first);
        click(*otherGroup);
        QCOMPARE(firstClicks.count(), 1);
        QVERIFY(first->isDown());
        QCOMPARE(shownColour(*first), kDown);

        // A click on second latches it and raises first, because only one button of the group may
        // be down.
        click(*second);
        QCOMPARE(secondClicks.count(), 1);
        QVERIFY(second->isDown());
        QVERIFY(!first->isDown());
        QCOMPARE(shownColour(*first), kUp);
        QVERIFY2(otherGroup->isDown(), "another group is left alone");

        // Pressing the down button again raises it only when all may be up, and never reports a click.
        click(*second);
        QCOMPARE(secondClicks.count(), 1);
        QCOMPARE(second->isDown(), !allowAllUp);
        QCOMPARE(shownColour(*second), allowAllUp ? kUp : kDown);

        // Putting a button down by program raises the others of its group.
        first->setDown(true);
        QVERIFY(first->isDown());
        QVERIFY(!second->isDown());
        // A latched button cannot be raised by program unless all may be up.
        first->setDown(false);
        QCOMPARE(first->isDown(), !allowAllUp);
        QCOMPARE(firstClicks.count(), 1);
    }

    void downLatchesOnlyInAGroup()
    {
        ImageButton* button = makeButton();
        // With the default group index 0 there is no latching, so setDown(true) has no effect.
        button->setDown(true);
        QVERIFY(!button->isDown());
        QCOMPARE(shownColour(*button), kUp);

        button->setGroupIndex(3);
        button->setDown(true);
        QVERIFY(button->isDown());
        QCOMPARE(shownColour(*button), kDown);
        // Leaving the group releases it.
        button->setGroupIndex(0);
        QVERIFY(!button->isDown());
        QCOMPARE(shownColour(*button), kUp);
    }

    void disabledButtonShowsItsDisabledPicture_data()
    {
        QTest::addColumn<bool>("disablePicture");
        QTest::addColumn<bool>("hoveredFirst");
        QTest::addColumn<QColor>("shownDisabled");

        // Rows: with no disabled picture the up picture shows; with one, the disabled picture
        // shows. A button that was hovered before being disabled keeps its over look.
        QTest::newRow("only a picture") << false << false << kUp;
        QTest::newRow("with a disabled picture") << true << false << kDisable;
        QTest::newRow("keeps the hover look it had") << false << true << kOver;
    }

    void disabledButtonShowsItsDisabledPicture()
    {
        QFETCH(bool, disablePicture);
        QFETCH(bool, hoveredFirst);
        QFETCH(QColor, shownDisabled);

        ImageButton* button = makeButton();
        button->setPictureOver(solid(kOver));
        if (disablePicture)
            button->setPictureDisable(solid(kDisable));
        if (hoveredFirst) {
            enter(*button);
            QCOMPARE(shownColour(*button), kOver);
        }

        button->setButtonEnabled(false);
        QCOMPARE(shownColour(*button), shownDisabled);
        // A disabled button ignores the mouse.
        enter(*button);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(shownColour(*button), shownDisabled);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));

        button->setButtonEnabled(true);
        // After enabling again the button shows up, even in the row where it was hovered before.
        QCOMPARE(shownColour(*button), kUp);
    }

    void disabledPictureSetWhileDisabledShowsAtOnce()
    {
        ImageButton* button = makeButton();
        button->setButtonEnabled(false);
        // While disabled with no disabled picture, the button shows its up picture; giving it a
        // disabled picture must repaint at once.
        QCOMPARE(shownColour(*button), kUp);
        button->setPictureDisable(solid(kDisable));
        QCOMPARE(shownColour(*button), kDisable);
    }

    void pictureRectPlacesThePicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<bool>("center");
        QTest::addColumn<QRect>("expected");

        // Worked numbers for these rows. Centred: ((40-10)/2, (20-6)/2) = (15, 7). A wide 80 x 20
        // picture scales by 0.5 to 40 x 10 with y (20-10)/2 = 5. A tall 10 x 40 picture scales by
        // 0.5 to 5 x 20 with x (40-5)/2 = 17, since integer division drops the half. Stretch
        // proportional scales 10 x 5 by min(4, 6) = 4 to 40 x 20 with y 5. Proportional without
        // stretch leaves a small picture at its own size.
        QTest::newRow("natural size") << QSize(10, 6) << QSize(40, 20) << false << false << false << QRect(0, 0, 10, 6);
        QTest::newRow("centred") << QSize(10, 6) << QSize(40, 20) << false << false << true << QRect(15, 7, 10, 6);
        QTest::newRow("proportional leaves a small picture")
            << QSize(10, 6) << QSize(40, 20) << false << true << true << QRect(15, 7, 10, 6);
        QTest::newRow("proportional shrinks a wide picture")
            << QSize(80, 20) << QSize(40, 20) << false << true << true << QRect(0, 5, 40, 10);
        QTest::newRow("proportional shrinks a tall picture, odd space")
            << QSize(10, 40) << QSize(40, 20) << false << true << true << QRect(17, 0, 5, 20);
        QTest::newRow("proportional not centred")
            << QSize(80, 20) << QSize(40, 20) << false << true << false << QRect(0, 0, 40, 10);
        QTest::newRow("stretch fills") << QSize(10, 6) << QSize(40, 20) << true << false << true << QRect(0, 0, 40, 20);
        QTest::newRow("stretch proportional grows")
            << QSize(10, 5) << QSize(40, 30) << true << true << true << QRect(0, 5, 40, 20);
    }

    void pictureRectPlacesThePicture()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        QFETCH(bool, stretch);
        QFETCH(bool, proportional);
        QFETCH(bool, center);
        QFETCH(QRect, expected);

        // The button is never shown: pictureRect and render both work on an unshown widget.
        ImageButton button;
        button.resize(client);
        button.setPicture(solid(kUp, picture));
        button.setStretch(stretch);
        button.setProportional(proportional);
        button.setCenter(center);

        QCOMPARE(button.pictureRect(), expected);
        // The rectangle the button reports and the opaque pixels it actually draws must agree.
        QCOMPARE(inkBox(rendered(button)), expected);
    }

    void autoSizeTakesThePictureSize_data()
    {
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<TextAlign>("align");
        QTest::addColumn<QSize>("expected");

        // Rows: a new button is 105 x 25. Auto size takes the 20 x 18 picture size. Top alignment
        // keeps the width, Left keeps the height, and Client keeps both.
        QTest::newRow("new button") << false << TextAlign::NoAlign << QSize(105, 25);
        QTest::newRow("auto size") << true << TextAlign::NoAlign << QSize(20, 18);
        QTest::newRow("docked at the top keeps its width") << true << TextAlign::Top << QSize(105, 18);
        QTest::newRow("docked at the left keeps its height") << true << TextAlign::Left << QSize(20, 25);
        QTest::newRow("filling keeps both") << true << TextAlign::Client << QSize(105, 25);
    }

    void autoSizeTakesThePictureSize()
    {
        QFETCH(bool, autoSize);
        QFETCH(TextAlign, align);
        QFETCH(QSize, expected);

        ImageButton button;
        // Align and auto size are set before the picture, so the size checked afterwards is the
        // one that follows setPicture. sizeHint must agree with it.
        button.setAlign(align);
        button.setAutoSize(autoSize);
        button.setPicture(solid(kUp, QSize(20, 18)));
        QCOMPARE(button.size(), expected);
        QCOMPARE(button.sizeHint(), expected);
    }

    void stretchTypeKeepsEdgesAndCorners_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("transparent");
        // Rows: an opaque picture drawn plainly, the same picture drawn transparent, and a picture
        // with an alpha channel in its centre block.
        QTest::newRow("opaque picture") << false << false;
        QTest::newRow("opaque picture, transparent") << false << true;
        QTest::newRow("picture with alpha") << true << false;
    }

    void stretchTypeKeepsEdgesAndCorners()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, transparent);

        // A 60 x 20 source: 20-pixel side columns, 5-pixel top and bottom rows, each
        // block in its own colour; the centre is half transparent when it has alpha.
        const int columns[] = {0, 20, 40, 60};
        // Row bounds 0, 5, 15 and 20 with column bounds 0, 20, 40 and 60 make a 3 x 3 grid of
        // blocks.
        const int rows[] = {0, 5, 15, 20};
        const QColor colours[3][3] = {{Qt::red, Qt::green, Qt::blue},
                                      {Qt::yellow, alpha ? QColor(0, 255, 255, 128) : QColor(Qt::cyan), Qt::magenta},
                                      {Qt::darkRed, Qt::darkGreen, Qt::darkBlue}};
        // ARGB32 is used only in the alpha row, since RGB32 would drop the centre's alpha of 128.
        QImage source(60, 20, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int y = rows[r]; y < rows[r + 1]; ++y)
                    for (int x = columns[c]; x < columns[c + 1]; ++x)
                        source.setPixelColor(x, y, colours[r][c]);

        ImageButton button;
        // At 100 x 40 the corners stay 20 x 5. The top and bottom edges span x 20 to 79, the side
        // columns span y 5 to 34, the right column starts at x 80, and the bottom row starts at y
        // 35.
        button.resize(100, 40);
        button.setButtonType(ImageButtonType::Stretched);
        // The test expects transparent mode to treat the bottom-left block's colour as
        // see-through, so that block renders with alpha 0.
        button.setTransparent(transparent);
        button.setPicture(QPixmap::fromImage(source));
        const QImage image = rendered(button);

        // Sample points in each destination block; x 81 is just inside the right column.
        const int xs[] = {5, 60, 81};
        // The sample rows are y 2 in the top band (0 to 4), y 20 in the middle (5 to 34) and y 37
        // in the bottom (35 to 39).
        const int ys[] = {2, 20, 37};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // In the alpha row the centre must keep its alpha of 128, within the tolerance of
                // near().
                QColor expected = colours[r][c];
                if (transparent && r == 2 && c == 0)
                    expected = Qt::transparent; // the bottom-left colour is the see-through one
                const QColor got = image.pixelColor(xs[c], ys[r]);
                QVERIFY2(near(got, expected), qPrintable(QStringLiteral("block %1,%2: %3, expected %4")
                                                             .arg(r)
                                                             .arg(c)
                                                             .arg(describe(got), describe(expected))));
            }
        }
        // Corners are copied, not stretched: the top-left block ends at x 20, the top edge starts there.
        QVERIFY(near(image.pixelColor(19, 2), Qt::red));
        // Pixels 19 and 20 sit on either side of the corner boundary, so a scaled corner would
        // have smeared red past x 19.
        QVERIFY(near(image.pixelColor(20, 2), Qt::green));
    }

    void colourModeFollowsTheState_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QColor>("expected");

        // The test never sets a disabled colour, so the grey expected in the disabled row comes
        // from the button's own disabled look.
        QTest::newRow("up") << "none" << kUp;
        QTest::newRow("hovered") << "hover" << kOver;
        QTest::newRow("pressed") << "press" << kDown;
        QTest::newRow("disabled") << "disable" << QColor(217, 215, 214);
    }

    void colourModeFollowsTheState()
    {
        QFETCH(QString, action);
        QFETCH(QColor, expected);

        ImageButton* button = makeButton();
        button->setMode(PictureMode::Color);
        // Only background colours are set for each state, and the centre pixel reads the
        // background.
        button->buttonUp()->setBgColor(kUp);
        button->buttonOver()->setBgColor(kOver);
        button->buttonDown()->setBgColor(kDown);
        if (action == QLatin1String("hover"))
            enter(*button);
        else if (action == QLatin1String("press"))
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        else if (action == QLatin1String("disable"))
            button->setButtonEnabled(false);
        QCOMPARE(shownColour(*button), expected);
    }

    void equalColoursFillTheWholeRectangle()
    {
        ImageButton button;
        button.resize(40, 20);
        button.setMode(PictureMode::Color);
        // Border and background share one colour, so a 3-pixel border must leave no seam: every
        // pixel of the square must equal kUp.
        button.buttonUp()->setBorderColor(kUp);
        button.buttonUp()->setBgColor(kUp);
        button.setBorderWidth(3);

        // An empty corner set gives a plain rectangle.
        button.setRoundCorners({});
        const QImage square = rendered(button);
        for (int y = 0; y < square.height(); ++y)
            for (int x = 0; x < square.width(); ++x)
                QVERIFY2(square.pixelColor(x, y) == kUp, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));

        // Rounded: the straight edges reach the border, the corners are cut, and no
        // outline widens the shape beyond the fill.
        button.setRoundRadius(4);
        button.setRoundCorners(RoundCorner::TopLeft | RoundCorner::TopRight | RoundCorner::BottomLeft |
                               RoundCorner::BottomRight);
        const QImage rounded = rendered(button);
        // The midpoints of all four edges are filled to the very edge, while the corner pixels at
        // radius 4 are empty.
        QCOMPARE(rounded.pixelColor(20, 0), kUp);
        QCOMPARE(rounded.pixelColor(0, 10), kUp);
        QCOMPARE(rounded.pixelColor(39, 10), kUp);
        QCOMPARE(rounded.pixelColor(20, 19), kUp);
        QCOMPARE(rounded.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(rounded.pixelColor(39, 19).alpha(), 0);
    }

    void onlyTheChosenCornerIsRounded_data()
    {
        QTest::addColumn<QColor>("border");
        // The pixel rows and columns the outline (or, without one, the fill) runs along.
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("bottom");

        // The fill-only row looks for the edge on the outer pixels. With a white outline, the test
        // expects it one pixel in at the left and top, and on the last pixel at the right and
        // bottom.
        QTest::newRow("fill only") << kUp << 0 << 0 << 39 << 19;
        QTest::newRow("with outline") << QColor(Qt::white) << 1 << 1 << 39 << 19;
    }

    void onlyTheChosenCornerIsRounded()
    {
        QFETCH(QColor, border);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, right);
        QFETCH(int, bottom);

        ImageButton button;
        button.resize(40, 20);
        button.setMode(PictureMode::Color);
        button.buttonUp()->setBorderColor(border);
        button.buttonUp()->setBgColor(kUp);
        // A radius of 6 is applied to the top-right corner only.
        button.setRoundRadius(6);
        button.setRoundCorners(RoundCorner::TopRight);
        const QImage image = rendered(button);

        // The edge colour runs straight along every side.
        QVERIFY(near(image.pixelColor(20, top), border));
        QVERIFY(near(image.pixelColor(left, 10), border));
        QVERIFY(near(image.pixelColor(right, 10), border));
        QVERIFY(near(image.pixelColor(20, bottom), border));
        // Three corners stay square up to their 1-pixel arc, which only softens the corner pixel itself.
        for (const QPoint corner : {QPoint(left, top), QPoint(left, bottom), QPoint(right, bottom)}) {
            // The steps point from each square corner into the button, so the two neighbours
            // checked lie along its two edges.
            const int inward = corner.x() == left ? 1 : -1;
            const int upward = corner.y() == top ? 1 : -1;
            QVERIFY(near(image.pixelColor(corner + QPoint(inward, 0)), border));
            QVERIFY(near(image.pixelColor(corner + QPoint(0, upward)), border));
            const QColor got = image.pixelColor(corner);
            // Alpha above 60 allows antialiasing to soften the corner pixel, but not to cut it
            // away.
            QVERIFY2(got.alpha() > 60, qPrintable(describe(got)));
        }
        // The rounded corner leaves its tip empty, on the fill and on the outline.
        QCOMPARE(image.pixelColor(right, top).alpha(), 0);
        QCOMPARE(image.pixelColor(right - 1, top).alpha(), 0);
        QCOMPARE(image.pixelColor(right, top + 1).alpha(), 0);
        QVERIFY(near(image.pixelColor(right - 8, top), border));
        QVERIFY(near(image.pixelColor(right, top + 8), border));
        // Inside, the fill.
        QCOMPARE(image.pixelColor(20, 10), kUp);
    }

    void captionPlacement_data()
    {
        QTest::addColumn<int>("textYPos");
        QTest::addColumn<Qt::Alignment>("alignment");
        QTest::addColumn<int>("textXPos");

        // -1 means unset: textYPos -1 centres the line vertically, and textXPos -1 becomes an
        // offset of 0 through qMax below.
        QTest::newRow("centred") << -1 << Qt::Alignment(Qt::AlignHCenter) << -1;
        QTest::newRow("top at 3") << 3 << Qt::Alignment(Qt::AlignHCenter) << -1;
        QTest::newRow("left") << -1 << Qt::Alignment(Qt::AlignLeft) << -1;
        QTest::newRow("left from 12") << -1 << Qt::Alignment(Qt::AlignLeft) << 12;
        QTest::newRow("right") << 5 << Qt::Alignment(Qt::AlignRight) << -1;
    }

    void captionPlacement()
    {
        QFETCH(int, textYPos);
        QFETCH(Qt::Alignment, alignment);
        QFETCH(int, textXPos);

        ImageButton button;
        button.resize(105, 40);
        button.setCaption(QStringLiteral("Send"));
        // Black on a transparent background makes the glyph pixels opaque enough for inkBox.
        button.setFontColor(DrawState::Normal, Qt::black);
        // The ink of the caption with its line box at the top left, for reference.
        button.setAlignment(Qt::AlignLeft);
        button.setTextYPos(0);
        const QRect reference = inkBox(rendered(button));
        QVERIFY(!reference.isEmpty());

        button.setAlignment(alignment);
        button.setTextYPos(textYPos);
        button.setTextXPos(textXPos);
        const QRect ink = inkBox(rendered(button));

        const QFontMetrics metrics(button.fontUp());
        // A centred line on the 40-pixel button starts at (40 - h) / 2. For example, a metrics
        // height of 17 gives 11, and the ink top must then be reference.top + 11, within 1.
        const int lineTop = textYPos < 0 ? (button.height() - metrics.height()) / 2 : textYPos;
        QVERIFY2(qAbs(ink.top() - (reference.top() + lineTop)) <= 1,
                 qPrintable(QStringLiteral("ink top %1, line top %2").arg(ink.top()).arg(lineTop)));

        const int left = qMax(textXPos, 0);
        if (alignment & Qt::AlignLeft)
            QCOMPARE(ink.left(), reference.left() + left);
        else if (alignment & Qt::AlignRight)
            QVERIFY(ink.right() <= button.width() - 1 && ink.right() >= button.width() - 4);
        else
            QVERIFY(qAbs(ink.center().x() - (left + button.width()) / 2) <= 2);
    }
};

// QTEST_MAIN supplies main(). The .moc include after it is needed because the Q_OBJECT test class
// is declared in this .cpp file.
QTEST_MAIN(TestImageButton)
#include "tst_imageButton.moc"
