#include "widgets/ConnectLine.h"

#include <QPainter>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kMargin = 6; // the find box's own
constexpr int kIconSize = 16;
constexpr int kSpacing = 6;

} // namespace

ConnectLine::ConnectLine(QWidget* parent) : QAbstractButton(parent)
{
    // The keyboard stays in the find box, where Enter and Down reach the line.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ConnectLine::setServer(const QString& server)
{
    m_server = server;
    setText(tr("Connect to %1").arg(server));
    setToolTip(text());
}

void ConnectLine::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize ConnectLine::sizeHint() const
{
    return {2 * kMargin + kIconSize + kSpacing + fontMetrics().horizontalAdvance(text()), minimumSizeHint().height()};
}

QSize ConnectLine::minimumSizeHint() const
{
    return {2 * kMargin + kIconSize, std::max(kIconSize, fontMetrics().height()) + 8};
}

void ConnectLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    if (m_chosen) {
        painter.fillRect(rect(), colours.color(QPalette::Highlight));
    } else if (underMouse()) {
        QColor hover = colours.color(QPalette::Highlight);
        hover.setAlphaF(0.5);
        painter.fillRect(rect(), hover);
    }
    const QRect iconRect(kMargin, (height() - kIconSize) / 2, kIconSize, kIconSize);
    icon().paint(&painter, iconRect);
    const QRect textRect = rect().adjusted(iconRect.right() + 1 + kSpacing, 0, -kMargin, 0);
    painter.setPen(colours.color(m_chosen ? QPalette::HighlightedText : QPalette::Text));
    // What would not fit is taken from the middle of the server, so that the
    // line still says what it does, and the user and port stay readable.
    QString shown = text();
    if (fontMetrics().horizontalAdvance(shown) > textRect.width()) {
        const QString words = tr("Connect to %1");
        const int room = textRect.width() - fontMetrics().horizontalAdvance(words.arg(QString()));
        shown = words.arg(fontMetrics().elidedText(m_server, Qt::ElideMiddle, std::max(room, 0)));
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, textRect.width());
    }
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void ConnectLine::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void ConnectLine::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace korvane
