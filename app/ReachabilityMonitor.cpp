#include "app/ReachabilityMonitor.h"

#include "config/Config.h"
#include "monitor/PingScheduler.h"
#include "monitor/Pinger.h"
#include "monitor/ReachChecks.h"
#include "monitor/ServiceChecker.h"
#include "views/SessionTreeModel.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace korvane {

static_assert(SshIcon == 3 && RdpIcon == 4 && SshAnsweredIcon == 5 && RdpAnsweredIcon == 6 && SshPortSilentIcon == 8 &&
                  RdpPortSilentIcon == 9 && SshDownIcon == 10 && RdpDownIcon == 11,
              "the reachability monitor writes these indexes");

// The scheduler's view of the session tree's rows: a flat list in the order
// shown, folders included, made again after any change of the tree's shape.
class TreeRows : public QObject, public PingTree {
public:
    TreeRows(ReachabilityMonitor& monitor, SessionTreeModel& model)
        : QObject(&monitor), m_monitor(monitor), m_model(model)
    {
    }

    void markChanged() { m_dirty = true; }

    int nodeCount() const override
    {
        refresh();
        return static_cast<int>(m_rows.size());
    }
    bool isSessionAt(int position) const override { return m_model.isSession(indexAt(position)); }
    QString keyAt(int position) const override { return SessionTreeModel::key(indexAt(position)); }
    QString hostNameAt(int position) const override
    {
        const std::optional<catalog::SessionRecord> record = m_model.session(indexAt(position));
        return record ? record->address : QString();
    }
    quint16 portAt(int position) const override
    {
        const std::optional<catalog::SessionRecord> record = m_model.session(indexAt(position));
        if (!record || !record->invalidPortText().isEmpty())
            return 0;
        return record->effectivePort();
    }
    bool isRdpAt(int position) const override
    {
        const std::optional<catalog::SessionRecord> record = m_model.session(indexAt(position));
        return record && record->isRdp();
    }
    void setImageIndex(int position, int index) override { m_model.setImage(indexAt(position), index); }
    void setReachText(int position, const QString& text) override { m_model.setReachText(indexAt(position), text); }
    void setCurrentItem(int position) override { m_monitor.m_visitedKey = SessionTreeModel::key(indexAt(position)); }
    int findSession(const QString& key, int hint) const override
    {
        if (hint >= 0 && isSessionAt(hint) && keyAt(hint) == key)
            return hint;
        // The row moved since it was asked for (the tree changed): a pass
        // over the flat list, which is cheaper than keeping an index of it.
        const QModelIndex row = m_model.sessionIndex(key);
        if (!row.isValid())
            return -1;
        refresh();
        const auto found = std::find(m_rows.cbegin(), m_rows.cend(), row.internalId());
        return found == m_rows.cend() ? -1 : static_cast<int>(found - m_rows.cbegin());
    }

private:
    QModelIndex indexAt(int position) const
    {
        refresh();
        return position >= 0 && position < static_cast<int>(m_rows.size())
                   ? m_model.indexFromId(m_rows[static_cast<size_t>(position)])
                   : QModelIndex();
    }

    // Every row in the order shown, depth first: a folder, the folders in it
    // with theirs, then its sessions.
    void refresh() const
    {
        if (!m_dirty)
            return;
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_rows.reserve(static_cast<std::size_t>(rowsBelow({})));
        addRows({});
        m_dirty = false;
    }
    int rowsBelow(const QModelIndex& parent) const
    {
        const int rows = m_model.rowCount(parent);
        int count = rows;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            if (m_model.hasChildren(index))
                count += rowsBelow(index);
        }
        return count;
    }
    void addRows(const QModelIndex& parent) const
    {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            m_rows.push_back(index.internalId());
            if (SessionTreeModel::isFolder(index))
                addRows(index);
        }
    }

    ReachabilityMonitor& m_monitor;
    SessionTreeModel& m_model;
    // The rows by their model's id of them: made again after any change of
    // the tree's shape, so that none is kept that the model no longer has.
    mutable std::vector<quintptr> m_rows;
    mutable bool m_dirty = true;
};

ReachabilityMonitor::ReachabilityMonitor(SessionTreeModel& model, Config& config, QObject* parent)
    : QObject(parent), m_model(model), m_config(config)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("reachabilityTimer"));
    m_timer->setInterval(150);
    m_rows = new TreeRows(*this, model);
    auto* pinger = new IcmpPinger(PingMethod::Auto, this);
    auto* checker = new TcpServiceChecker(this);
    m_scheduler = new PingScheduler(*m_rows, *pinger, checker, *m_timer, this);
    connect(m_timer, &QTimer::timeout, m_scheduler, &PingScheduler::pingNext);

    // The flat list of rows is made again after any change of the tree's
    // shape; a monitor that found no rows goes on once some come.
    const auto changed = [this] {
        m_rows->markChanged();
        m_scheduler->treeChanged();
    };
    connect(&model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this, changed] {
        changed();
        if (!m_visitedKey.isEmpty() && !m_model.sessionIndex(m_visitedKey).isValid() &&
            !m_model.folderIndex(m_visitedKey).isValid())
            m_visitedKey.clear();
    });
    // Another file, or the file read again: the walk begins anew.
    connect(&model, &QAbstractItemModel::modelReset, this, [this, changed] {
        changed();
        m_visitedKey.clear();
        m_timer->stop();
        m_timer->start();
    });
    connect(&config, &Config::changed, this, [this](Config::Key key) {
        if (key == Config::ReachabilityChecks)
            applyChecks();
    });
    applyChecks();
}

ReachabilityMonitor::~ReachabilityMonitor() = default;

void ReachabilityMonitor::applyChecks()
{
    m_scheduler->setChecks(reachChecksFromSetting(m_config.get(Config::ReachabilityChecks).toString()));
}

void ReachabilityMonitor::stop()
{
    m_timer->stop();
}

} // namespace korvane
