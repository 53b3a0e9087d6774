/*
 * Provides a picture control and a button built on it. ButtonColors holds a border and background
 * colour pair and emits changed whenever either is set. PictureBox keeps a fixed size and places
 * its picture centred, stretched or scaled in proportion, optionally keying out the background
 * colour of opaque pictures; it turns a left press followed by a release inside it into a click.
 * ImageButton adds four draw states, each with its own picture, font, text colour and colour pair.
 * It paints either pictures (whole, or nine-sliced to its size) or a rounded colour rectangle,
 * then the caption. Buttons under the same parent that share a positive group index latch: one
 * going down raises the others through notifyGroup and groupChanged.
 */
#include "widgets/ImageButton.h"
#include "widgets/FontScale.h"

#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Packed with red in the low byte, as colorFromRgbValue reads it.
constexpr quint32 kButtonColor = 13793124;   // red 100, green 119, blue 210
constexpr quint32 kDisabledColor = 14079961; // red 217, green 215, blue 214

QFont defaultCaptionFont()
{
    // The application's font: fontconfig finds a Hangul face for Korean captions.
    QFont font;
    // Each call builds a new font at 9 points, scaled up when the system font is larger.
    font.setPointSizeF(followSystemFont(9));
    return font;
}

int stateIndex(DrawState state)
{
    // m_fontColors is indexed by the enum's underlying value.
    return static_cast<int>(state);
}

// Makes every pixel of the bottom-left pixel's colour transparent, the way
// opaque pictures have always marked their background.
QImage keyedOut(const QImage& source)
{
    // Converting first gives 32-bit QRgb pixels that scanLine can be read as; a null result, such
    // as from an empty source, is returned before pixel(0, height - 1) could run.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // Alpha is forced opaque on both sides, so a pixel matches the key whatever its alpha:
    // 0x80ffffff and 0xffffffff compare equal.
    const QRgb key = image.pixel(0, image.height() - 1) | 0xff000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xff000000u) == key)
                line[x] = 0;
        }
    }
    return image;
}

// Nine-slice composition: 20-pixel side columns and 5-pixel top and bottom rows
// keep their size, the rest stretches. The middle blocks are `middleWidth` wide;
// when that runs past the right column, the right blocks drawn afterwards cover it.
QImage composeNineSlice(const QImage& source, const QSize& size, int middleWidth, QImage::Format format)
{
    QImage out(size, format);
    // Areas that no block covers stay transparent.
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Blocks replace what is below them, alpha included, as a plain copy does.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const int sw = source.width();
    const int sh = source.height();
    const int w = size.width();
    const int h = size.height();
    const auto block = [&](const QRect& target, const QRect& from) {
        // Blocks with no extent are skipped: a source narrower than 40 pixels gives a middle
        // source rectangle of zero or negative width, so no middle blocks are drawn.
        if (target.isValid() && from.isValid())
            p.drawImage(target, source, from);
    };
    // Example: a 60x20 source drawn at 100x25 with middleWidth 80 stretches source x 20 to 39 over
    // x 20 to 99. The right column, drawn afterwards, then covers x 80 to 99.
    block({0, 0, 20, 5}, {0, 0, 20, 5});
    block({20, 0, middleWidth, 5}, {20, 0, sw - 40, 5});
    block({w - 20, 0, 20, 5}, {sw - 20, 0, 20, 5});
    block({0, 5, 20, h - 10}, {0, 5, 20, sh - 10});
    block({20, 5, middleWidth, h - 10}, {20, 5, sw - 40, sh - 10});
    block({w - 20, 5, 20, h - 10}, {sw - 20, 5, 20, sh - 10});
    block({0, h - 5, 20, 5}, {0, sh - 5, 20, 5});
    block({20, h - 5, middleWidth, 5}, {20, sh - 5, sw - 40, 5});
    block({w - 20, h - 5, 20, 5}, {sw - 20, sh - 5, 20, 5});
    return out;
}

QColor opaque(const QColor& colour)
{
    // Drops the alpha, keeping only the three colour channels.
    return QColor(colour.red(), colour.green(), colour.blue());
}

} // namespace

