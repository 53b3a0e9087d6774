#include "monitor/PingScheduler.h"

#include <QTimer>

namespace korvane {

int PingTree::FindSession(const QString& key, int hint) const
{
    const int count = NodeCount();
    if (hint >= 0 && hint < count && IsSession(hint) && Key(hint) == key)
        return hint;
    for (int position = 0; position < count; ++position) {
        if (IsSession(position) && Key(position) == key)
            return position;
    }
    return -1;
}

int PingImageIndex(bool rdp, bool answered)
{
    if (answered)
        return rdp ? 6 : 5;
    return rdp ? 4 : 3;
}

PingScheduler::PingScheduler(PingTree& tree, Pinger& pinger, QTimer& timer, QObject* parent)
    : QObject(parent), m_tree(tree), m_pinger(pinger), m_timer(timer)
{
    connect(&m_pinger, &Pinger::Finished, this, &PingScheduler::PingFinished);
}

void PingScheduler::TimerPingTimer()
{
    m_timer.stop();
    const int count = m_tree.NodeCount();
    if (count == 0)
        return;  // off until the next rebuild
    ++m_position;
    if (m_position >= count)
        m_position = 0;
    m_tree.SetCurrentItem(m_position);
    if (!m_tree.IsSession(m_position)) {
        m_timer.start();
        return;
    }
    PingRequest request;
    request.Serial = ++m_lastSerial;
    request.PingId = m_position;
    request.Key = m_tree.Key(m_position);
    request.PingHostName = m_tree.HostName(m_position);
    // The timer stays off until this request's result is in.
    m_pinger.Ping(request);
}

void PingScheduler::PingFinished(const PingResult& result)
{
    try {
        // Found by its key: a rebuild or a deletion may have moved the node
        // since the request left, or removed it (the result is then dropped).
        const int position = m_tree.FindSession(result.Key, result.PingId);
        if (position >= 0) {
            m_tree.SetImageIndex(position,
                                 PingImageIndex(m_tree.IsRdp(position), result.ReplyTotal != 0));
        }
    } catch (...) {
        // Swallowed on purpose, as every handler that touches the tree from a
        // completion: the monitor rests until the next rebuild restarts it.
        return;
    }
    // Only the newest request paces the round. A request sent before a rebuild
    // that restarted the timer would otherwise keep a second round going
    // beside the first for good.
    if (result.Serial == m_lastSerial)
        m_timer.start();
}

} // namespace korvane
