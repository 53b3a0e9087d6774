#pragma once

// Opening an SSH session: PuTTY is started with the session's credentials and
// its window is taken into a new child window of the main window.

#include "catalog/SessionRecord.h"
#include "platform/WindowSystem.h"

#include <QSize>
#include <QString>

namespace korvane {

class SessionHost;
class SshSessionWindow;

namespace ssh {

// The new child window, or nullptr when PuTTY could not be started or showed
// no window in time (the host's error report has said why). folderName is the
// name of the session's folder (empty: none), shown in the caption.
SshSessionWindow* openSshSession(SessionHost& host, const catalog::SessionRecord& record, const QString& folderName);

// The PuTTY program: "putty/putty" beside Korvane, else putty on the search path.
QString puttyProgram();

// Starts PuTTY for a session record and waits for its main window, parked at
// parkSize. False, with error saying why, when it cannot be started; window
// is 0 when PuTTY showed no window in time.
bool startPutty(SessionHost& host, const catalog::SessionRecord& record, QSize parkSize, qint64* pid,
                platform::WindowHandle* window, QString* error);

namespace testing {
// Tests: start this program instead of PuTTY (empty: the real one).
void setPuttyProgram(const QString& program);
} // namespace testing

} // namespace ssh
} // namespace korvane
