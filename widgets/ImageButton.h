#pragma once

// The flat image button of every tool bar and of several dialogs. It draws a
// picture per state (image mode) or a rounded coloured rectangle whose colours
// follow the state (colour mode), optionally with a caption, and it can act as
// a radio-style group button among its sibling buttons.

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace korvane {

enum class DrawState { dtDisable, dtDown, dtOver, dtUp };
enum class PictureMode { bmImage, bmColor };
enum class ImageButtonType { imtNormal, imtStretch };
enum class RoundCorner { rcTopLeft = 0x1, rcTopRight = 0x2, rcBottomLeft = 0x4, rcBottomRight = 0x8 };
Q_DECLARE_FLAGS(TRoundCorners, RoundCorner)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRoundCorners)

// How a control is docked in its parent; only AutoSize looks at it (a control
// stretched along an edge keeps that extent).
enum class TextAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A modal result given to the containing dialog on a click; 0 is none, the
// other values are QDialog's result codes (QDialog::Accepted, ...).
using ModalResult = int;
constexpr ModalResult mrNone = 0;

// A colour written as one number, low byte red, then green, then blue (the way
// form layouts store colours), as an opaque QColor.
QColor ColorFromRGBValue(quint32 value);

// The outline and fill colours of one button state in colour mode.
class ButtonColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor NOTIFY OnChange)
    Q_PROPERTY(QColor BgColor READ BgColor WRITE SetBgColor NOTIFY OnChange)
public:
    explicit ButtonColors(QObject* parent = nullptr);

    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& value);
    QColor BgColor() const { return FBgColor; }
    void SetBgColor(const QColor& value);
    // Copies both colours and notifies once.
    void Assign(const ButtonColors& source);

Q_SIGNALS:
    void OnChange();

private:
    QColor FBorderColor;
    QColor FBgColor;
};

// The image control the button builds on: shows Picture, optionally centred,
// stretched or shrunk proportionally, and sizes itself to it with AutoSize.
class PictureBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool IncrementalDisplay READ IncrementalDisplay WRITE SetIncrementalDisplay)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QPixmap& Picture() const { return FPicture; }
    void SetPicture(const QPixmap& value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    // Pictures without an alpha channel take the colour of their bottom-left
    // pixel as transparent; pictures with alpha always blend with it.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // Pictures are decoded whole before they are shown; kept for form layouts.
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) { FIncrementalDisplay = value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TextAlign Align() const { return FAlign; }
    void SetAlign(TextAlign value);

    // Where Picture is drawn inside the client area.
    QRect PictureRect() const;

    // Runs when the left button is released over the control after being pressed on it.
    virtual void Click();

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);

protected:
    // After Picture changed: size to it and repaint.
    virtual void PictureChanged();
    void ApplyAutoSize();
    // The picture as drawn: with Transparent, an opaque picture loses the colour
    // of its bottom-left pixel.
    QPixmap TransparentApplied(const QPixmap& picture) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool FRelease = false;
    QPixmap FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FIncrementalDisplay = false;
    bool FTransparent = false;
    bool FDrawing = false;
    bool FProportional = false;
    bool FAutoSize = false;
    TextAlign FAlign = TextAlign::alNone;

private:
    bool FClicked = false; // left button went down on the control
};

