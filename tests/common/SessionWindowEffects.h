#pragma once

// What a command of a session window did, as tests of the lock see it: the
// programs it started (as the test's program starter recorded them), then a
// notes window or the session dialog it showed.

#include "dialogs/SessionDialog.h"
#include "notes/NoteWindow.h"

#include <QApplication>
#include <QStringList>

namespace korvane::testing {

inline QStringList sessionWindowEffects(const QStringList& started)
{
    QStringList seen = started;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<NoteWindow*>(widget) && widget->isVisible())
            seen << QStringLiteral("notes");
    }
    if (SessionDialog::current() && SessionDialog::current()->isVisible())
        seen << QStringLiteral("session dialog");
    return seen;
}

} // namespace korvane::testing
