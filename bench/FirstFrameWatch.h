#pragma once

// Watches the X server, from outside, for the first frame of another
// process's window: the first drawing into a top-level window that the
// process has mapped (X Damage). What the process does before (loading its
// libraries, its start-up work) is all inside the time.

#include <QtGlobal>

#include <unordered_set>

using Display = struct _XDisplay;

namespace korvane::bench {

class FirstFrameWatch {
public:
    FirstFrameWatch();
    ~FirstFrameWatch();
    FirstFrameWatch(const FirstFrameWatch&) = delete;
    FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

    // False without a display or without the Damage extension.
    bool isValid() const { return m_display != nullptr; }
    // The CLOCK_MONOTONIC time of the first drawing into a window of pid
    // after it was mapped; 0 when none came within timeoutMs.
    qint64 waitForFirstFrame(qint64 pid, int timeoutMs);

private:
    qint64 pidOf(unsigned long window) const;

    Display* m_display = nullptr;
    int m_damageEventBase = 0;
    unsigned long m_pidAtom = 0;
};

} // namespace korvane::bench
