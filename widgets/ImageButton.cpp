#include "widgets/ImageButton.h"

#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr quint32 kButtonColor = 13793124;   // red 100, green 119, blue 210
constexpr quint32 kDisabledColor = 14079961; // red 217, green 215, blue 214

QFont defaultCaptionFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("맑은 고딕"), QStringLiteral("Malgun Gothic")});
    font.setPointSize(9);
    return font;
}

int stateIndex(DrawState state)
{
    return static_cast<int>(state);
}

// Makes every pixel of the bottom-left pixel's colour transparent, the way
// opaque pictures have always marked their background.
QImage keyedOut(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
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
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Blocks replace what is below them, alpha included, as a plain copy does.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const int sw = source.width();
    const int sh = source.height();
    const int w = size.width();
    const int h = size.height();
    const auto block = [&](const QRect& target, const QRect& from) {
        if (target.isValid() && from.isValid())
            p.drawImage(target, source, from);
    };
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
    return QColor(colour.red(), colour.green(), colour.blue());
}

} // namespace

QColor ColorFromRGBValue(quint32 value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// ---------------------------------------------------------------------------
// ButtonColors

ButtonColors::ButtonColors(QObject* parent)
    : QObject(parent), FBorderColor(ColorFromRGBValue(kButtonColor)), FBgColor(ColorFromRGBValue(kButtonColor))
{
}

void ButtonColors::SetBorderColor(const QColor& value)
{
    FBorderColor = value;
    Q_EMIT OnChange();
}

void ButtonColors::SetBgColor(const QColor& value)
{
    FBgColor = value;
    Q_EMIT OnChange();
}

void ButtonColors::Assign(const ButtonColors& source)
{
    FBorderColor = source.FBorderColor;
    FBgColor = source.FBgColor;
    Q_EMIT OnChange();
}

// ---------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // The size is a property of the control, as on a form; layouts keep it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(105, 105);
}

void PictureBox::SetPicture(const QPixmap& value)
{
    FPicture = value;
    PictureChanged();
}

void PictureBox::SetCenter(bool value)
{
    if (FCenter != value) {
        FCenter = value;
        update();
    }
}

void PictureBox::SetStretch(bool value)
{
    if (FStretch != value) {
        FStretch = value;
        update();
    }
}

void PictureBox::SetProportional(bool value)
{
    if (FProportional != value) {
        FProportional = value;
        update();
    }
}

void PictureBox::SetTransparent(bool value)
{
    if (FTransparent != value) {
        FTransparent = value;
        update();
    }
}

void PictureBox::SetAutoSize(bool value)
{
    FAutoSize = value;
    ApplyAutoSize();
}

void PictureBox::SetAlign(TextAlign value)
{
    FAlign = value;
    ApplyAutoSize();
}

void PictureBox::PictureChanged()
{
    ApplyAutoSize();
    update();
}

void PictureBox::ApplyAutoSize()
{
    if (!FAutoSize || FPicture.isNull())
        return;
    const QSize picture = FPicture.deviceIndependentSize().toSize();
    // A control stretched along an edge keeps the extent the edge gives it.
    const bool keepWidth = FAlign == TextAlign::alTop || FAlign == TextAlign::alBottom || FAlign == TextAlign::alClient;
    const bool keepHeight = FAlign == TextAlign::alLeft || FAlign == TextAlign::alRight || FAlign == TextAlign::alClient;
    const QSize wanted(keepWidth ? width() : picture.width(), keepHeight ? height() : picture.height());
    if (wanted != size()) {
        resize(wanted);
        updateGeometry();
    }
}

QSize PictureBox::sizeHint() const
{
    return size();
}

QRect PictureBox::PictureRect() const
{
    const QSize picture = FPicture.deviceIndependentSize().toSize();
    int w = picture.width();
    int h = picture.height();
    const int cw = width();
    const int ch = height();
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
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
            w = cw;
            h = ch;
        }
    }
    QRect result(0, 0, w, h);
    if (FCenter)
        result.translate((cw - w) / 2, (ch - h) / 2);
    return result;
}

