#include "keyring/SystemKeyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace korvane::keyring {

namespace {

const QString kService = QStringLiteral("Korvane");
constexpr int kAnswerMs = 5000;

// One entry per session file, named by its absolute path.
QString entryName(const QString& file)
{
    return QStringLiteral("session file %1").arg(QFileInfo(file).absoluteFilePath());
}

// Runs a job to its end: true when it finished without an error. After a
// few seconds without an answer (a keyring waiting for a prompt nobody
// answers) it gives up: false. The answer may still come later and is
// delivered to the job, so a job given up on lives until then and deletes
// itself; the caller's pointer is empty after that.
template <typename JobType>
bool run(std::unique_ptr<JobType>& job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        QObject::connect(job.get(), &QKeychain::Job::finished, job.get(), &QObject::deleteLater);
        job.release();
        return false;
    }
    return job->error() == QKeychain::NoError;
}

} // namespace

bool isAvailable()
{
    // libdbus would otherwise try to start a bus of its own through X11.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

std::shared_ptr<const catalog::FileKey> rememberedKey(const QString& file)
{
    if (!isAvailable())
        return nullptr;
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
    job->setKey(entryName(file));
    if (!run(job))
        return nullptr;
    QByteArray stored = job->binaryData();
    std::shared_ptr<const catalog::FileKey> key;
    if (stored.size() == 4 + catalog::kPageKeyBytes) {
        const int iterations = qFromBigEndian<qint32>(stored.constData());
        QFile head(file);
        if (iterations > 0 && head.open(QIODevice::ReadOnly))
            key = catalog::makeFileKey(stored.mid(4), head.read(catalog::kSaltBytes), iterations);
    }
    catalog::wipeBytes(stored);
    return key;
}

bool remember(const QString& file, const catalog::FileKey& key)
{
    if (!isAvailable())
        return false;
    QByteArray secret(4, '\0');
    qToBigEndian<qint32>(key.iterations, secret.data());
    secret.append(key.key.bytes());
    auto job = std::make_unique<QKeychain::WritePasswordJob>(kService);
    job->setKey(entryName(file));
    job->setBinaryData(secret);
    catalog::wipeBytes(secret);
    return run(job);
}

void forget(const QString& file)
{
    if (!isAvailable())
        return;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
    job->setKey(entryName(file));
    run(job);
}

} // namespace korvane::keyring
