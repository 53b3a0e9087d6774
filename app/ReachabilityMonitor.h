#pragma once

// The reachability marks of the session tree: a timer walks the tree's rows
// (folders included, closed or not, in the order shown) and the scheduler
// pings each session's server or checks its service port, as Tools -> Options
// says, writing the answer into the row's picture and tooltip. The walk
// starts when a file is read and begins anew after every reset of the tree.
//
// It owns the pinger, the service checker, the scheduler and their timer, and
// follows the settings' changed() signal for the checks to make.

#include <QObject>
#include <QString>

class QTimer;

namespace korvane {

class Config;
class PingScheduler;
class SessionTreeModel;
class TreeRows;

class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    ReachabilityMonitor(SessionTreeModel& model, Config& config, QObject* parent = nullptr);
    ~ReachabilityMonitor() override;

    // Ticks the walk, one row at a time.
    QTimer* timer() const { return m_timer; }
    // The key of the row visited last (empty for none, or when it is gone).
    QString visitedKey() const { return m_visitedKey; }
    void stop();

private:
    friend class TreeRows;
    void applyChecks();

    SessionTreeModel& m_model;
    Config& m_config;
    QTimer* m_timer = nullptr;
    TreeRows* m_rows = nullptr;
    PingScheduler* m_scheduler = nullptr;
    QString m_visitedKey;
};

} // namespace korvane
