#include "app/WindowPlacement.h"

#include "config/Config.h"
#include "config/TextUtil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korvane {

namespace {

// The normal size of a window that was maximised when it was closed.
constexpr int kMaximisedNormalWidth = 1120;
constexpr int kMaximisedNormalHeight = 700;

} // namespace

void restoreWindowPlacement(QWidget& window, const Config& config)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    auto centreOnPrimary = [&] {
        if (!primary)
            return;
        const QRect screen = primary->geometry();
        window.move((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
    };

    if (config.get(Config::WindowMaximized).toBool()) {
        // Restoring from maximised gives a sensible size in the middle of the work area.
        QScreen* screen = window.screen() ? window.screen() : primary;
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        window.setGeometry((work.width() - kMaximisedNormalWidth) / 2, (work.height() - kMaximisedNormalHeight) / 2,
                           kMaximisedNormalWidth, kMaximisedNormalHeight);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    const QString position = config.get(Config::WindowPosition).toString();
    if (position.isEmpty()) {
        centreOnPrimary();
        return;
    }
    const TextRect rect = textToRect(position);
    if (QGuiApplication::screenAt(QPoint(rect.left, rect.top))) {
        window.move(rect.left, rect.top);
        window.resize(rect.right, rect.bottom); // the minimum size still applies
    } else {
        centreOnPrimary(); // the monitor it was on is gone
    }
}

void saveWindowPlacement(const QWidget& window, Config& config)
{
    if (window.isMaximized()) {
        config.set(Config::WindowMaximized, true);
        return;
    }
    config.set({{Config::WindowMaximized, false},
                {Config::WindowPosition, rectToText({window.x(), window.y(), window.width(), window.height()})}});
}

} // namespace korvane