QColor colorFromRgbValue(quint32 value)
{
    // Reads red from the low byte, green from the next and blue from the third; the top byte is
    // ignored. For example, 0x0000ff gives red 255.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// ---------------------------------------------------------------------------
// ButtonColors

ButtonColors::ButtonColors(QObject* parent)
    : QObject(parent), m_borderColor(colorFromRgbValue(kButtonColor)), m_bgColor(colorFromRgbValue(kButtonColor))
{
}

void ButtonColors::setBorderColor(const QColor& value)
{
    // Each setter and assign emits changed even when the value is the same; ImageButton connects
    // that to a repaint.
    m_borderColor = value;
    Q_EMIT changed();
}

void ButtonColors::setBgColor(const QColor& value)
{
    m_bgColor = value;
    Q_EMIT changed();
}

void ButtonColors::assign(const ButtonColors& source)
{
    m_borderColor = source.m_borderColor;
    m_bgColor = source.m_bgColor;
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // The size is a property of the control, as on a form; layouts keep it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starting size; ImageButton later keeps this width and sets its own height.
    resize(105, 105);
}

void PictureBox::setPicture(const QPixmap& value)
{
    m_picture = value;
    pictureChanged();
}

void PictureBox::setCenter(bool value)
{
    if (m_center != value) {
        m_center = value;
        update();
    }
}

void PictureBox::setStretch(bool value)
{
    if (m_stretch != value) {
        m_stretch = value;
        update();
    }
}

void PictureBox::setProportional(bool value)
{
    if (m_proportional != value) {
        m_proportional = value;
        update();
    }
}

void PictureBox::setTransparent(bool value)
{
    if (m_transparent != value) {
        m_transparent = value;
        update();
    }
}

void PictureBox::setAutoSize(bool value)
{
    m_autoSize = value;
    applyAutoSize();
}

void PictureBox::setAlign(TextAlign value)
{
    m_align = value;
    applyAutoSize();
}

void PictureBox::pictureChanged()
{
    applyAutoSize();
    update();
}

void PictureBox::applyAutoSize()
{
    // Auto size does nothing without a picture, so clearing the picture leaves the last size.
    if (!m_autoSize || m_picture.isNull())
        return;
    // Uses the device-independent size: a 64x64 pixmap with pixel ratio 2 counts as 32x32.
    const QSize picture = m_picture.deviceIndependentSize().toSize();
    // A control stretched along an edge keeps the extent the edge gives it.
    const bool keepWidth = m_align == TextAlign::Top || m_align == TextAlign::Bottom || m_align == TextAlign::Client;
    const bool keepHeight = m_align == TextAlign::Left || m_align == TextAlign::Right || m_align == TextAlign::Client;
    // Example: with align Top and a 40x20 picture, the width stays as it is and the height becomes
    // 20.
    const QSize wanted(keepWidth ? width() : picture.width(), keepHeight ? height() : picture.height());
    if (wanted != size()) {
        resize(wanted);
        // Tells layouts to read sizeHint again, which returns this new size.
        updateGeometry();
    }
}

QSize PictureBox::sizeHint() const
{
    // The hint is the current size, so layouts with the fixed policy keep whatever resize set.
    return size();
}

QRect PictureBox::pictureRect() const
{
    const QSize picture = m_picture.deviceIndependentSize().toSize();
    int w = picture.width();
    int h = picture.height();
    const int cw = width();
    const int ch = height();
    // Stretch always resizes; proportional alone only shrinks a picture that is larger than the
    // control.
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        // Example: a 200x100 picture in a 105x105 control has aspect 2, so w = 105 and h =
        // lround(52.5) = 53. In a 105x40 control h would be 53, more than 40, so h = 40 and w =
        // 80.
        if (m_proportional && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            if (w > h) {
                w = cw;
                h = static_cast<int>(std::lround(cw / aspect));
                if (h > ch) {
                    h = ch;
                    w = static_cast<int>(std::lround(ch * aspect));
                }
            } else {
                h = ch;
                w = static_cast<int>(std::lround(ch * aspect));
                if (w > cw) {
                    w = cw;
                    h = static_cast<int>(std::lround(cw / aspect));
                }
            }
        } else {
            // Stretch without proportional, or a picture with no extent, fills the whole control.
            w = cw;
            h = ch;
        }
    }
    QRect result(0, 0, w, h);
    if (m_center)
        result.translate((cw - w) / 2, (ch - h) / 2);
    return result;
}