QPixmap PictureBox::TransparentApplied(const QPixmap& picture) const
{
    if (!FTransparent || picture.isNull() || picture.hasAlphaChannel())
        return picture;
    QPixmap keyed = QPixmap::fromImage(keyedOut(picture.toImage()));
    keyed.setDevicePixelRatio(picture.devicePixelRatio());
    return keyed;
}

void PictureBox::Click()
{
    Q_EMIT OnClick();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(PictureRect(), TransparentApplied(FPicture));
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FClicked = true;
    Q_EMIT OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = event->button() == Qt::LeftButton && FClicked;
    if (event->button() == Qt::LeftButton)
        FClicked = false;
    const QPoint pos = event->position().toPoint();
    // A click handler may close the window and take the control with it.
    const QPointer<PictureBox> self(this);
    if (clicked && rect().contains(pos))
        Click();
    if (!self)
        return;
    Q_EMIT OnMouseUp(event->button(), event->modifiers(), pos);
}

// ---------------------------------------------------------------------------
// ImageButton

ImageButton::ImageButton(QWidget* parent)
    : PictureBox(parent), FFontDisable(defaultCaptionFont()), FFontDown(defaultCaptionFont()),
      FFontOver(defaultCaptionFont()), FFontUp(defaultCaptionFont()), FButtonUp(new ButtonColors(this)),
      FButtonOver(new ButtonColors(this)), FButtonDown(new ButtonColors(this)),
      FButtonDisable(new ButtonColors(this))
{
    FButtonDisable->SetBorderColor(ColorFromRGBValue(kDisabledColor));
    FButtonDisable->SetBgColor(ColorFromRGBValue(kDisabledColor));
    for (ButtonColors* colours : {FButtonUp, FButtonOver, FButtonDown, FButtonDisable})
        connect(colours, &ButtonColors::OnChange, this, qOverload<>(&QWidget::update));
    resize(width(), 25);
}

ImageButton::~ImageButton() = default;

void ImageButton::SetCaption(const QString& value)
{
    if (FCaption != value) {
        FCaption = value;
        update();
    }
}

void ImageButton::SetAlignment(Qt::Alignment value)
{
    FAlignment = value;
    update();
}

void ImageButton::SetTextXPos(int value)
{
    FTextXPos = value;
    update();
}

void ImageButton::SetTextYPos(int value)
{
    FTextYPos = value;
    update();
}

void ImageButton::SetEnabled(bool value)
{
    const bool wasEnabled = isEnabled();
    setEnabled(value);
    // changeEvent only runs when the state really changes; the draw state follows every call.
    if (isEnabled() == wasEnabled)
        ApplyEnabledState();
}

void ImageButton::changeEvent(QEvent* event)
{
    // Also when a parent is disabled: the button then looks and acts disabled too.
    if (event->type() == QEvent::EnabledChange)
        ApplyEnabledState();
    PictureBox::changeEvent(event);
}

void ImageButton::ApplyEnabledState()
{
    FEnabled = isEnabled();
    if (FEnabled) {
        if (HasUpLook()) {
            FDrawType = FGroupIndex > 0 && FDown ? DrawState::dtDown : DrawState::dtUp;
            update();
        }
    } else {
        FDrawType = DrawState::dtDisable;
        update();
    }
}

void ImageButton::SetPictureDisable(const QPixmap& value)
{
    FPictureDisable = value;
    if (!FEnabled)
        update();
}

void ImageButton::SetPictureDown(const QPixmap& value)
{
    FPictureDown = value;
}

void ImageButton::SetPictureOver(const QPixmap& value)
{
    FPictureOver = value;
}

void ImageButton::SetFontDisable(const QFont& value)
{
    FFontDisable = value;
    update();
}

void ImageButton::SetFontDown(const QFont& value)
{
    FFontDown = value;
    update();
}

void ImageButton::SetFontOver(const QFont& value)
{
    FFontOver = value;
    update();
}

