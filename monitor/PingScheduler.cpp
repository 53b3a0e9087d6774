#include "monitor/PingScheduler.h"

#include <QTimer>

namespace korvane {

int PingTree::findSession(const QString& key, int hint) const
{
    const int count = nodeCount();
    if (hint >= 0 && hint < count && isSessionAt(hint) && keyAt(hint) == key)
        return hint;
    for (int position = 0; position < count; ++position) {
        if (isSessionAt(position) && keyAt(position) == key)
            return position;
    }
    return -1;
}

int pingImageIndex(bool rdp, bool answered)
{
    if (answered)
        return rdp ? 6 : 5;
    return rdp ? 4 : 3;
}

PingScheduler::PingScheduler(PingTree& tree, Pinger& pinger, QTimer& timer, QObject* parent)
    : QObject(parent), m_tree(tree), m_pinger(pinger), m_timer(timer)
{
    connect(&m_pinger, &Pinger::finished, this, &PingScheduler::pingFinished);
}

void PingScheduler::pingNext()
{
    m_timer.stop();
    const int count = m_tree.nodeCount();
    if (count == 0)
        return;  // off until the next rebuild
    ++m_position;
    if (m_position >= count)
        m_position = 0;
    m_tree.setCurrentItem(m_position);
    if (!m_tree.isSessionAt(m_position)) {
        m_timer.start();
        return;
    }
    PingRequest request;
    request.serial = ++m_lastSerial;
    request.pingId = m_position;
    request.key = m_tree.keyAt(m_position);
    request.hostName = m_tree.hostNameAt(m_position);
    // The timer stays off until this request's result is in.
    m_pinger.ping(request);
}

void PingScheduler::pingFinished(const PingResult& result)
{
    try {
        // Found by its key: a rebuild or a deletion may have moved the node
        // since the request left, or removed it (the result is then dropped).
        const int position = m_tree.findSession(result.key, result.pingId);
        if (position >= 0) {
            m_tree.setImageIndex(position, pingImageIndex(m_tree.isRdpAt(position), result.replyTotal != 0));
        }
    } catch (...) {
        // Swallowed on purpose, as every handler that touches the tree from a
        // completion: the monitor rests until the next rebuild restarts it.
        return;
    }
    // Only the newest request paces the round. A request sent before a rebuild
    // that restarted the timer would otherwise keep a second round going
    // beside the first for good.
    if (result.serial == m_lastSerial)
        m_timer.start();
}

} // namespace korvane