QPixmap PictureBox::transparentApplied(const QPixmap& picture) const
{
    // Pictures that already carry alpha are drawn as they are; only opaque ones are keyed.
    if (!m_transparent || picture.isNull() || picture.hasAlphaChannel())
        return picture;
    QPixmap keyed = QPixmap::fromImage(keyedOut(picture.toImage()));
    // Keeps the ratio so the keyed copy draws at the same logical size.
    keyed.setDevicePixelRatio(picture.devicePixelRatio());
    return keyed;
}

void PictureBox::click()
{
    Q_EMIT clicked();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), transparentApplied(m_picture));
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // Remembers a left press made on this control, so only a release that follows such a press
    // counts as a click.
    if (event->button() == Qt::LeftButton)
        m_clicked = true;
    // Reported for every mouse button, not only the left one.
    Q_EMIT mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = event->button() == Qt::LeftButton && m_clicked;
    if (event->button() == Qt::LeftButton)
        m_clicked = false;
    const QPoint pos = event->position().toPoint();
    // A click handler may close the window and take the control with it.
    const QPointer<PictureBox> self(this);
    // Releasing outside the control cancels the click, but mouseUp is still emitted.
    if (clicked && rect().contains(pos))
        click();
    if (!self)
        return;
    Q_EMIT mouseUp(event->button(), event->modifiers(), pos);
}

// ---------------------------------------------------------------------------
// ImageButton

ImageButton::ImageButton(QWidget* parent)
    : PictureBox(parent), m_fontDisable(defaultCaptionFont()), m_fontDown(defaultCaptionFont()),
      m_fontOver(defaultCaptionFont()), m_fontUp(defaultCaptionFont()), m_buttonUp(new ButtonColors(this)),
      m_buttonOver(new ButtonColors(this)), m_buttonDown(new ButtonColors(this)),
      m_buttonDisable(new ButtonColors(this))
{
    // Only the disabled colours differ; the other three pairs keep the constructor's default.
    m_buttonDisable->setBorderColor(colorFromRgbValue(kDisabledColor));
    m_buttonDisable->setBgColor(colorFromRgbValue(kDisabledColor));
    // Any colour change repaints; qOverload picks the parameterless update slot.
    for (ButtonColors* colours : {m_buttonUp, m_buttonOver, m_buttonDown, m_buttonDisable})
        connect(colours, &ButtonColors::changed, this, qOverload<>(&QWidget::update));
    // Keeps the inherited width of 105 and makes the button 25 pixels tall.
    resize(width(), 25);
}

ImageButton::~ImageButton() = default;

void ImageButton::setCaption(const QString& value)
{
    if (m_caption != value) {
        m_caption = value;
        update();
    }
}

void ImageButton::setAlignment(Qt::Alignment value)
{
    m_alignment = value;
    update();
}

void ImageButton::setTextXPos(int value)
{
    m_textXPos = value;
    update();
}

void ImageButton::setTextYPos(int value)
{
    m_textYPos = value;
    update();
}

void ImageButton::setButtonEnabled(bool value)
{
    const bool wasEnabled = isEnabled();
    setEnabled(value);
    // changeEvent only runs when the state really changes; the draw state follows every call.
    if (isEnabled() == wasEnabled)
        applyEnabledState();
}

void ImageButton::changeEvent(QEvent* event)
{
    // Also when a parent is disabled: the button then looks and acts disabled too.
    if (event->type() == QEvent::EnabledChange)
        applyEnabledState();
    PictureBox::changeEvent(event);
}

void ImageButton::applyEnabledState()
{
    // m_enabled mirrors isEnabled; painting and the mouse handlers test it.
    m_enabled = isEnabled();
    if (m_enabled) {
        // Leaves the disabled look only when hasUpLook holds; otherwise m_drawType stays as it
        // was.
        if (hasUpLook()) {
            // A latched group button comes back pressed rather than normal.
            m_drawType = m_groupIndex > 0 && m_down ? DrawState::Pressed : DrawState::Normal;
            update();
        }
    } else {
        m_drawType = DrawState::Disabled;
        update();
    }
}