void ImageButton::SetFontUp(const QFont& value)
{
    FFontUp = value;
    update();
}

QColor ImageButton::FontColor(DrawState state) const
{
    return FFontColors[stateIndex(state)];
}

void ImageButton::SetFontColor(DrawState state, const QColor& value)
{
    FFontColors[stateIndex(state)] = value;
    update();
}

void ImageButton::SetMode(PictureMode value)
{
    FMode = value;
    update();
}

void ImageButton::SetRoundRadius(int value)
{
    FRoundRadius = value;
    update();
}

void ImageButton::SetRoundCorners(TRoundCorners value)
{
    FRoundCorners = value;
    update();
}

void ImageButton::SetButtonType(ImageButtonType value)
{
    FButtonType = value;
    update();
}

void ImageButton::SetGroupIndex(int value)
{
    if (FGroupIndex == value)
        return;
    FGroupIndex = value;
    if (value == 0 && FDown) {
        FDown = false;
        if (FDrawType == DrawState::dtDown) {
            FDrawType = DrawState::dtUp;
            update();
        }
    }
    NotifyGroup();
}

void ImageButton::SetAllowAllUp(bool value)
{
    if (FAllowAllUp == value)
        return;
    FAllowAllUp = value;
    NotifyGroup();
}

void ImageButton::SetDown(bool value)
{
    // Only group buttons latch.
    if (FGroupIndex == 0)
        value = false;
    // A latched group button is raised only by another one going down, unless all may be up.
    if (value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = value;
    if (value && (!FPictureDown.isNull() || FMode == PictureMode::bmColor)) {
        FDrawType = DrawState::dtDown;
        update();
    } else if (!value && HasUpLook()) {
        FDrawType = DrawState::dtUp;
        update();
    }
    if (value)
        NotifyGroup();
}

void ImageButton::NotifyGroup()
{
    if (FGroupIndex == 0 || !parentWidget())
        return;
    const QList<ImageButton*> siblings = parentWidget()->findChildren<ImageButton*>(Qt::FindDirectChildrenOnly);
    for (ImageButton* sibling : siblings)
        sibling->GroupChanged(FGroupIndex, *this);
}

void ImageButton::GroupChanged(int groupIndex, const ImageButton& sender)
{
    if (FGroupIndex < 0 || FGroupIndex != groupIndex || &sender == this)
        return;
    if (sender.FDown && FDown) {
        FDown = false;
        FDrawType = DrawState::dtUp;
        update();
    }
    FAllowAllUp = sender.FAllowAllUp;
}

void ImageButton::Click()
{
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        // Only a dialog that runs modally ends on a result, as before; others just keep it.
        if (FModalResult != mrNone && dialog->isModal())
            dialog->done(FModalResult);
        else
            dialog->setResult(FModalResult);
    }
    if (FGroupIndex == 0)
        Q_EMIT OnClick();
}

void ImageButton::MouseLeave()
{
    if (FEnabled && FDrawType != DrawState::dtUp) {
        FDrawType = FGroupIndex > 0 && FDown ? DrawState::dtDown : DrawState::dtUp;
        repaint();
    }
}

void ImageButton::MouseEnter()
{
    // Without a hover look nothing changes, so hovering costs no repaint.
    if (FEnabled && FDrawType != DrawState::dtOver && FGroupIndex <= 0 &&
        (!FPictureOver.isNull() || FMode == PictureMode::bmColor)) {
        FDrawType = DrawState::dtOver;
        repaint();
    }
}

void ImageButton::ReleasePicture()
{
    FRelease = true;
    FPictureDisable = QPixmap();
    FPictureDown = QPixmap();
    FPictureOver = QPixmap();
    FPicture = QPixmap();
}

void ImageButton::Loaded()
{
    if (!FPicture.isNull())
        update();
}

void ImageButton::PictureChanged()
{
    PictureBox::PictureChanged();
    UpPictureChanged();
}

void ImageButton::UpPictureChanged()
{
    FDrawPicture = FPicture;
    update();
}

