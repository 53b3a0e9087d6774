#include "app/MainWindow.h"

#include "widgets/ImageButton.h"
#include "platform/WindowSystem.h"
#include "ssh/SshSessionWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace korvane {

using platform::WindowHandle;
using platform::WindowSystem;

namespace {

// PuTTY fetches a paste 1-6 ms after the key; a PuTTY that has not asked by
// then is stuck, and gets its Return anyway.
constexpr int kFetchTimeoutMs = 500;
constexpr int kPastesPerPass = 4;
// Lines sent in this run, for Up and Down. Kept in memory only: they may hold secrets.
constexpr int kHistoryLines = 50;

const char* const kLinePlaceholder = "Type a command; Enter runs it in every session with \"Typing Input\" ticked";
const char* const kRealTimePlaceholder = "Real Time: every key goes at once to the sessions with \"Typing Input\" ticked";

// Marks what receives input while every key goes out at once.
const char* const kRealTimeMark = "QCheckBox { background-color: #f0a020; color: black; }";
const char* const kRealTimeLabel = "QLabel { background-color: #f0a020; color: black; padding: 0 4px; }";

struct KeyStroke {
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers modifiers;
};

// A printable character as the key that types it on a US keyboard, for key
// events that carry no keycode of the window system (made up by programs).
KeyStroke strokeForChar(QChar c)
{
    const char ch = c.toLatin1();
    if (ch >= 'a' && ch <= 'z')
        return {Qt::Key(Qt::Key_A + (ch - 'a')), Qt::NoModifier};
    if (ch >= 'A' && ch <= 'Z')
        return {Qt::Key(Qt::Key_A + (ch - 'A')), Qt::ShiftModifier};
    if (ch >= '0' && ch <= '9')
        return {Qt::Key(Qt::Key_0 + (ch - '0')), Qt::NoModifier};
    static const struct {
        char plain, shifted;
        Qt::Key key;
    } symbols[] = {{' ', ' ', Qt::Key_Space},        {';', ':', Qt::Key_Semicolon},   {'=', '+', Qt::Key_Equal},
                   {',', '<', Qt::Key_Comma},        {'-', '_', Qt::Key_Minus},       {'.', '>', Qt::Key_Period},
                   {'/', '?', Qt::Key_Slash},        {'`', '~', Qt::Key_QuoteLeft},   {'[', '{', Qt::Key_BracketLeft},
                   {'\\', '|', Qt::Key_Backslash}, {']', '}', Qt::Key_BracketRight}, {'\'', '"', Qt::Key_Apostrophe}};
    for (const auto& symbol : symbols) {
        if (ch == symbol.plain)
            return {symbol.key, Qt::NoModifier};
        if (ch == symbol.shifted && ch != ' ')
            return {symbol.key, Qt::ShiftModifier};
    }
    static const char shiftedDigits[] = ")!@#$%^&*(";
    for (int digit = 0; digit < 10; ++digit) {
        if (ch == shiftedDigits[digit])
            return {Qt::Key(Qt::Key_0 + digit), Qt::ShiftModifier};
    }
    return {};
}

// The keys the typing input passes on as they are; 0 for the rest.
Qt::Key typedKeyFor(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12))
        return Qt::Key(qtKey);
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Qt::Key_Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Qt::Key_Return;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete: return Qt::Key(qtKey);
    default: return Qt::Key(0);
    }
}

KeyStroke strokeFor(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const KeyStroke stroke = strokeForChar(text.at(0));
        if (stroke.key)
            return stroke;
    }
    return {typedKeyFor(event->key()), modifiers};
}

bool isModifierKey(int qtKey)
{
    return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt || qtKey == Qt::Key_Meta ||
           qtKey == Qt::Key_AltGr || qtKey == Qt::Key_Super_L || qtKey == Qt::Key_Super_R || qtKey == Qt::Key_CapsLock ||
           qtKey == Qt::Key_NumLock;
}

// The keys the input line itself still acts on: the ones that type or delete
// a character and the clipboard commands. Caret movement and the rest are
// taken from it, so the line shows exactly what was typed.
bool reachesLine(const QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return true;
    return event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Copy) ||
           event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
           event->matches(QKeySequence::Undo) || event->matches(QKeySequence::SelectAll);
}

