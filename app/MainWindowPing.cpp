#include "app/MainWindow.h"
#include "monitor/PingScheduler.h"
#include "monitor/Pinger.h"

#include <QTimer>
#include <QTreeWidget>

namespace korvane {

static_assert(imgSSH == 3 && imgRDP == 4 && imgSSHAnswered == 5 && imgRDPAnswered == 6,
              "the reachability monitor writes these indexes");

namespace {

// The monitor's view of lvList, and the owner of its pinger and scheduler.
class PingMonitor : public QObject, public PingTree {
public:
    PingMonitor(MainWindow& window, QTreeWidget& tree, QTimer& timer)
        : QObject(&window), m_window(window), m_list(tree)
    {
        m_pinger = new IcmpPinger(PingMethod::Auto, this);
        m_scheduler = new PingScheduler(*this, *m_pinger, timer, this);
    }

    PingScheduler& Scheduler() { return *m_scheduler; }

    int NodeCount() const override
    {
        int count = 0;
        for (int f = 0; f < m_list.topLevelItemCount(); ++f)
            count += 1 + m_list.topLevelItem(f)->childCount();
        return count;
    }
    bool IsSession(int position) const override
    {
        const SessionTreeItem* item = At(position);
        return item && item->parent();
    }
    QString Key(int position) const override
    {
        const SessionTreeItem* item = At(position);
        return item ? item->Key : QString();
    }
    QString HostName(int position) const override
    {
        const SessionTreeItem* item = At(position);
        return item ? item->Session.address : QString();
    }
    bool IsRdp(int position) const override
    {
        const SessionTreeItem* item = At(position);
        return item && item->Session.isRdp();
    }
    void SetImageIndex(int position, int index) override
    {
        if (SessionTreeItem* item = At(position))
            item->SetImageIndex(index);
    }
    void SetCurrentItem(int position) override { m_window.SetCurrentItem(At(position)); }

private:
    // Children are counted whether their folder is open or not: closed
    // folders are pinged too.
    SessionTreeItem* At(int position) const
    {
        if (position < 0)
            return nullptr;
        for (int f = 0; f < m_list.topLevelItemCount(); ++f) {
            QTreeWidgetItem* folder = m_list.topLevelItem(f);
            if (position == 0)
                return static_cast<SessionTreeItem*>(folder);
            --position;
            if (position < folder->childCount())
                return static_cast<SessionTreeItem*>(folder->child(position));
            position -= folder->childCount();
        }
        return nullptr;
    }

    MainWindow& m_window;
    QTreeWidget& m_list;
    IcmpPinger* m_pinger = nullptr;
    PingScheduler* m_scheduler = nullptr;
};

} // namespace

void MainWindow::CreatePingMonitor()
{
    FPingMonitor = new PingMonitor(*this, *lvList, *TimerPing);
}

void MainWindow::TimerPingTimer()
{
    if (auto* monitor = static_cast<PingMonitor*>(FPingMonitor))
        monitor->Scheduler().TimerPingTimer();
}

} // namespace korvane