void ImageButton::mousePressEvent(QMouseEvent* event)
{
    const QPointer<ImageButton> self(this);
    PictureBox::mousePressEvent(event);
    if (self && event->button() == Qt::LeftButton)
        LeftButtonDown();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointer<ImageButton> self(this);
    PictureBox::mouseReleaseEvent(event);
    if (self && event->button() == Qt::LeftButton)
        LeftButtonUp();
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    PictureBox::enterEvent(event);
    MouseEnter();
}

void ImageButton::leaveEvent(QEvent* event)
{
    PictureBox::leaveEvent(event);
    MouseLeave();
}

void ImageButton::LeftButtonDown()
{
    if (!FEnabled || (!FAllowAllUp && FDrawType == DrawState::dtDown))
        return;
    if (FGroupIndex == 0) {
        FDrawType = DrawState::dtDown;
        FDown = true;
    } else {
        // A group button reports the press that puts it down, not the one that raises it.
        if (!FDown) {
            const QPointer<ImageButton> self(this);
            Q_EMIT OnClick();
            if (!self)
                return;
        }
        SetDown(!FDown);
        if (HasUpLook() && FAllowAllUp && !FDown)
            FDrawType = DrawState::dtUp;
    }
    update();
}

void ImageButton::LeftButtonUp()
{
    // Back to the normal look after a click, even with the mouse still over the button.
    if (FEnabled && FDrawType != DrawState::dtDisable && FGroupIndex == 0) {
        FDrawType = DrawState::dtUp;
        FDown = false;
        update();
    }
}

const QPixmap& ImageButton::StateGraphic() const
{
    const QPixmap* graphic = nullptr;
    switch (FDrawType) {
    case DrawState::dtDisable:
        graphic = &FPictureDisable;
        break;
    case DrawState::dtDown:
        graphic = FPictureDown.isNull() ? &FPicture : &FPictureDown;
        break;
    case DrawState::dtOver:
        graphic = &FPictureOver;
        break;
    case DrawState::dtUp:
        graphic = &FPicture;
        break;
    }
    return graphic->isNull() ? FDrawPicture : *graphic;
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    try {
        Paint(painter);
    } catch (...) {
        // A picture that cannot be drawn must not take the window down; the button just stays blank.
    }
}

void ImageButton::Paint(QPainter& painter)
{
    QFont font;
    DrawState fontState = FDrawType;
    switch (FDrawType) {
    case DrawState::dtDisable:
        // Without a disabled picture the button keeps the look it had.
        if (!FPictureDisable.isNull())
            FDrawPicture = FPictureDisable;
        font = FFontDisable;
        break;
    case DrawState::dtDown:
        FDrawPicture = FPictureDown.isNull() ? FPicture : FPictureDown;
        font = FFontDown;
        break;
    case DrawState::dtOver:
        if (!FPictureOver.isNull())
            FDrawPicture = FPictureOver;
        font = FFontOver;
        break;
    case DrawState::dtUp:
        if (!FPicture.isNull())
            FDrawPicture = FPicture;
        font = FFontUp;
        break;
    }

    if (FMode == PictureMode::bmImage) {
        if (!FDrawPicture.isNull()) {
            if (FButtonType == ImageButtonType::imtNormal) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawPixmap(PictureRect(), TransparentApplied(FDrawPicture));
            } else if (FDrawPicture.hasAlphaChannel()) {
                DrawStretchedAlpha(painter, StateGraphic());
            } else {
                QImage composed = composeNineSlice(FDrawPicture.toImage().convertToFormat(QImage::Format_RGB32), size(),
                                                   width() - 20, QImage::Format_RGB32);
                if (FTransparent)
                    composed = keyedOut(composed);
                painter.drawImage(0, 0, composed);
            }
        }
    } else {
        DrawColorButton(painter);
        if (FDown && FEnabled) {
            font = FFontDown;
            fontState = DrawState::dtDown;
        }
    }

    if (FCaption.isEmpty())
        return;
    painter.setFont(font);
    QColor textColour = FFontColors[stateIndex(fontState)];
    if (!textColour.isValid())
        textColour = palette().color(FEnabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(textColour);
    QRect box = rect();
    Qt::Alignment flags = FAlignment & Qt::AlignHorizontal_Mask;
    if (!flags)
        flags = Qt::AlignHCenter;
    if (FTextYPos < 0) {
        flags |= Qt::AlignVCenter;
    } else {
        box.setTop(FTextYPos);
        flags |= Qt::AlignTop;
    }
    if (FTextXPos >= 0)
        box.setLeft(FTextXPos);
    painter.drawText(box, static_cast<int>(flags) | Qt::TextSingleLine, FCaption);
}

