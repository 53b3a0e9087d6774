#include "resources/AppIcon.h"

#include "resources/ResourcePicture.h"

#include <QCoreApplication>
#include <QPixmap>

#include <future>
#include <vector>

namespace korvane {

namespace {

// The sizes drawn from resources/icons/korvane.svg, the same files the
// installation puts into the icon theme.
std::vector<QImage> readIconPictures()
{
    std::vector<QImage> pictures;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage picture = readResourcePicture(QStringLiteral(":/icons/korvane-%1.png").arg(size));
        if (picture.size() == QSize(size, size))
            pictures.push_back(picture);
    }
    return pictures;
}

QIcon* s_icon = nullptr;
std::future<std::vector<QImage>> s_pictures;

} // namespace

void prepareKorvaneIcon()
{
    if (!s_icon && !s_pictures.valid())
        s_pictures = std::async(std::launch::async, readIconPictures);
}

QIcon korvaneIcon()
{
    // Made once: every new icon would fill the pixmap cache with its own scaled
    // copies for each session window. It goes with the application object,
    // which it must not outlive.
    if (!s_icon) {
        // QImage may be read on any thread; pixmaps are made on this one.
        const std::vector<QImage> pictures = s_pictures.valid() ? s_pictures.get() : readIconPictures();
        s_icon = new QIcon;
        for (const QImage& picture : pictures)
            s_icon->addPixmap(QPixmap::fromImage(picture));
        qAddPostRoutine([] {
            delete s_icon;
            s_icon = nullptr;
        });
    }
    return *s_icon;
}

} // namespace korvane
