#pragma once

// How a start of the program meets a Korvane of the same configuration that
// runs already: "korvane open NAME" and a plain start hand their request to it
// (InstanceChannel) and end; "--new-instance" starts another anyway. With none
// running, "korvane open NAME" checks the name against the session file before
// any window exists, then starts normally and opens the session once loaded.

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

class MainWindow;

struct StartOptions {
    bool open = false;        // "open NAME" was given
    QString name;             // its NAME (a name, FOLDER/NAME, or a key)
    bool newInstance = false; // "--new-instance"
    QString error;            // not empty: the command line is wrong, this says how
};

// arguments as main() got them, the program first.
StartOptions parseStartOptions(const QStringList& arguments);

// Before the application object exists (no display needed): the exit code
// when this process ends here (the running instance took the request, or the
// name cannot be opened: the reason is printed); nothing when the program
// starts its window.
std::optional<int> handOverStart(const QString& configName, const StartOptions& options);

// Once the main window exists: later starts reach it, and a session named on
// the command line opens when the session file is read.
void serveLaterStarts(MainWindow& window, const StartOptions& options);

} // namespace korvane