void ImageButton::DrawStretchedAlpha(QPainter& painter, const QPixmap& picture)
{
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The middle blocks run 5 pixels further than for opaque pictures; the right column covers them.
    const QImage composed = composeNineSlice(source, size(), width() - 15, QImage::Format_ARGB32_Premultiplied);
    painter.drawImage(0, 0, composed);
}

void ImageButton::DrawColorButton(QPainter& painter)
{
    const ButtonColors* colours = FButtonUp;
    switch (FDrawType) {
    case DrawState::dtDisable:
        colours = FButtonDisable;
        break;
    case DrawState::dtDown:
        colours = FButtonDown;
        break;
    case DrawState::dtOver:
        colours = FButtonOver;
        break;
    case DrawState::dtUp:
        colours = FButtonUp;
        break;
    }
    if (FDown && FEnabled)
        colours = FButtonDown;
    const auto radius = [this](RoundCorner corner) { return FRoundCorners.testFlag(corner) ? FRoundRadius : 0; };
    DrawRoundRect(painter, QRect(0, 0, width(), height()), radius(RoundCorner::rcTopLeft),
                  radius(RoundCorner::rcTopRight), radius(RoundCorner::rcBottomLeft),
                  radius(RoundCorner::rcBottomRight), colours->BorderColor(), colours->BgColor(), FBorderWidth);
}

QPainterPath ImageButton::CreateRoundRectPath(const QRectF& rect, int radiusTopLeft, int radiusTopRight,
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
    path.arcMoveTo(topLeft, 180);
    path.arcTo(topLeft, 180, -90);
    path.arcTo(topRight, 90, -90);
    path.arcTo(bottomRight, 0, -90);
    path.arcTo(bottomLeft, 270, -90);
    path.closeSubpath();
    return path;
}

void ImageButton::DrawRoundRect(QPainter& painter, const QRect& rect, int radiusTopLeft, int radiusTopRight,
                              int radiusBottomLeft, int radiusBottomRight, const QColor& borderColor,
                              const QColor& fillColor, int borderWidth)
{
    const QColor outline = opaque(borderColor);
    const QColor fill = opaque(fillColor);
    const bool sameColours = outline == fill;
    QRectF box(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt's pixels span [i, i + 1]: that is the "half" pixel offset already. The other
    // offset puts pixel centres on whole coordinates, i.e. shifts by half a pixel, so a
    // 1-pixel outline lands exactly on one row of pixels.
    const bool halfOffset = sameColours || borderWidth > 1;
    if (!sameColours) {
        const int inset = std::max(borderWidth / 2, 1);
        box.adjust(inset, inset, -inset, -inset);
    }
    if (!halfOffset)
        painter.translate(0.5, 0.5);
    const bool rounded = radiusTopLeft > 0 || radiusTopRight > 0 || radiusBottomLeft > 0 || radiusBottomRight > 0;
    QPainterPath shape;
    if (rounded)
        shape = CreateRoundRectPath(box, radiusTopLeft, radiusTopRight, radiusBottomLeft, radiusBottomRight);
    else
        shape.addRect(box);
    painter.fillPath(shape, fill);
    if (!sameColours) {
        QPen pen(outline, borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(shape, pen);
    }
    painter.restore();
}

} // namespace korvane
