#pragma once

// The reachability monitor's pacing: visits the session tree one node per tick
// of the main window's ping timer, sends one echo request per session node and
// records the answer in the node's image index. It sees the tree only through
// PingTree, so the rules run without widgets.

#include "monitor/Pinger.h"

#include <QObject>
#include <QString>

class QTimer;

namespace korvane {

// The session tree as the monitor sees it: every node in display order, depth
// first (a folder, then its sessions), collapsed folders included.
class PingTree {
public:
    virtual ~PingTree() = default;
    virtual int nodeCount() const = 0;
    virtual bool isSessionAt(int position) const = 0;
    virtual QString keyAt(int position) const = 0;
    // The address the node's session connects to.
    virtual QString hostNameAt(int position) const = 0;
    // Whether the node's session is a Remote Desktop session.
    virtual bool isRdpAt(int position) const = 0;
    virtual void setImageIndex(int position, int index) = 0;
    // The node visited last; -1 for none.
    virtual void setCurrentItem(int position) = 0;
    // The position of the session node with the key, or -1. The hint is
    // where it stood when its ping was sent.
    virtual int findSession(const QString& key, int hint) const;
};

// The image index of a session node: 3/4 for no answer, 5/6 for an answer.
// Only "rdp" exactly, as the session dialog writes it, is Remote Desktop.
int pingImageIndex(bool rdp, bool answered);

class PingScheduler : public QObject {
    Q_OBJECT
public:
    // The timer is the main window's; a tree rebuild restarts it, which is
    // all the monitor needs to know of rebuilds.
    PingScheduler(PingTree& tree, Pinger& pinger, QTimer& timer, QObject* parent = nullptr);

    void pingNext();
    void pingFinished(const PingResult& result);

    // The position of the node visited last; rebuilds do not reset it.
    int position() const { return m_position; }

private:
    PingTree& m_tree;
    Pinger& m_pinger;
    QTimer& m_timer;
    int m_position = 0;
    quint64 m_lastSerial = 0;
};

} // namespace korvane
