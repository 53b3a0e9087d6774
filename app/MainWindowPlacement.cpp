// Where session windows go in the client area: new ones open inside the free
// area, cascading below and right of the others; windows the user fitted (or
// all of them, with View -> Sessions Fill the Area) follow the area's size;
// a window the user chooses, or one the shrinking area would leave out of
// sight, comes back into view.

#include "config/Config.h"
#include "app/MainWindow.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace korvane {

namespace {

// Remembered on the window itself: the main window sees session windows only
// as child windows.
const char* const kFittedProperty = "korvaneFitted";

// Cascading never shrinks windows below this share of the area, so that each
// still shows a usable terminal.
constexpr int kCascadeShareNumerator = 2;
constexpr int kCascadeShareDenominator = 3;

QSize leastCascadeSize(QSize area)
{
    auto share = [](int length) {
        return (length * kCascadeShareNumerator + kCascadeShareDenominator - 1) / kCascadeShareDenominator;
    };
    return {share(area.width()), share(area.height())};
}

// How many places a window of this size has on the cascade's diagonal
// before the next step would reach past the area.
int cascadeSlots(QSize area, QSize size, int step)
{
    return qMax(1, qMin((area.width() - size.width()) / step, (area.height() - size.height()) / step) + 1);
}

class PlacingGuard {
public:
    explicit PlacingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~PlacingGuard() { --m_depth; }
    PlacingGuard(const PlacingGuard&) = delete;
    PlacingGuard& operator=(const PlacingGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

QRect MainWindow::freeArea() const
{
    return m_mdiArea->viewport()->rect();
}

int MainWindow::cascadeStep() const
{
    // One title bar: each window's caption stays readable below the one before.
    return qMax(20, m_mdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4);
}

bool MainWindow::isFitted(QMdiSubWindow* form) const
{
    return form && form->property(kFittedProperty).toBool();
}

void MainWindow::setFitted(QMdiSubWindow* form, bool fitted)
{
    form->setProperty(kFittedProperty, fitted);
}

void MainWindow::fitToFreeArea(QMdiSubWindow* form)
{
    if (!form)
        return;
    PlacingGuard placing(m_placing);
    if (form->isMaximized() || form->isMinimized())
        form->showNormal();
    form->setGeometry(freeArea());
    setFitted(form, true);
}

void MainWindow::keepInView(QMdiSubWindow* form)
{
    if (!form || form->isMaximized() || form->isMinimized())
        return;
    const QRect area = freeArea();
    QRect rect = form->geometry();
    rect.setSize(rect.size().boundedTo(area.size()).expandedTo(form->minimumSize()));
    rect.moveLeft(qBound(area.left(), rect.left(), qMax(area.left(), area.right() - rect.width() + 1)));
    rect.moveTop(qBound(area.top(), rect.top(), qMax(area.top(), area.bottom() - rect.height() + 1)));
    if (rect != form->geometry()) {
        PlacingGuard placing(m_placing);
        form->setGeometry(rect);
    }
}

void MainWindow::placeNewWindow(QMdiSubWindow* form)
{
    form->installEventFilter(this);
    if (m_fillArea || isFitted(form)) {
        fitToFreeArea(form);
        return;
    }
    int others = 0;
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (child != form && child->isVisible() && !child->isMinimized())
            ++others;
    }
    const QRect area = freeArea();
    const int step = cascadeStep();
    // Smaller than it asks for where the area is small, so that it still
    // cascades below the others, but never below the share cascading keeps.
    const QSize asked = form->size().boundedTo(area.size());
    const QSize roomy = area.size() - QSize(others * step, others * step);
    const QSize size = asked.boundedTo(roomy)
                           .expandedTo(leastCascadeSize(area.size()).boundedTo(asked))
                           .expandedTo(form->minimumSize());
    const int slot = others % cascadeSlots(area.size(), size, step);
    PlacingGuard placing(m_placing);
    if (form->isMaximized())
        form->showNormal();
    form->setGeometry(QRect(area.topLeft() + QPoint(slot * step, slot * step), size));
}

void MainWindow::followFreeArea()
{
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (child->isMaximized() || child->isMinimized())
            continue;
        if (m_fillArea || isFitted(child))
            fitToFreeArea(child);
        else
            keepInView(child);
    }
}

void MainWindow::placementEvent(QObject* watched, QEvent* event)
{
    if (watched == m_mdiArea->viewport()) {
        if (event->type() == QEvent::Resize && !m_destroyed)
            followFreeArea();
        return;
    }
    auto* form = qobject_cast<QMdiSubWindow*>(watched);
    if (!form || form->mdiArea() != m_mdiArea)
        return;
    // The user moved or sized a fitted window: it floats from now on.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_placing && isFitted(form) &&
        !form->isMaximized() && !form->isMinimized() && form->geometry() != freeArea())
        setFitted(form, false);
}

void MainWindow::setSessionsFillArea(bool checked)
{
    m_fillArea = checked;
    m_config.set(Config::SessionsFillArea, checked);
    // Fitted windows never reach past the area: no scroll bars to flicker.
    const Qt::ScrollBarPolicy policy = checked ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    m_mdiArea->setHorizontalScrollBarPolicy(policy);
    m_mdiArea->setVerticalScrollBarPolicy(policy);
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        if (checked)
            fitToFreeArea(child);
        else
            setFitted(child, false);
    }
}

void MainWindow::cascadeSessions()
{
    // The most recently active window ends on top; every window keeps at
    // least two thirds of the area, and the cascade starts over at the top
    // left when the next step would reach past the area.
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : sessionWindows()) {
        if (child->isVisible() && !child->isMinimized())
            children.prepend(child);
    }
    if (children.isEmpty())
        return;
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    const QRect area = freeArea();
    const int step = cascadeStep();
    const int n = static_cast<int>(children.size());
    const QSize size =
        QSize(area.width() - (n - 1) * step, area.height() - (n - 1) * step).expandedTo(leastCascadeSize(area.size()));
    const int slots = cascadeSlots(area.size(), size, step);
    PlacingGuard placing(m_placing);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = children.at(i);
        if (child->isMaximized())
            child->showNormal();
        setFitted(child, false);
        const int slot = i % slots;
        child->setGeometry(QRect(area.topLeft() + QPoint(slot * step, slot * step), size));
        child->raise();
    }
    if (active)
        m_mdiArea->setActiveSubWindow(active);
}

} // namespace korvane
