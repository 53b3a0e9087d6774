// The find box above the session tree: filtering the tree while it holds a
// text, moving through what is found and opening it, and the tree as it was
// once the box is emptied.

#include "app/MainWindow.h"

#include "views/SessionFilterModel.h"
#include "widgets/FindBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace korvane {

QWidget* MainWindow::createFindBox(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pnlFind"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 5, 6, 5);
    m_findBox = new FindBox(panel);
    m_findBox->setObjectName(QStringLiteral("edtFind"));
    layout->addWidget(m_findBox);
    connect(m_findBox, &FindBox::findTextChanged, this, &MainWindow::findTextChanged);

    m_nothingFoundLabel = new QLabel(tr("No session matches."), m_sessionTree->viewport());
    m_nothingFoundLabel->setObjectName(QStringLiteral("lblNothingFound"));
    m_nothingFoundLabel->setWordWrap(true);
    QPalette palette = m_nothingFoundLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(143, 153, 174));
    m_nothingFoundLabel->setPalette(palette);
    auto* viewportLayout = new QVBoxLayout(m_sessionTree->viewport());
    viewportLayout->setContentsMargins(8, 8, 8, 8);
    viewportLayout->addWidget(m_nothingFoundLabel);
    viewportLayout->addStretch(1);
    m_nothingFoundLabel->hide();
    connect(m_findBox, &FindBox::stepRequested, this, &MainWindow::stepThroughFound);
    connect(m_findBox, &FindBox::openRequested, this, &MainWindow::openFound);
    // A server typed into the box and Ctrl+Enter (or its connect button):
    // a session that is not in the catalogue. The tree comes back once it opens.
    connect(m_findBox, &FindBox::quickConnectRequested, this, [this](const QString& text) {
        if (quickConnect(text))
            m_findBox->clear();
    });
    // The keys are made as the box gets the keyboard, before the first key.
    connect(m_findBox, &FindBox::focused, m_sessionFilter, &SessionFilterModel::prepare);
    connect(m_findBox, &FindBox::dismissed, this, [this] { m_sessionTree->setFocus(Qt::OtherFocusReason); });
    connect(m_sessionFilter, &SessionFilterModel::matchesChanged, this, [this] {
        showFound(false);
        m_nothingFoundLabel->setVisible(m_finding && m_sessionFilter->rowCount() == 0);
    });
    return panel;
}

void MainWindow::focusFindBox()
{
    if (!m_sessionPanel->isVisible())
        toggleSessionTree();
    m_findBox->setFocus(Qt::ShortcutFocusReason);
    m_findBox->selectAll();
}

void MainWindow::findTextChanged(const QString& text)
{
    const bool finding = !text.trimmed().isEmpty();
    if (finding && !m_finding) {
        rememberTreeBeforeFind();
        m_finding = true;
    }
    m_sessionFilter->setFindText(text);
    if (finding) {
        showFound(true);
    } else if (m_finding) {
        restoreTreeAfterFind();
        m_finding = false;
    }
    m_nothingFoundLabel->setVisible(finding && m_sessionFilter->rowCount() == 0);
}

void MainWindow::rememberTreeBeforeFind()
{
    m_expansionBeforeFind.clear();
    m_currentBeforeFind = sourceIndex(m_sessionTree->currentIndex());
    // Folders inside closed folders too: the view keeps their state for when
    // their parent opens.
    QList<QModelIndex> folders{QModelIndex()};
    while (!folders.isEmpty()) {
        const QModelIndex parent = folders.takeLast();
        for (int row = 0; row < m_sessionModel->rowCount(parent); ++row) {
            const QModelIndex child = m_sessionModel->index(row, 0, parent);
            if (!SessionTreeModel::isFolder(child))
                break; // the folders come first
            m_expansionBeforeFind.append({child, m_sessionTree->isExpanded(viewIndex(child))});
            folders.append(child);
        }
    }
}

void MainWindow::restoreTreeAfterFind()
{
    const QModelIndex chosen = sourceIndex(m_sessionTree->currentIndex());
    for (const auto& [folder, expanded] : std::as_const(m_expansionBeforeFind)) {
        if (folder.isValid())
            m_sessionTree->setExpanded(viewIndex(folder), expanded);
    }
    m_expansionBeforeFind.clear();
    const QModelIndex current = chosen.isValid() && !SessionTreeModel::isFolder(chosen)
                                    ? chosen
                                    : QModelIndex(m_currentBeforeFind);
    m_currentBeforeFind = QPersistentModelIndex();
    if (!current.isValid()) {
        m_sessionTree->setCurrentIndex({});
        return;
    }
    const QModelIndex row = viewIndex(current);
    m_sessionTree->setCurrentIndex(row);
    // Shown where it is, unless its folder was closed: scrolling to it would open it.
    bool shown = true;
    for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
        shown = shown && m_sessionTree->isExpanded(up);
    if (shown)
        m_sessionTree->scrollTo(row);
}

void MainWindow::showFound(bool chooseFirst)
{
    // In the order shown: a folder's folders (with what they hold), then its sessions.
    QModelIndex firstSession;
    const std::function<void(const QModelIndex&)> openBelow = [&](const QModelIndex& parent) {
        const int rows = m_sessionFilter->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m_sessionFilter->index(row, 0, parent);
            if (!SessionTreeModel::isFolder(child)) {
                if (!firstSession.isValid())
                    firstSession = child;
                return; // the folders come first; the rest are sessions
            }
            if (!m_sessionTree->isExpanded(child))
                m_sessionTree->expand(child);
            openBelow(child);
        }
    };
    openBelow({});
    const QModelIndex current = m_sessionTree->currentIndex();
    if (chooseFirst || !current.isValid() || SessionTreeModel::isFolder(current)) {
        if (firstSession.isValid()) {
            m_sessionTree->setCurrentIndex(firstSession);
            m_sessionTree->scrollTo(firstSession);
        } else {
            m_sessionTree->setCurrentIndex({});
        }
    }
}

void MainWindow::stepThroughFound(int step)
{
    const QModelIndex current = m_sessionTree->currentIndex();
    QModelIndex at = current;
    if (!at.isValid()) {
        at = m_sessionFilter->index(0, 0);
        if (at.isValid() && !SessionTreeModel::isFolder(at)) {
            m_sessionTree->setCurrentIndex(at);
            return;
        }
    }
    do {
        at = step > 0 ? m_sessionTree->indexBelow(at) : m_sessionTree->indexAbove(at);
    } while (at.isValid() && SessionTreeModel::isFolder(at));
    if (!at.isValid())
        return; // at the first or last session: the choice stays
    m_sessionTree->setCurrentIndex(at);
    m_sessionTree->scrollTo(at);
}

void MainWindow::openFound()
{
    const QModelIndex current = m_sessionTree->currentIndex();
    if (!current.isValid() || SessionTreeModel::isFolder(current))
        return;
    // Opened as a double-click opens it: the one row chosen.
    m_sessionTree->setCurrentIndex(current);
    openSelectedSession();
}

bool MainWindow::startFindFromTree(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    startFindWith(text);
    return true;
}

void MainWindow::startFindWith(const QString& text)
{
    m_findBox->setFocus(Qt::OtherFocusReason);
    m_findBox->deselect();
    m_findBox->end(false);
    m_findBox->insert(text);
}

} // namespace korvane