void ImageButton::setPictureDisable(const QPixmap& value)
{
    m_pictureDisable = value;
    // The disabled picture is shown only while disabled, so other states need no repaint.
    if (!m_enabled)
        update();
}

void ImageButton::setPictureDown(const QPixmap& value)
{
    // No repaint here or in setPictureOver; the new picture shows at the next change of state.
    m_pictureDown = value;
}

void ImageButton::setPictureOver(const QPixmap& value)
{
    m_pictureOver = value;
}

void ImageButton::setFontDisable(const QFont& value)
{
    m_fontDisable = value;
    update();
}

void ImageButton::setFontDown(const QFont& value)
{
    m_fontDown = value;
    update();
}

void ImageButton::setFontOver(const QFont& value)
{
    m_fontOver = value;
    update();
}

void ImageButton::setFontUp(const QFont& value)
{
    m_fontUp = value;
    update();
}

QColor ImageButton::fontColor(DrawState state) const
{
    // An invalid colour here makes paint fall back to the palette's window text colour.
    return m_fontColors[stateIndex(state)];
}

void ImageButton::setFontColor(DrawState state, const QColor& value)
{
    m_fontColors[stateIndex(state)] = value;
    update();
}

void ImageButton::setMode(PictureMode value)
{
    m_mode = value;
    update();
}

void ImageButton::setRoundRadius(int value)
{
    m_roundRadius = value;
    update();
}

void ImageButton::setRoundCorners(Corners value)
{
    m_roundCorners = value;
    update();
}

void ImageButton::setButtonType(ImageButtonType value)
{
    m_buttonType = value;
    update();
}

void ImageButton::setGroupIndex(int value)
{
    if (m_groupIndex == value)
        return;
    m_groupIndex = value;
    // Leaving every group (index 0) releases a latched button and its pressed look.
    if (value == 0 && m_down) {
        m_down = false;
        if (m_drawType == DrawState::Pressed) {
            m_drawType = DrawState::Normal;
            update();
        }
    }
    // Siblings in the new group take over this button's allowAllUp in groupChanged.
    notifyGroup();
}

void ImageButton::setAllowAllUp(bool value)
{
    if (m_allowAllUp == value)
        return;
    m_allowAllUp = value;
    notifyGroup();
}

void ImageButton::setDown(bool value)
{
    // Only group buttons latch.
    if (m_groupIndex == 0)
        value = false;
    // A latched group button is raised only by another one going down, unless all may be up.
    if (value == m_down || (m_down && !m_allowAllUp))
        return;
    m_down = value;
    // The pressed look needs a down picture or colour mode; otherwise only m_down changes.
    if (value && (!m_pictureDown.isNull() || m_mode == PictureMode::Color)) {
        m_drawType = DrawState::Pressed;
        update();
    } else if (!value && hasUpLook()) {
        m_drawType = DrawState::Normal;
        update();
    }
    // Only going down notifies the group, whose other down members then raise themselves.
    if (value)
        notifyGroup();
}

void ImageButton::notifyGroup()
{
    if (m_groupIndex == 0 || !parentWidget())
        return;
    // A group is made only of direct children of one parent; the list includes this button, which
    // groupChanged skips.
    const QList<ImageButton*> siblings = parentWidget()->findChildren<ImageButton*>(Qt::FindDirectChildrenOnly);
    for (ImageButton* sibling : siblings)
        sibling->groupChanged(m_groupIndex, *this);
}

void ImageButton::groupChanged(int groupIndex, const ImageButton& sender)
{
    // A negative group index ignores notifications, as does a different group.
    if (m_groupIndex < 0 || m_groupIndex != groupIndex || &sender == this)
        return;
    if (sender.m_down && m_down) {
        m_down = false;
        m_drawType = DrawState::Normal;
        update();
    }
    // Copied on every notification, even when nothing is raised, so the whole group shares the
    // sender's setting.
    m_allowAllUp = sender.m_allowAllUp;
}

