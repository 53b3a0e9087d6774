/*
 * Paints the tree's pictures into transparent 18 by 18 pixmaps: a folder, open or closed, a
 * terminal for SSH and a desktop for Remote Desktop, some with a round reachability mark.
 * treeImage fills a sixteen-slot table once and hands out icons by index. sessionIconFor and
 * folderIconWith only map indexes to indexes, carrying a state to the other session kind or
 * folding session states into a folder's worst mark.
 */
#include "views/TreeImage.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace korvane {

namespace {

// The back shape, with its raised tab, is drawn first so the lighter front covers its lower part;
// open slants the front like a lid, closed draws a flat rounded panel.
QPixmap drawFolder(bool open)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back(214, 170, 76);
    const QColor front(240, 200, 104);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    QPainterPath tab;
    tab.moveTo(1.5, 4);
    tab.lineTo(6.5, 4);
    tab.lineTo(8.5, 6);
    tab.lineTo(16.5, 6);
    tab.lineTo(16.5, 15);
    tab.lineTo(1.5, 15);
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(front);
    if (open) {
        QPainterPath lid;
        lid.moveTo(3.5, 8);
        lid.lineTo(17.5, 8);
        lid.lineTo(15.5, 15);
        lid.lineTo(1.5, 15);
        lid.closeSubpath();
        p.drawPath(lid);
    } else {
        p.drawRoundedRect(QRectF(1.5, 7.5, 15, 7.5), 1, 1);
    }
    return pixmap;
}

QPixmap drawTerminal()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 200, 140), 1.2));
    p.setBrush(QColor(20, 26, 36));
    p.drawRoundedRect(QRectF(1.5, 2.5, 15, 13), 2, 2);
    p.setPen(QPen(QColor(140, 230, 160), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4.5, 6.5), QPointF(7.5, 9), QPointF(4.5, 11.5)}));
    p.drawLine(QPointF(9, 12), QPointF(13, 12));
    return pixmap;
}

QPixmap drawDesktop()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 160, 230), 1.2));
    p.setBrush(QColor(40, 80, 150));
    p.drawRoundedRect(QRectF(1.5, 2.5, 15, 10), 1.5, 1.5);
    p.setPen(QPen(QColor(150, 190, 240), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 12.5), QPointF(9, 15));
    p.drawLine(QPointF(5.5, 15.5), QPointF(12.5, 15.5));
    return pixmap;
}

// The bare picture has no mark, so it never goes through markReach.
enum class Mark { Answered, PortSilent, Down };

// What the monitor found, as a small round mark in the lower right corner of
// the picture: green when the service answers; amber with a bar when only the
// host answers; red with a cross when nothing answers. Bar and cross keep the
// three apart without their colours.
QPixmap markReach(QPixmap pixmap, Mark mark)
{
    // The pixmap arrives by value, so the mark is painted on this copy and the caller's drawing
    // stays bare.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    const QColor fill = mark == Mark::Answered     ? QColor(46, 184, 72)
                        : mark == Mark::PortSilent ? QColor(236, 160, 28)
                                                   : QColor(214, 52, 52);
    p.setBrush(fill);
    if (mark == Mark::Answered) {
        // Green is a plain 6-pixel circle; amber and red get a 7-pixel circle to hold the bar or
        // cross.
        p.drawEllipse(QRectF(11.5, 11.5, 6, 6));
        return pixmap;
    }
    p.drawEllipse(QRectF(10.5, 10.5, 7, 7));
    p.setPen(QPen(QColor(255, 255, 255), 1.3, Qt::SolidLine, Qt::RoundCap));
    if (mark == Mark::PortSilent) {
        p.drawLine(QPointF(12.3, 14), QPointF(15.7, 14));
    } else {
        p.drawLine(QPointF(12.5, 12.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 12.5), QPointF(12.5, 15.5));
    }
    return pixmap;
}

} // namespace

int sessionIconFor(bool rdp, int icon)
{
    // Marked states keep their state in the asked kind, e.g. SshDownIcon with rdp true gives
    // RdpDownIcon; folder pictures and other values give the bare picture.
    switch (icon) {
    case SshAnsweredIcon:
    case RdpAnsweredIcon:
        return rdp ? RdpAnsweredIcon : SshAnsweredIcon;
    case SshPortSilentIcon:
    case RdpPortSilentIcon:
        return rdp ? RdpPortSilentIcon : SshPortSilentIcon;
    case SshDownIcon:
    case RdpDownIcon:
        return rdp ? RdpDownIcon : SshDownIcon;
    default:
        return rdp ? RdpIcon : SshIcon;
    }
}

int folderIconWith(int folderIcon, const QList<int>& sessionIcons)
{
    // Any of the three open pictures counts as open, so a marked folder keeps its expansion when
    // marked again.
    const bool open =
        folderIcon == FolderOpenIcon || folderIcon == FolderOpenPortSilentIcon || folderIcon == FolderOpenDownIcon;
    bool portSilent = false;
    for (int icon : sessionIcons) {
        // Down outranks port-silent, so the first down session decides; e.g. {SshAnsweredIcon,
        // RdpPortSilentIcon, SshDownIcon} gives a down folder, and an empty list a bare one.
        if (icon == SshDownIcon || icon == RdpDownIcon)
            return open ? FolderOpenDownIcon : FolderClosedDownIcon;
        portSilent = portSilent || icon == SshPortSilentIcon || icon == RdpPortSilentIcon;
    }
    if (portSilent)
        return open ? FolderOpenPortSilentIcon : FolderClosedPortSilentIcon;
    return open ? FolderOpenIcon : FolderClosedIcon;
}

QIcon treeImage(int index)
{
    // Built by a static initializer on the first call; indexes 1 and 2 get no picture and stay
    // null icons.
    static const std::array<QIcon, 16> images = [] {
        std::array<QIcon, 16> list;
        list[FolderClosedIcon] = QIcon(drawFolder(false));
        list[FolderOpenIcon] = QIcon(drawFolder(true));
        list[SshIcon] = QIcon(drawTerminal());
        list[RdpIcon] = QIcon(drawDesktop());
        list[SshAnsweredIcon] = QIcon(markReach(drawTerminal(), Mark::Answered));
        list[RdpAnsweredIcon] = QIcon(markReach(drawDesktop(), Mark::Answered));
        list[SshPortSilentIcon] = QIcon(markReach(drawTerminal(), Mark::PortSilent));
        list[RdpPortSilentIcon] = QIcon(markReach(drawDesktop(), Mark::PortSilent));
        list[SshDownIcon] = QIcon(markReach(drawTerminal(), Mark::Down));
        list[RdpDownIcon] = QIcon(markReach(drawDesktop(), Mark::Down));
        list[FolderClosedPortSilentIcon] = QIcon(markReach(drawFolder(false), Mark::PortSilent));
        list[FolderOpenPortSilentIcon] = QIcon(markReach(drawFolder(true), Mark::PortSilent));
        list[FolderClosedDownIcon] = QIcon(markReach(drawFolder(false), Mark::Down));
        list[FolderOpenDownIcon] = QIcon(markReach(drawFolder(true), Mark::Down));
        return list;
    }();
    // A negative index or one of 16 and above gives a null icon instead of reading outside the
    // table.
    return index >= 0 && index < static_cast<int>(images.size()) ? images[static_cast<size_t>(index)] : QIcon();
}

} // namespace korvane
