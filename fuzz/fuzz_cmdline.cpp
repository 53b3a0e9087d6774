// The command line picks the configuration name, which names a settings file:
// no argument may lead that file out of its folder.

#include "config/ConfigName.h"

#include <QFileInfo>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments separated by NUL bytes, as the kernel hands them over.
    QStringList arguments{QStringLiteral("korvane")};
    for (const QByteArray& part : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0'))
        arguments << QString::fromUtf8(part);
    const QString name = parseConfigName(arguments);
    const QString file = settingsFilePath(name);
    const QString folder = settingsFilePath(QStringLiteral("x")).chopped(QStringLiteral("x.conf").size());
    if (!name.isEmpty() && (QFileInfo(file).absolutePath() + QLatin1Char('/') != folder || !file.endsWith(QLatin1String(".conf"))))
        __builtin_trap();
    return 0;
}
