/*
 * Lets the reachability monitor see the session tree as a flat list of positions: each top-level
 * folder, followed by the sessions directly inside it. PingMonitor translates those positions into
 * model indexes. The scheduler reads addresses and ports through it and writes icon indexes and
 * reach text back into the model through it. The pinger, checker and scheduler are children of the
 * monitor, and the monitor is a child of the main window. applyReachChecks and pingNext do nothing
 * until createPingMonitor has set m_pingMonitor.
 */
#include "app/MainWindow.h"
#include "monitor/PingScheduler.h"
#include "monitor/Pinger.h"
#include "monitor/ReachChecks.h"
#include "monitor/ServiceChecker.h"

#include <QTimer>

namespace korvane {

// Compilation fails if any of these icon constants changes its value.
static_assert(SshIcon == 3 && RdpIcon == 4 && SshAnsweredIcon == 5 && RdpAnsweredIcon == 6 && SshPortSilentIcon == 8 &&
                  RdpPortSilentIcon == 9 && SshDownIcon == 10 && RdpDownIcon == 11,
              "the reachability monitor writes these indexes");

namespace {

// The monitor's view of the session tree's rows (in the order shown, folders
// included, closed or not), and the owner of its pinger, service checker and
// scheduler.
class PingMonitor : public QObject, public PingTree {
public:
    PingMonitor(MainWindow& window, SessionTreeModel& model, QTimer& timer)
        : QObject(&window), m_window(window), m_model(model)
    {
        m_pinger = new IcmpPinger(PingMethod::Auto, this);
        m_checker = new TcpServiceChecker(this);
        m_scheduler = new PingScheduler(*this, *m_pinger, m_checker, timer, this);
    }

    PingScheduler& scheduler() { return *m_scheduler; }

    // Counts top-level rows and their direct children only, so the flat list has two levels. For
    // example, folders holding 2 and 0 sessions give 1+2 + 1+0 = 4 positions.
    int nodeCount() const override
    {
        int count = 0;
        for (int f = 0; f < m_model.rowCount(); ++f)
            count += 1 + m_model.rowCount(m_model.index(f, 0));
        return count;
    }
    bool isSessionAt(int position) const override { return m_model.session(indexAt(position)) != nullptr; }
    QString keyAt(int position) const override { return SessionTreeModel::key(indexAt(position)); }
    QString hostNameAt(int position) const override
    {
        const catalog::SessionRecord* record = m_model.session(indexAt(position));
        return record ? record->address : QString();
    }
    QString portAt(int position) const override
    {
        const catalog::SessionRecord* record = m_model.session(indexAt(position));
        return record ? record->port : QString();
    }
    bool isRdpAt(int position) const override
    {
        const catalog::SessionRecord* record = m_model.session(indexAt(position));
        return record && record->isRdp();
    }
    void setImageIndex(int position, int index) override { m_model.setImage(indexAt(position), index); }
    void setReachText(int position, const QString& text) override { m_model.setReachText(indexAt(position), text); }
    void setCurrentItem(int position) override { m_window.setPingedKey(SessionTreeModel::key(indexAt(position))); }
    // A hint that still names this key is returned without walking the tree. Otherwise the
    // position is the spans of the earlier folders, plus one for the folder itself, plus the row.
    // For example, the first session of the second folder, after a folder of 2, is at 3 + 1 + 0 =
    // 4.
    int findSession(const QString& key, int hint) const override
    {
        if (hint >= 0 && isSessionAt(hint) && keyAt(hint) == key)
            return hint;
        const QModelIndex row = m_model.sessionIndex(key);
        if (!row.isValid())
            return -1;
        int position = 0;
        for (int f = 0; f < row.parent().row(); ++f)
            position += 1 + m_model.rowCount(m_model.index(f, 0));
        return position + 1 + row.row();
    }

private:
    // Walks the folders, consuming one position for each folder and then one for each of its
    // sessions. For example, position 2 with 2 sessions in the first folder is that folder's
    // second session. Negative or past-the-end positions give an invalid index.
    QModelIndex indexAt(int position) const
    {
        if (position < 0)
            return {};
        for (int f = 0; f < m_model.rowCount(); ++f) {
            const QModelIndex folder = m_model.index(f, 0);
            if (position == 0)
                return folder;
            --position;
            const int sessions = m_model.rowCount(folder);
            if (position < sessions)
                return m_model.index(position, 0, folder);
            position -= sessions;
        }
        return {};
    }

    MainWindow& m_window;
    SessionTreeModel& m_model;
    IcmpPinger* m_pinger = nullptr;
    TcpServiceChecker* m_checker = nullptr;
    PingScheduler* m_scheduler = nullptr;
};

} // namespace

void MainWindow::createPingMonitor()
{
    m_pingMonitor = new PingMonitor(*this, *m_sessionModel, *m_pingTimer);
}

void MainWindow::applyReachChecks()
{
    if (auto* monitor = static_cast<PingMonitor*>(m_pingMonitor))
        monitor->scheduler().setChecks(
            reachChecksFromSetting(setting(QString(), QString::fromLatin1(kReachChecksKey))));
}

void MainWindow::pingNext()
{
    if (auto* monitor = static_cast<PingMonitor*>(m_pingMonitor))
        monitor->scheduler().pingNext();
}

} // namespace korvane
