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

enum class DrawState { Disabled, Pressed, Hovered, Normal };
enum class PictureMode { Image, Color };
enum class ImageButtonType { Plain, Stretched };
enum class RoundCorner { TopLeft = 0x1, TopRight = 0x2, BottomLeft = 0x4, BottomRight = 0x8 };
Q_DECLARE_FLAGS(Corners, RoundCorner)
Q_DECLARE_OPERATORS_FOR_FLAGS(Corners)

// How a control is docked in its parent; only autoSize looks at it (a control
// stretched along an edge keeps that extent).
enum class TextAlign { NoAlign, Top, Bottom, Left, Right, Client };

// A modal result given to the containing dialog on a click; 0 is none, the
// other values are QDialog's result codes (QDialog::Accepted, ...).
using ModalResult = int;
constexpr ModalResult kNoModalResult = 0;

// A colour written as one number, low byte red, then green, then blue (the way
// form layouts store colours), as an opaque QColor.
QColor colorFromRgbValue(quint32 value);

// The outline and fill colours of one button state in colour mode.
class ButtonColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor NOTIFY changed)
public:
    explicit ButtonColors(QObject* parent = nullptr);

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& value);
    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& value);
    // Copies both colours and notifies once.
    void assign(const ButtonColors& source);

Q_SIGNALS:
    void changed();

private:
    QColor m_borderColor;
    QColor m_bgColor;
};

// The image control the button builds on: shows picture(), optionally centred,
// stretched or shrunk proportionally, and sizes itself to it with autoSize.
class PictureBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(bool center READ center WRITE setCenter)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool proportional READ proportional WRITE setProportional)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(bool incrementalDisplay READ incrementalDisplay WRITE setIncrementalDisplay)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& value);
    bool center() const { return m_center; }
    void setCenter(bool value);
    bool stretch() const { return m_stretch; }
    void setStretch(bool value);
    bool proportional() const { return m_proportional; }
    void setProportional(bool value);
    // Pictures without an alpha channel take the colour of their bottom-left
    // pixel as transparent; pictures with alpha always blend with it.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool value);
    // Pictures are decoded whole before they are shown; kept for form layouts.
    bool incrementalDisplay() const { return m_incrementalDisplay; }
    void setIncrementalDisplay(bool value) { m_incrementalDisplay = value; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    TextAlign align() const { return m_align; }
    void setAlign(TextAlign value);

    // Where picture() is drawn inside the client area.
    QRect pictureRect() const;

    // Runs when the left button is released over the control after being pressed on it.
    virtual void click();

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);

protected:
    // After picture() changed: size to it and repaint.
    virtual void pictureChanged();
    void applyAutoSize();
    // The picture as drawn: with transparent(), an opaque picture loses the colour
    // of its bottom-left pixel.
    QPixmap transparentApplied(const QPixmap& picture) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool m_release = false;
    QPixmap m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_incrementalDisplay = false;
    bool m_transparent = false;
    bool m_drawing = false;
    bool m_proportional = false;
    bool m_autoSize = false;
    TextAlign m_align = TextAlign::NoAlign;

private:
    bool m_clicked = false; // left button went down on the control
};

