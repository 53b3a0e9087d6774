#pragma once

// The signals a desktop, a service manager or a terminal sends to end a
// program (SIGTERM at log-out, SIGHUP when the terminal goes, SIGINT for
// Ctrl+C), turned into a Qt signal on the thread that made this object, so
// that Korvane ends through its own exit path instead of dying where it
// stands. The handler only writes the signal's number into a pipe: no Qt call
// runs inside it. After the first one the default action is back, so that a
// second signal ends a Korvane that hangs while it closes. A signal ignored
// when Korvane started (nohup) stays ignored. One instance at a time; its
// destruction restores the default action.

#include <QObject>

class QSocketNotifier;

namespace korvane {

class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

    // The signals this object takes over.
    static QList<int> handledSignals();

Q_SIGNALS:
    // Emitted once, for the first of the signals that arrives.
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_fired = false;
};

} // namespace korvane