void ImageButton::click()
{
    // With kNoModalResult, or on a dialog that is not modal, the result is only stored and the
    // dialog stays open.
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        // Only a dialog that runs modally ends on a result, as before; others just keep it.
        if (m_modalResult != kNoModalResult && dialog->isModal())
            dialog->done(m_modalResult);
        else
            dialog->setResult(m_modalResult);
    }
    // Group buttons emit clicked on the press in leftButtonDown instead.
    if (m_groupIndex == 0)
        Q_EMIT clicked();
}

void ImageButton::mouseLeave()
{
    if (m_enabled && m_drawType != DrawState::Normal) {
        m_drawType = m_groupIndex > 0 && m_down ? DrawState::Pressed : DrawState::Normal;
        // repaint draws at once instead of scheduling an update.
        repaint();
    }
}

void ImageButton::mouseEnter()
{
    // Without a hover look nothing changes, so hovering costs no repaint.
    if (m_enabled && m_drawType != DrawState::Hovered && m_groupIndex <= 0 &&
        (!m_pictureOver.isNull() || m_mode == PictureMode::Color)) {
        m_drawType = DrawState::Hovered;
        repaint();
    }
}

void ImageButton::releasePicture()
{
    // m_drawPicture is left as it is, so painting keeps showing the last picture drawn.
    m_release = true;
    m_pictureDisable = QPixmap();
    m_pictureDown = QPixmap();
    m_pictureOver = QPixmap();
    m_picture = QPixmap();
}

void ImageButton::loaded()
{
    if (!m_picture.isNull())
        update();
}

void ImageButton::pictureChanged()
{
    PictureBox::pictureChanged();
    // Keeps the cached m_drawPicture in step with the new up picture.
    upPictureChanged();
}

void ImageButton::upPictureChanged()
{
    m_drawPicture = m_picture;
    update();
}

void ImageButton::mousePressEvent(QMouseEvent* event)
{
    // A mouseDown handler may delete the button; the guard stops leftButtonDown running on it.
    const QPointer<ImageButton> self(this);
    PictureBox::mousePressEvent(event);
    if (self && event->button() == Qt::LeftButton)
        leftButtonDown();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointer<ImageButton> self(this);
    PictureBox::mouseReleaseEvent(event);
    if (self && event->button() == Qt::LeftButton)
        leftButtonUp();
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    PictureBox::enterEvent(event);
    mouseEnter();
}

void ImageButton::leaveEvent(QEvent* event)
{
    PictureBox::leaveEvent(event);
    mouseLeave();
}

void ImageButton::leftButtonDown()
{
    // A press is ignored while disabled, and on a button already pressed unless all may be up,
    // such as a latched group button.
    if (!m_enabled || (!m_allowAllUp && m_drawType == DrawState::Pressed))
        return;
    if (m_groupIndex == 0) {
        m_drawType = DrawState::Pressed;
        m_down = true;
    } else {
        // A group button reports the press that puts it down, not the one that raises it.
        if (!m_down) {
            const QPointer<ImageButton> self(this);
            Q_EMIT clicked();
            if (!self)
                return;
        }
        // Toggles: pressing a down group button raises it, but only when allowAllUp let the press
        // through.
        setDown(!m_down);
        if (hasUpLook() && m_allowAllUp && !m_down)
            m_drawType = DrawState::Normal;
    }
    update();
}

void ImageButton::leftButtonUp()
{
    // Back to the normal look after a click, even with the mouse still over the button.
    if (m_enabled && m_drawType != DrawState::Disabled && m_groupIndex == 0) {
        m_drawType = DrawState::Normal;
        m_down = false;
        update();
    }
}

const QPixmap& ImageButton::stateGraphic() const
{
    const QPixmap* graphic = nullptr;
    switch (m_drawType) {
    case DrawState::Disabled:
        graphic = &m_pictureDisable;
        break;
    case DrawState::Pressed:
        graphic = m_pictureDown.isNull() ? &m_picture : &m_pictureDown;
        break;
    case DrawState::Hovered:
        graphic = &m_pictureOver;
        break;
    case DrawState::Normal:
        graphic = &m_picture;
        break;
    }
    // A state without its own picture falls back to the last picture drawn.
    return graphic->isNull() ? m_drawPicture : *graphic;
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter);
}