// The image button. Hints are tooltips (setToolTip); a window that wants the
// hand cursor sets it with setCursor.
class ImageButton : public PictureBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QPixmap PictureDisable READ PictureDisable WRITE SetPictureDisable)
    Q_PROPERTY(QPixmap PictureDown READ PictureDown WRITE SetPictureDown)
    Q_PROPERTY(QPixmap PictureOver READ PictureOver WRITE SetPictureOver)
    Q_PROPERTY(QFont FontDisable READ FontDisable WRITE SetFontDisable)
    Q_PROPERTY(QFont FontDown READ FontDown WRITE SetFontDown)
    Q_PROPERTY(QFont FontOver READ FontOver WRITE SetFontOver)
    Q_PROPERTY(QFont FontUp READ FontUp WRITE SetFontUp)
    Q_PROPERTY(int RoundRadius READ RoundRadius WRITE SetRoundRadius)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(int TextYPos READ TextYPos WRITE SetTextYPos)
    Q_PROPERTY(int TextXPos READ TextXPos WRITE SetTextXPos)
    Q_PROPERTY(int ModalResult READ modalResult WRITE SetModalResult)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ~ImageButton() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    // Horizontal placement of the caption: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    int TextXPos() const { return FTextXPos; }
    void SetTextXPos(int value);
    int TextYPos() const { return FTextYPos; }
    void SetTextYPos(int value);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    const QPixmap& PictureDisable() const { return FPictureDisable; }
    void SetPictureDisable(const QPixmap& value);
    const QPixmap& PictureDown() const { return FPictureDown; }
    void SetPictureDown(const QPixmap& value);
    const QPixmap& PictureOver() const { return FPictureOver; }
    void SetPictureOver(const QPixmap& value);

    const QFont& FontDisable() const { return FFontDisable; }
    void SetFontDisable(const QFont& value);
    const QFont& FontDown() const { return FFontDown; }
    void SetFontDown(const QFont& value);
    const QFont& FontOver() const { return FFontOver; }
    void SetFontOver(const QFont& value);
    const QFont& FontUp() const { return FFontUp; }
    void SetFontUp(const QFont& value);
    // A font carries no colour here; the caption of each state is drawn in this
    // colour, or in the palette's text colour while it is invalid (the default).
    QColor FontColor(DrawState state) const;
    void SetFontColor(DrawState state, const QColor& value);

    PictureMode Mode() const { return FMode; }
    void SetMode(PictureMode value);
    ButtonColors* ButtonUp() const { return FButtonUp; }
    void SetButtonUp(const ButtonColors& value) { FButtonUp->Assign(value); }
    ButtonColors* ButtonOver() const { return FButtonOver; }
    void SetButtonOver(const ButtonColors& value) { FButtonOver->Assign(value); }
    ButtonColors* ButtonDown() const { return FButtonDown; }
    void SetButtonDown(const ButtonColors& value) { FButtonDown->Assign(value); }
    ButtonColors* ButtonDisable() const { return FButtonDisable; }
    void SetButtonDisable(const ButtonColors& value) { FButtonDisable->Assign(value); }
    int RoundRadius() const { return FRoundRadius; }
    void SetRoundRadius(int value);
    // Takes effect at the next paint.
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value) { FBorderWidth = value; }
    TRoundCorners RoundCorners() const { return FRoundCorners; }
    void SetRoundCorners(TRoundCorners value);
    ImageButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(ImageButtonType value);

    ModalResult modalResult() const { return FModalResult; }
    void SetModalResult(ModalResult value) { FModalResult = value; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);

    DrawState DrawType() const { return FDrawType; }

    // Gives the containing dialog ModalResult; outside a group also raises OnClick.
    void Click() override;
    // Behaves as if the mouse had left the button.
    void MouseLeave();
    // Drops the button's own pictures. QPixmap is shared implicitly, so a picture
    // set afterwards is the caller's, never a deep copy, just as before.
    void ReleasePicture();
    // For form builders: call once every property is set.
    void Loaded();

    // The shape of a colour-mode button: four 90-degree elliptic arcs of twice the
    // corner's radius (1 pixel for a square corner), joined and closed.
    static QPainterPath CreateRoundRectPath(const QRectF& rect, int radiusTopLeft, int radiusTopRight,
                                            int radiusBottomLeft, int radiusBottomRight);
    // Fills (and, when the colours differ, outlines) a rectangle with the given corner radii, anti-aliased.
    static void DrawRoundRect(QPainter& painter, const QRect& rect, int radiusTopLeft, int radiusTopRight,
                              int radiusBottomLeft, int radiusBottomRight, const QColor& borderColor,
                              const QColor& fillColor, int borderWidth);

protected:
    void PictureChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    void DrawColorButton(QPainter& painter);
    // Nine-slice drawing of a picture with alpha over the client area.
    void DrawStretchedAlpha(QPainter& painter, const QPixmap& picture);

private:
    void UpPictureChanged();
    void ApplyEnabledState();
    void Paint(QPainter& painter);
    void LeftButtonDown();
    void LeftButtonUp();
    void MouseEnter();
    void NotifyGroup();
    // A sibling of the same group went down or changed AllowAllUp.
    void GroupChanged(int groupIndex, const ImageButton& sender);
    bool HasUpLook() const { return !FPicture.isNull() || FMode == PictureMode::bmColor; }
    const QPixmap& StateGraphic() const;

    Qt::Alignment FAlignment = Qt::AlignHCenter;
    DrawState FDrawType = DrawState::dtUp;
    bool FEnabled = true;
    QPixmap FDrawPicture;
    QPixmap FPictureDisable;
    QPixmap FPictureDown;
    QPixmap FPictureOver;
    QFont FFontDisable;
    QFont FFontDown;
    QFont FFontOver;
    QFont FFontUp;
    QColor FFontColors[4];
    PictureMode FMode = PictureMode::bmImage;
    ButtonColors* FButtonUp;
    ButtonColors* FButtonOver;
    ButtonColors* FButtonDown;
    ButtonColors* FButtonDisable;
    int FRoundRadius = 10;
    int FBorderWidth = 1;
    TRoundCorners FRoundCorners =
        RoundCorner::rcTopLeft | RoundCorner::rcTopRight | RoundCorner::rcBottomLeft | RoundCorner::rcBottomRight;
    int FTextYPos = -1;
    int FTextXPos = -1;
    ImageButtonType FButtonType = ImageButtonType::imtNormal;
    ModalResult FModalResult = mrNone;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    QString FCaption;
};

} // namespace korvane