// The typing input bar: Send pastes a line into every selected SSH window and
// runs it there, Real Time forwards each key the moment it is typed.
//
// Everything that reaches the sessions runs one job at a time: a Send waits
// (with the event loop running) until every PuTTY has fetched the paste, and
// keys typed meanwhile follow its Return instead of overtaking it.
class TypingInput : public QObject {
public:
    TypingInput(MainWindow* main, QCheckBox* realMode, QCheckBox* all, QLineEdit* command, ImageButton* send,
                 QLabel* targets)
        : QObject(main), m_main(main), cbRealMode(realMode), cbxAll(all), edtCommand(command), btnSend(send),
          lblTargets(targets)
    {
        setObjectName(QStringLiteral("TypingInput"));
        m_fetchTimer = new QTimer(this);
        m_fetchTimer->setSingleShot(true);
        connect(m_fetchTimer, &QTimer::timeout, this, &TypingInput::FinishSend);
        connect(btnSend, &ImageButton::clicked, this, &TypingInput::btnSendClick);
        connect(cbxAll, &QCheckBox::toggled, this, &TypingInput::cbxAllClick);
        connect(cbRealMode, &QCheckBox::toggled, this, &TypingInput::ScheduleRefresh);
        connect(cbRealMode, &QCheckBox::toggled, this, &TypingInput::ShowPlaceholder);
        ShowPlaceholder();
        connect(&WindowSystem::instance(), &WindowSystem::selectionRequested, this, &TypingInput::selectionRequested);
        edtCommand->installEventFilter(this);
        m_main->clientArea()->viewport()->installEventFilter(this);
        Refresh();
    }

    void btnSendClick()
    {
        const QString text = edtCommand->text();
        if (text.isEmpty())
            return;
        edtCommand->clear();
        Remember(text);
        Enqueue([this, text] { return StartSend(text); });
    }

    void cbxAllClick(bool checked)
    {
        for (QMdiSubWindow* child : m_main->MDIChildren()) {
            if (auto* putty = qobject_cast<SshSessionWindow*>(child))
                putty->typingInputBox()->setChecked(checked);
        }
    }

    // Returns true when the key is taken from the line.
    bool edtCommandKeyDown(QKeyEvent* event)
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool plainKey = !(event->modifiers() & ~Qt::KeypadModifier);
        if (!cbRealMode->isChecked() && plainKey) {
            // Without Real Time the line is a command line: Enter sends it as the
            // send button does, Up and Down bring back the lines sent before.
            if (enter) {
                btnSendClick();
                return true;
            }
            if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
                Recall(event->key() == Qt::Key_Up ? -1 : 1);
                return true;
            }
        }
        if (cbRealMode->isChecked() && !isModifierKey(event->key())) {
            const quint32 scanCode = event->nativeScanCode();
            const quint32 nativeModifiers = event->nativeModifiers();
            const KeyStroke stroke = strokeFor(event);
            Enqueue([this, scanCode, nativeModifiers, stroke] {
                WindowSystem& ws = WindowSystem::instance();
                for (const QPointer<SshSessionWindow>& form : SelectedWindows()) {
                    if (!form) // closed while an earlier one was served
                        continue;
                    // The exact key the user pressed, whatever the keyboard layout.
                    if (scanCode)
                        ws.postNativeKey(form->puttyWindow(), scanCode, nativeModifiers);
                    else if (stroke.key)
                        ws.postKeyToWindow(form->puttyWindow(), stroke.key, stroke.modifiers);
                }
                return true;
            });
            if (enter)
                edtCommand->clear();
        }
        return !reachesLine(event);
    }

    // Tab in Real Time goes to the sessions, once and without modifiers, and the
    // focus stays in the line; with no session selected it moves the focus as usual.
    bool DialogKey(QKeyEvent* event)
    {
        if (!cbRealMode->isChecked() || m_main->focusWidget() != edtCommand)
            return false;
        if (SelectedWindows().isEmpty())
            return false;
        const quint32 scanCode = event->key() == Qt::Key_Tab ? event->nativeScanCode() : 0;
        Enqueue([this, scanCode] {
            WindowSystem& ws = WindowSystem::instance();
            for (const QPointer<SshSessionWindow>& form : SelectedWindows()) {
                if (!form)
                    continue;
                if (scanCode)
                    ws.postNativeKey(form->puttyWindow(), scanCode, 0);
                else
                    ws.postKeyToWindow(form->puttyWindow(), Qt::Key_Tab, Qt::NoModifier);
            }
            return true;
        });
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edtCommand) {
            if (event->type() == QEvent::ShortcutOverride && cbRealMode->isChecked()) {
                // Ctrl+R, Ctrl+N and the like belong to the sessions, not to our menus.
                event->accept();
                return true;
            }
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                    return DialogKey(key);
                return edtCommandKeyDown(key);
            }
        } else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
            ScheduleRefresh();
        }
        return false;
    }