// The image button. Hints are tooltips (setToolTip); a window that wants the
// hand cursor sets it with setCursor.
class ImageButton : public PictureBox {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(bool buttonEnabled READ isButtonEnabled WRITE setButtonEnabled)
    Q_PROPERTY(QPixmap pictureDisable READ pictureDisable WRITE setPictureDisable)
    Q_PROPERTY(QPixmap pictureDown READ pictureDown WRITE setPictureDown)
    Q_PROPERTY(QPixmap pictureOver READ pictureOver WRITE setPictureOver)
    Q_PROPERTY(QFont fontDisable READ fontDisable WRITE setFontDisable)
    Q_PROPERTY(QFont fontDown READ fontDown WRITE setFontDown)
    Q_PROPERTY(QFont fontOver READ fontOver WRITE setFontOver)
    Q_PROPERTY(QFont fontUp READ fontUp WRITE setFontUp)
    Q_PROPERTY(int roundRadius READ roundRadius WRITE setRoundRadius)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int textYPos READ textYPos WRITE setTextYPos)
    Q_PROPERTY(int textXPos READ textXPos WRITE setTextXPos)
    Q_PROPERTY(int modalResult READ modalResult WRITE setModalResult)
    Q_PROPERTY(int groupIndex READ groupIndex WRITE setGroupIndex)
    Q_PROPERTY(bool down READ isDown WRITE setDown)
    Q_PROPERTY(bool allowAllUp READ allowAllUp WRITE setAllowAllUp)
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ~ImageButton() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& value);
    // Horizontal placement of the caption: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment value);
    int textXPos() const { return m_textXPos; }
    void setTextXPos(int value);
    int textYPos() const { return m_textYPos; }
    void setTextYPos(int value);

    bool isButtonEnabled() const { return m_enabled; }
    void setButtonEnabled(bool value);

    const QPixmap& pictureDisable() const { return m_pictureDisable; }
    void setPictureDisable(const QPixmap& value);
    const QPixmap& pictureDown() const { return m_pictureDown; }
    void setPictureDown(const QPixmap& value);
    const QPixmap& pictureOver() const { return m_pictureOver; }
    void setPictureOver(const QPixmap& value);

    const QFont& fontDisable() const { return m_fontDisable; }
    void setFontDisable(const QFont& value);
    const QFont& fontDown() const { return m_fontDown; }
    void setFontDown(const QFont& value);
    const QFont& fontOver() const { return m_fontOver; }
    void setFontOver(const QFont& value);
    const QFont& fontUp() const { return m_fontUp; }
    void setFontUp(const QFont& value);
    // A font carries no colour here; the caption of each state is drawn in this
    // colour, or in the palette's text colour while it is invalid (the default).
    QColor fontColor(DrawState state) const;
    void setFontColor(DrawState state, const QColor& value);

    PictureMode mode() const { return m_mode; }
    void setMode(PictureMode value);
    ButtonColors* buttonUp() const { return m_buttonUp; }
    void setButtonUp(const ButtonColors& value) { m_buttonUp->assign(value); }
    ButtonColors* buttonOver() const { return m_buttonOver; }
    void setButtonOver(const ButtonColors& value) { m_buttonOver->assign(value); }
    ButtonColors* buttonDown() const { return m_buttonDown; }
    void setButtonDown(const ButtonColors& value) { m_buttonDown->assign(value); }
    ButtonColors* buttonDisable() const { return m_buttonDisable; }
    void setButtonDisable(const ButtonColors& value) { m_buttonDisable->assign(value); }
    int roundRadius() const { return m_roundRadius; }
    void setRoundRadius(int value);
    // Takes effect at the next paint.
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value) { m_borderWidth = value; }
    Corners roundCorners() const { return m_roundCorners; }
    void setRoundCorners(Corners value);
    ImageButtonType buttonType() const { return m_buttonType; }
    void setButtonType(ImageButtonType value);

    ModalResult modalResult() const { return m_modalResult; }
    void setModalResult(ModalResult value) { m_modalResult = value; }
    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int value);
    bool isDown() const { return m_down; }
    void setDown(bool value);
    bool allowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool value);

    DrawState drawType() const { return m_drawType; }

    // Gives the containing dialog ModalResult; outside a group also raises clicked.
    void click() override;
    // Behaves as if the mouse had left the button.
    void mouseLeave();
    // Drops the button's own pictures. QPixmap is shared implicitly, so a picture
    // set afterwards is the caller's, never a deep copy, just as before.
    void releasePicture();
    // For form builders: call once every property is set.
    void loaded();

    // The shape of a colour-mode button: four 90-degree elliptic arcs of twice the
    // corner's radius (1 pixel for a square corner), joined and closed.
    static QPainterPath createRoundRectPath(const QRectF& rect, int radiusTopLeft, int radiusTopRight,
                                            int radiusBottomLeft, int radiusBottomRight);
    // Fills (and, when the colours differ, outlines) a rectangle with the given corner radii, anti-aliased.
    static void drawRoundRect(QPainter& painter, const QRect& rect, int radiusTopLeft, int radiusTopRight,
                              int radiusBottomLeft, int radiusBottomRight, const QColor& borderColor,
                              const QColor& fillColor, int borderWidth);

protected:
    void pictureChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    void drawColorButton(QPainter& painter);
    // Nine-slice drawing of a picture with alpha over the client area.
    void drawStretchedAlpha(QPainter& painter, const QPixmap& picture);

private:
    void upPictureChanged();
    void applyEnabledState();
    void paint(QPainter& painter);
    void leftButtonDown();
    void leftButtonUp();
    void mouseEnter();
    void notifyGroup();
    // A sibling of the same group went down or changed allowAllUp.
    void groupChanged(int groupIndex, const ImageButton& sender);
    bool hasUpLook() const { return !m_picture.isNull() || m_mode == PictureMode::Color; }
    const QPixmap& stateGraphic() const;

    Qt::Alignment m_alignment = Qt::AlignHCenter;
    DrawState m_drawType = DrawState::Normal;
    bool m_enabled = true;
    QPixmap m_drawPicture;
    QPixmap m_pictureDisable;
    QPixmap m_pictureDown;
    QPixmap m_pictureOver;
    QFont m_fontDisable;
    QFont m_fontDown;
    QFont m_fontOver;
    QFont m_fontUp;
    QColor m_fontColors[4];
    PictureMode m_mode = PictureMode::Image;
    ButtonColors* m_buttonUp;
    ButtonColors* m_buttonOver;
    ButtonColors* m_buttonDown;
    ButtonColors* m_buttonDisable;
    int m_roundRadius = 10;
    int m_borderWidth = 1;
    Corners m_roundCorners =
        RoundCorner::TopLeft | RoundCorner::TopRight | RoundCorner::BottomLeft | RoundCorner::BottomRight;
    int m_textYPos = -1;
    int m_textXPos = -1;
    ImageButtonType m_buttonType = ImageButtonType::Plain;
    ModalResult m_modalResult = kNoModalResult;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    QString m_caption;
};

} // namespace korvane