void ImageButton::paint(QPainter& painter)
{
    QFont font;
    DrawState fontState = m_drawType;
    // m_drawPicture is replaced only when the state has a picture, so a state without one keeps
    // the previous look.
    switch (m_drawType) {
    case DrawState::Disabled:
        // Without a disabled picture the button keeps the look it had.
        if (!m_pictureDisable.isNull())
            m_drawPicture = m_pictureDisable;
        font = m_fontDisable;
        break;
    case DrawState::Pressed:
        // Pressed falls back to the up picture; if both are null, m_drawPicture becomes null and
        // nothing is drawn.
        m_drawPicture = m_pictureDown.isNull() ? m_picture : m_pictureDown;
        font = m_fontDown;
        break;
    case DrawState::Hovered:
        if (!m_pictureOver.isNull())
            m_drawPicture = m_pictureOver;
        font = m_fontOver;
        break;
    case DrawState::Normal:
        if (!m_picture.isNull())
            m_drawPicture = m_picture;
        font = m_fontUp;
        break;
    }

    if (m_mode == PictureMode::Image) {
        if (!m_drawPicture.isNull()) {
            // Plain buttons draw the whole picture placed by pictureRect; other types nine-slice
            // it to the button's size.
            if (m_buttonType == ImageButtonType::Plain) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawPixmap(pictureRect(), transparentApplied(m_drawPicture));
            } else if (m_drawPicture.hasAlphaChannel()) {
                drawStretchedAlpha(painter, stateGraphic());
            } else {
                // Opaque pictures are composed as RGB32 with middle blocks width - 20 wide. They
                // are keyed after composing, so the key is the composed image's bottom-left pixel.
                QImage composed = composeNineSlice(m_drawPicture.toImage().convertToFormat(QImage::Format_RGB32),
                                                   size(), width() - 20, QImage::Format_RGB32);
                if (m_transparent)
                    composed = keyedOut(composed);
                painter.drawImage(0, 0, composed);
            }
        }
    } else {
        drawColorButton(painter);
        // In colour mode a latched, enabled button uses the down font and text colour even when
        // hovered.
        if (m_down && m_enabled) {
            font = m_fontDown;
            fontState = DrawState::Pressed;
        }
    }

    if (m_caption.isEmpty())
        return;
    painter.setFont(font);
    QColor textColour = m_fontColors[stateIndex(fontState)];
    if (!textColour.isValid())
        textColour = palette().color(m_enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(textColour);
    QRect box = rect();
    // Only the horizontal part of the alignment is used; m_textYPos decides the vertical. For
    // example, -1 centres the text and 4 puts its top at y 4.
    Qt::Alignment flags = m_alignment & Qt::AlignHorizontal_Mask;
    if (!flags)
        flags = Qt::AlignHCenter;
    if (m_textYPos < 0) {
        flags |= Qt::AlignVCenter;
    } else {
        box.setTop(m_textYPos);
        flags |= Qt::AlignTop;
    }
    // A non-negative x moves the left edge of the text box; the horizontal alignment still applies
    // inside what remains.
    if (m_textXPos >= 0)
        box.setLeft(m_textXPos);
    painter.drawText(box, static_cast<int>(flags) | Qt::TextSingleLine, m_caption);
}

void ImageButton::drawStretchedAlpha(QPainter& painter, const QPixmap& picture)
{
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The middle blocks run 5 pixels further than for opaque pictures; the right column covers them.
    const QImage composed = composeNineSlice(source, size(), width() - 15, QImage::Format_ARGB32_Premultiplied);
    painter.drawImage(0, 0, composed);
}

