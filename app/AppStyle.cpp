#include "app/AppStyle.h"

#include "resources/ButtonPictures.h"
#include "widgets/ImageButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <functional>
#include <optional>
#include <utility>

namespace korvane::appstyle {

namespace {

class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// Borders of check boxes, radio buttons and edit fields, and focus frames,
// stand out against the dark panels (contrast above 3:1); Fusion draws them
// from the window colour, nearly invisible there.
const QColor kControlBorder(143, 153, 174);
const QColor kFocusFrame(86, 156, 214);

// An icon looked up only when it is first drawn or measured. Finding an icon
// of the desktop's theme reads the theme's whole index, and the style's own
// pictures are files to decode; the first window shows none of those below,
// so it need not wait for them.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> find) : m_find(std::move(find)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIconEngine(m_find);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!m_icon)
            m_icon = m_find();
        return *m_icon;
    }

    std::function<QIcon()> m_find;
    std::optional<QIcon> m_icon;
};

// Set while a deferred icon is looked up: the style answers with the real one.
bool s_lookingUpIcon = false;

// Hints come up after 100 ms instead of the platform's usual delay; see above for the borders.
class KorvaneStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        // A line edit's clear button (hidden while it is empty) and the
        // arrow of a menu bar too narrow for its menus.
        const bool deferred = icon == SP_LineEditClearButton || icon == SP_ToolBarHorizontalExtensionButton ||
                              icon == SP_ToolBarVerticalExtensionButton;
        if (!deferred || s_lookingUpIcon)
            return QProxyStyle::standardIcon(icon, option, widget);
        // Which picture depends only on the direction of the text. The style
        // in use when it is drawn finds it (this one may have been replaced).
        QStyleOption direction;
        direction.direction = option ? option->direction : QGuiApplication::layoutDirection();
        return QIcon(new DeferredIconEngine([icon, direction] {
            const QScopedValueRollback<bool> lookingUp(s_lookingUpIcon, true);
            return QApplication::style()->standardIcon(icon, &direction);
        }));
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const bool enabled = option->state & State_Enabled;
        const QColor border = enabled ? kControlBorder : option->palette.color(QPalette::Disabled, QPalette::Text);
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
            const bool on = option->state & State_On;
            const QColor accent = enabled ? kFocusFrame : border;
            painter->setPen(QPen((option->state & State_HasFocus) ? kFocusFrame : border, 1.5));
            painter->setBrush(option->palette.color(QPalette::Base));
            if (element == PE_IndicatorRadioButton) {
                painter->drawEllipse(box);
                if (on) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(accent);
                    painter->drawEllipse(box.adjusted(3, 3, -3, -3));
                }
            } else {
                painter->drawRoundedRect(box, 2, 2);
                const QColor mark = enabled ? option->palette.color(QPalette::Text) : border;
                if (on) {
                    painter->setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    painter->drawPolyline(
                        QPolygonF({QPointF(box.left() + box.width() * 0.22, box.center().y()),
                                   QPointF(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.22),
                                   QPointF(box.right() - box.width() * 0.18, box.top() + box.height() * 0.25)}));
                } else if (option->state & State_NoChange) {
                    painter->setPen(QPen(mark, 2));
                    painter->drawLine(QPointF(box.left() + 3, box.center().y()),
                                      QPointF(box.right() - 3, box.center().y()));
                }
            }
            painter->restore();
            return;
        }
        case PE_FrameLineEdit: {
            painter->save();
            const bool focus = enabled && (option->state & State_HasFocus);
            painter->setPen(QPen(focus ? kFocusFrame : border, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            if (focus)
                painter->drawRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5));
            painter->restore();
            return;
        }
        case PE_Frame:
            if (widget && (widget->inherits("QPlainTextEdit") || widget->inherits("QTextEdit"))) {
                drawPrimitive(PE_FrameLineEdit, option, painter, widget);
                return;
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        case PE_FrameFocusRect: {
            painter->save();
            painter->setPen(QPen(kFocusFrame, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void applyApplicationStyle()
{
    // A dark Fusion look stands in for the visual style; the colour table goes on top.
    QApplication::setStyle(new KorvaneStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QPalette dark;
    dark.setColor(QPalette::Window, kWindow);
    dark.setColor(QPalette::WindowText, kText);
    dark.setColor(QPalette::Base, kListBase);
    dark.setColor(QPalette::AlternateBase, kPanel);
    dark.setColor(QPalette::Text, kText);
    dark.setColor(QPalette::Button, kPanel);
    dark.setColor(QPalette::ButtonText, kText);
    dark.setColor(QPalette::Highlight, kSelection);
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    dark.setColor(QPalette::ToolTipBase, QColor(255, 255, 205));
    dark.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    dark.setColor(QPalette::PlaceholderText, kCaption);
    // Links (the About box) in the accent blue, readable on the dark background.
    dark.setColor(QPalette::Link, QColor(86, 156, 214));
    dark.setColor(QPalette::LinkVisited, QColor(86, 156, 214));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 118, 135));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 118, 135));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 118, 135));
    QApplication::setPalette(dark);
    // Hints: yellow, shown for ten seconds.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(255, 255, 205));
    tips.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    QToolTip::setPalette(tips);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

ImageButton* makeHeaderButton(QWidget* parent, const QString& name, const QString& hint, const QString& picture)
{
    auto* button = new ImageButton(parent);
    button->setObjectName(name);
    button->setAutoSize(true);
    button->setPicture(buttonPicture(picture));
    const QPixmap disabled = disabledButtonPicture(picture);
    if (!disabled.isNull())
        button->setPictureDisable(disabled);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTipDuration(10000);
    return button;
}

void setRowHeight(QAbstractItemView* list, int height)
{
    list->setItemDelegate(new RowHeightDelegate(height, list));
}

void applyListColours(QAbstractItemView* list)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, kListBase);
    palette.setColor(QPalette::Window, kListBase);
    palette.setColor(QPalette::Text, kText);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kSelection);
        palette.setColor(group, QPalette::HighlightedText, kText);
    }
    list->setPalette(palette);
}

} // namespace korvane::appstyle
