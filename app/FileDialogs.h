#pragma once

// File dialogs of the main window, with one seam through which tests choose
// the file instead of a user.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace korvane {

struct FileRequest {
    bool save = false;      // a "save as" dialog (asks before overwriting)
    QString title;
    QString filter;         // Qt filter text, e.g. "*.dat (*.dat)"
    QString proposedFile;   // path or name proposed to the user
    QString defaultSuffix = QStringLiteral("dat"); // added to a name typed without one; empty: none
    bool folder = false;    // a folder is chosen, not a file
    bool multiple = false;  // several existing files may be chosen (runFilesDialog)
    QStringList proposedFiles; // with multiple: the files chosen to begin with
};

// The chosen path, or the empty text when the user cancelled.
QString runFileDialog(QWidget* owner, const FileRequest& request);

// The chosen files of a request with multiple set; empty when the user cancelled.
// A test handler answers several files as lines of its text.
QStringList runFilesDialog(QWidget* owner, const FileRequest& request);

using FileHandler = std::function<QString(const FileRequest&)>;
// Tests: every file dialog goes to the handler instead. Empty restores the real ones.
void setFileDialogHandler(FileHandler handler);

} // namespace korvane