void ImageButton::drawColorButton(QPainter& painter)
{
    const ButtonColors* colours = m_buttonUp;
    switch (m_drawType) {
    case DrawState::Disabled:
        colours = m_buttonDisable;
        break;
    case DrawState::Pressed:
        colours = m_buttonDown;
        break;
    case DrawState::Hovered:
        colours = m_buttonOver;
        break;
    case DrawState::Normal:
        colours = m_buttonUp;
        break;
    }
    // A latched group button keeps its down colours whatever the draw state, unless disabled.
    if (m_down && m_enabled)
        colours = m_buttonDown;
    // Corners not in m_roundCorners get radius 0: TopLeft only with radius 4 gives 4, 0, 0, 0.
    const auto radius = [this](RoundCorner corner) { return m_roundCorners.testFlag(corner) ? m_roundRadius : 0; };
    drawRoundRect(painter, QRect(0, 0, width(), height()), radius(RoundCorner::TopLeft), radius(RoundCorner::TopRight),
                  radius(RoundCorner::BottomLeft), radius(RoundCorner::BottomRight), colours->borderColor(),
                  colours->bgColor(), m_borderWidth);
}

QPainterPath ImageButton::createRoundRectPath(const QRectF& rect, int radiusTopLeft, int radiusTopRight,
                                              int radiusBottomLeft, int radiusBottomRight)
{
    // A square corner still gets a 1-pixel arc, so every corner joins the same way.
    const auto arcSize = [](int radius) { return radius > 0 ? 2.0 * radius : 1.0; };
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal dtl = arcSize(radiusTopLeft);
    const qreal dtr = arcSize(radiusTopRight);
    const qreal dbr = arcSize(radiusBottomRight);
    const qreal dbl = arcSize(radiusBottomLeft);
    // Clockwise around the rectangle; Qt counts angles counter-clockwise, so sweeps are negative.
    const QRectF topLeft(x, y, dtl, dtl);
    const QRectF topRight(x + w - dtr, y, dtr, dtr);
    const QRectF bottomRight(x + w - dbr, y + h - dbr, dbr, dbr);
    const QRectF bottomLeft(x, y + h - dbl, dbl, dbl);
    QPainterPath path;
    // arcMoveTo starts at the left middle of the top-left arc; each arcTo adds a straight line
    // from the previous point, forming the straight edges.
    path.arcMoveTo(topLeft, 180);
    path.arcTo(topLeft, 180, -90);
    path.arcTo(topRight, 90, -90);
    path.arcTo(bottomRight, 0, -90);
    path.arcTo(bottomLeft, 270, -90);
    path.closeSubpath();
    return path;
}

void ImageButton::drawRoundRect(QPainter& painter, const QRect& rect, int radiusTopLeft, int radiusTopRight,
                                int radiusBottomLeft, int radiusBottomRight, const QColor& borderColor,
                                const QColor& fillColor, int borderWidth)
{
    const QColor outline = opaque(borderColor);
    const QColor fill = opaque(fillColor);
    // With equal colours the shape is only filled, at full size, with no outline.
    const bool sameColours = outline == fill;
    QRectF box(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt's pixels span [i, i + 1]: that is the "half" pixel offset already. The other
    // offset puts pixel centres on whole coordinates, i.e. shifts by half a pixel, so a
    // 1-pixel outline lands exactly on one row of pixels.
    const bool halfOffset = sameColours || borderWidth > 1;
    if (!sameColours) {
        // The pen is centred on the path, so insetting by half its width keeps the outline inside
        // the rectangle. Width 1 or 3 insets 1 pixel, and width 4 insets 2.
        const int inset = std::max(borderWidth / 2, 1);
        box.adjust(inset, inset, -inset, -inset);
    }
    // Only an outline 1 pixel wide or less, in a colour other than the fill, is shifted.
    if (!halfOffset)
        painter.translate(0.5, 0.5);
    const bool rounded = radiusTopLeft > 0 || radiusTopRight > 0 || radiusBottomLeft > 0 || radiusBottomRight > 0;
    QPainterPath shape;
    if (rounded)
        shape = createRoundRectPath(box, radiusTopLeft, radiusTopRight, radiusBottomLeft, radiusBottomRight);
    else
        shape.addRect(box);
    painter.fillPath(shape, fill);
    if (!sameColours) {
        QPen pen(outline, borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(shape, pen);
    }
    // Undoes the antialiasing and the half-pixel shift for whatever paints next, such as the
    // caption.
    painter.restore();
}

} // namespace korvane
