#include "app/ExitSignals.h"

#include <QList>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

// Written by the handler, read on the main thread. Both ends close on exec, so
// no program Korvane starts inherits them.
int s_pipe[2] = {-1, -1};
// The signals whose handler is ours now.
QList<int> s_taken;

void restoreDefaults()
{
    for (int number : std::as_const(s_taken)) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
    s_taken.clear();
}

extern "C" void onExitSignal(int number)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QList<int> ExitSignals::handledSignals()
{
    return {SIGTERM, SIGHUP, SIGINT};
}

ExitSignals::ExitSignals(QObject* parent) : QObject(parent)
{
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return; // the signals keep their default action: Korvane still ends
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::readPipe);
    for (int number : handledSignals()) {
        // A signal ignored from the start (nohup) stays ignored.
        struct sigaction previous = {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onExitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) == 0)
            s_taken << number;
    }
}

ExitSignals::~ExitSignals()
{
    restoreDefaults();
}

void ExitSignals::readPipe()
{
    unsigned char byte = 0;
    int first = 0;
    while (::read(s_pipe[0], &byte, 1) == 1) {
        if (!first)
            first = byte;
    }
    if (!first || m_fired)
        return;
    m_fired = true;
    restoreDefaults();
    Q_EMIT received(first);
}

} // namespace korvane
