/*
 * Turns a line edit into the find box. Every change to the shown text goes through reportText,
 * whether the user typed it or an input method is still composing it. reportText emits
 * findTextChanged only when the text plus the preedit differs from what it last reported. Arrow
 * keys, Enter and Esc are caught before the line edit sees them and become signals. The trailing
 * connect action is enabled only while looksLikeAddress accepts the text.
 */
#include "widgets/FindBox.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace korvane {

namespace {

// A small arrow into a doorway: connect.
QIcon connectIcon(const QColor& color)
{
    QIcon icon;
    // Drawn on a 16-unit grid scaled to each pixmap, so the 32-pixel copy is the same picture at
    // twice the resolution.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawLine(QPointF(2.5, 8), QPointF(10, 8));
        painter.drawPolyline(QPolygonF({QPointF(7, 5), QPointF(10, 8), QPointF(7, 11)}));
        painter.drawPolyline(QPolygonF({QPointF(9, 2.5), QPointF(13.5, 2.5), QPointF(13.5, 13.5), QPointF(9, 13.5)}));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

FindBox::FindBox(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(tr("Find (Ctrl+F)"));
    setClearButtonEnabled(true);
    m_connectAction = new QAction(connectIcon(palette().color(QPalette::Text)), tr("Connect"), this);
    m_connectAction->setObjectName(QStringLiteral("connectAction"));
    m_connectAction->setToolTip(tr("Connect to this address (Ctrl+Enter)"));
    m_connectAction->setEnabled(false);
    addAction(m_connectAction, QLineEdit::TrailingPosition);
    connect(m_connectAction, &QAction::triggered, this, [this] {
        if (looksLikeAddress(text()))
            Q_EMIT quickConnectRequested(text().trimmed());
    });
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_connectAction->setEnabled(looksLikeAddress(text()));
        // While inputMethodEvent runs the base handler, m_preedit is not yet updated, so the
        // report waits until that handler has stored it.
        if (!m_composing)
            reportText();
    });
}

QString FindBox::findText() const
{
    if (m_preedit.isEmpty())
        return text();
    QString shown = text();
    // The preedit goes in at the cursor, clamped to the text: text "ab", cursor 1 and preedit "x"
    // give "axb".
    shown.insert(qBound(0, cursorPosition(), static_cast<int>(shown.size())), m_preedit);
    return shown;
}

bool FindBox::looksLikeAddress(const QString& text)
{
    static const QRegularExpression withScheme(QStringLiteral("^[a-z][a-z0-9+.-]*://\\S+$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userAtHost(QStringLiteral("^[^\\s@/]+@[^\\s@/:]+(:\\d+)?$"));
    const QString trimmed = text.trimmed();
    return withScheme.match(trimmed).hasMatch() || userAtHost.match(trimmed).hasMatch();
}

void FindBox::reportText()
{
    const QString shown = findText();
    if (shown == m_reported)
        return;
    m_reported = shown;
    Q_EMIT findTextChanged(shown);
}

void FindBox::keyPressEvent(QKeyEvent* event)
{
    // Dropping the keypad flag makes keypad Enter and keypad arrows count as unmodified keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (modifiers == Qt::NoModifier) {
            Q_EMIT stepRequested(event->key() == Qt::Key_Down ? 1 : -1);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::ControlModifier) {
            // Unlike the connect action, Ctrl+Enter needs only non-empty text, and the key is
            // swallowed even when the text is empty.
            if (!text().trimmed().isEmpty())
                Q_EMIT quickConnectRequested(text().trimmed());
            return;
        }
        if (modifiers == Qt::NoModifier) {
            Q_EMIT openRequested();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (modifiers == Qt::NoModifier) {
            // A first Esc clears the text; the next one, in the now empty box, emits dismissed.
            if (text().isEmpty())
                Q_EMIT dismissed();
            else
                clear();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void FindBox::inputMethodEvent(QInputMethodEvent* event)
{
    m_composing = true;
    QLineEdit::inputMethodEvent(event);
    m_composing = false;
    m_preedit = event->preeditString();
    reportText();
}

void FindBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focused();
}

} // namespace korvane