private:
    using PingJob = std::function<bool()>; // false: still running, FinishSend ends it

    void ShowPlaceholder()
    {
        edtCommand->setPlaceholderText(
            QString::fromUtf8(cbRealMode->isChecked() ? kRealTimePlaceholder : kLinePlaceholder));
    }

    void Remember(const QString& line)
    {
        if (m_history.isEmpty() || m_history.constLast() != line)
            m_history.append(line);
        while (m_history.size() > kHistoryLines)
            m_history.removeFirst();
        m_recalled = m_history.size();
        m_draft.clear();
    }

    // step -1: the line sent before the one shown; +1: the one after it, and
    // past the last the line that was being typed.
    void Recall(int step)
    {
        const qsizetype target = m_recalled + step;
        if (target < 0 || target > m_history.size())
            return;
        if (m_recalled == m_history.size())
            m_draft = edtCommand->text();
        m_recalled = target;
        edtCommand->setText(target == m_history.size() ? m_draft : m_history.at(target));
    }

    struct TTarget {
        QPointer<SshSessionWindow> form;
        WindowHandle handle = 0;
        bool fetched = false;
    };

    // Computed afresh at every use, in the main window's child order.
    QList<QPointer<SshSessionWindow>> SelectedWindows() const
    {
        QList<QPointer<SshSessionWindow>> selected;
        for (QMdiSubWindow* child : m_main->MDIChildren()) {
            auto* putty = qobject_cast<SshSessionWindow*>(child);
            if (putty && putty->typingInputBox()->isChecked())
                selected << putty;
        }
        return selected;
    }

    void Enqueue(PingJob job)
    {
        m_queue.append(std::move(job));
        RunQueue();
    }

    void RunQueue()
    {
        // Key posting runs the event loop: a key typed meanwhile lands in the
        // queue instead of running inside the job before it.
        while (!m_busy && !m_queue.isEmpty()) {
            const PingJob job = m_queue.takeFirst();
            m_busy = true;
            if (job())
                m_busy = false;
        }
    }

    bool StartSend(const QString& text)
    {
        // No carriage return with the text: a shell with bracketed paste would
        // not run a pasted one, one without would. The Return key after the
        // paste runs the line exactly once either way.
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(text, QClipboard::Clipboard);
        // PuTTY's Shift+Insert pastes the primary selection.
        if (clipboard->supportsSelection())
            clipboard->setText(text, QClipboard::Selection);
        m_pending.clear();
        m_toPaste = SelectedWindows();
        m_finishScheduled = false;
        if (m_toPaste.isEmpty())
            return true;
        PasteNext();
        return false;
    }

    // A few windows per pass of the event loop: each key costs a round trip
    // to the window system, and twenty in a row would hold up the user.
    void PasteNext()
    {
        WindowSystem& ws = WindowSystem::instance();
        for (int sent = 0; sent < kPastesPerPass && !m_toPaste.isEmpty();) {
            const QPointer<SshSessionWindow> form = m_toPaste.takeFirst();
            if (!form || !ws.isWindow(form->puttyWindow()))
                continue; // closed meanwhile
            m_pending.append({form, form->puttyWindow(), false});
            ws.sendKeyWithModifier(form->puttyWindow(), Qt::Key_Insert, Qt::ShiftModifier);
            ++sent;
        }
        if (!m_toPaste.isEmpty()) {
            QTimer::singleShot(0, this, &TypingInput::PasteNext);
            return;
        }
        if (m_pending.isEmpty()) {
            m_busy = false;
            RunQueue();
            return;
        }
        m_fetchTimer->start(kFetchTimeoutMs);
        FinishWhenFetched();
    }

    void selectionRequested(WindowHandle requestor, bool contents)
    {
        if (!contents || m_pending.isEmpty())
            return;
        WindowSystem& ws = WindowSystem::instance();
        for (TTarget& target : m_pending) {
            if (!target.fetched && ws.sameClient(requestor, target.handle)) {
                target.fetched = true;
                break;
            }
        }
        FinishWhenFetched();
    }

    void FinishWhenFetched()
    {
        if (m_finishScheduled || !m_toPaste.isEmpty() || m_pending.isEmpty())
            return;
        for (const TTarget& target : std::as_const(m_pending)) {
            if (!target.fetched)
                return;
        }
        // Queued: the answer to the last request goes out before the Returns.
        m_finishScheduled = true;
        QTimer::singleShot(0, this, &TypingInput::FinishSend);
    }

    void FinishSend()
    {
        if (m_pending.isEmpty())
            return;
        m_fetchTimer->stop();
        const QList<TTarget> targets = std::exchange(m_pending, {});
        WindowSystem& ws = WindowSystem::instance();
        for (const TTarget& target : targets) {
            if (target.form && ws.isWindow(target.handle))
                ws.sendKeyWithModifier(target.handle, Qt::Key_Return, Qt::NoModifier);
        }
        m_busy = false;
        RunQueue();
    }

    void ScheduleRefresh()
    {
        if (m_refreshScheduled)
            return;
        m_refreshScheduled = true;
        QTimer::singleShot(0, this, &TypingInput::Refresh);
    }

    // Shows how many sessions receive input, and marks them while Real Time is on.
    void Refresh()
    {
        m_refreshScheduled = false;
        const bool realTime = cbRealMode->isChecked();
        QStringList names;
        for (QMdiSubWindow* child : m_main->MDIChildren()) {
            auto* putty = qobject_cast<SshSessionWindow*>(child);
            if (!putty)
                continue;
            QCheckBox* box = putty->typingInputBox();
            connect(box, &QCheckBox::toggled, this, &TypingInput::ScheduleRefresh, Qt::UniqueConnection);
            const QString mark = realTime && box->isChecked() ? QString::fromLatin1(kRealTimeMark) : QString();
            if (box->styleSheet() != mark)
                box->setStyleSheet(mark);
            if (box->isChecked())
                names << putty->windowTitle();
        }
        const auto count = names.size();
        lblTargets->setText(count == 0   ? QStringLiteral("no session")
                            : count == 1 ? QStringLiteral("1 session")
                                         : QStringLiteral("%1 sessions").arg(count));
        lblTargets->setToolTip(count == 0 ? QStringLiteral("Tick \"Typing Input\" in a session window to type into it")
                                          : names.join(QLatin1Char('\n')));
        const QString labelStyle = realTime && count > 0 ? QString::fromLatin1(kRealTimeLabel) : QString();
        if (lblTargets->styleSheet() != labelStyle)
            lblTargets->setStyleSheet(labelStyle);
    }

    MainWindow* m_main;
    QCheckBox* cbRealMode;
    QCheckBox* cbxAll;
    QLineEdit* edtCommand;
    ImageButton* btnSend;
    QLabel* lblTargets;
    QTimer* m_fetchTimer = nullptr;
    QList<PingJob> m_queue;
    QStringList m_history;
    qsizetype m_recalled = 0; // position in m_history of the line shown; its size: a new line
    QString m_draft;          // what was typed before going back in the history
    QList<QPointer<SshSessionWindow>> m_toPaste; // selected, Shift+Insert not sent yet
    QList<TTarget> m_pending;                    // Shift+Insert sent, Return not yet
    bool m_busy = false;
    bool m_finishScheduled = false;
    bool m_refreshScheduled = false;
};

} // namespace

void MainWindow::CreateTypingInput()
{
    auto* targets = new QLabel(pnlBTMain);
    targets->setObjectName(QStringLiteral("lblTypingTargets"));
    if (auto* bar = qobject_cast<QHBoxLayout*>(pnlBTMain->layout()))
        bar->addWidget(targets);
    FTypingInput = new TypingInput(this, cbRealMode, cbxAll, edtCommand, btnSend, targets);
}

} // namespace korvane
