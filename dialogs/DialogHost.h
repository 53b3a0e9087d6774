#pragma once

// What the editing dialogs need from the main window. The main window
// implements it; tests can give the dialogs a small host of their own.

#include <QString>

class QWidget;

namespace korvane {

class Config;

namespace catalog {
class Catalog;
}

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The application's one catalogue: the folders and sessions of the open file.
    virtual catalog::Catalog& sessionCatalog() = 0;
    // Path of the current session file (the key folder lives beside it).
    virtual QString sessionFile() const = 0;
    // Selects the node of a folder or session key in the tree (the one a
    // dialog has just saved), so that the keyboard goes on from there.
    virtual void selectTreeNode(const QString& key) = 0;

    // The settings of this run; the window follows their changed() signal.
    virtual Config& config() = 0;

    // The application's error report: shows an error's text to the user.
    virtual void reportError(const QString& text) = 0;

    // The window that owns the dialogs.
    virtual QWidget* hostWindow() = 0;
};

} // namespace korvane
