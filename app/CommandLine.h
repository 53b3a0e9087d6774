#pragma once

// The commands Korvane runs without a window, for scripts that keep the
// catalogue in step with an inventory:
//
//   korvane import FORMAT PATH [--folder NAME] [--session-file FILE]
//                  [--skip-duplicates] [--dry-run] [--password-stdin]
//   korvane export csv PATH [--session-file FILE] [--with-passwords] [--password-stdin]
//
// They need no display: only a QCoreApplication exists while they run. An
// import prints one line per session imported or skipped, an export what it
// wrote; both exit 0, or 1 after an error
// (to standard error) with nothing written, or 2 when the command line itself
// is wrong. A session file with a master password takes it from the terminal
// without echo, or with --password-stdin from the first line of standard
// input; never from the arguments or the environment.

namespace korvane {

// Whether the arguments name a command ("import", "export") rather than the window.
bool isCommandLineCommand(int argc, char* argv[]);

// Runs it; returns the exit code.
int runCommandLine(int argc, char* argv[]);

} // namespace korvane
