#include "shell/untPTMain.h"

#include <QFileInfo>

namespace korvane {

TfrmPTMain::TfrmPTMain(const QString& configName, QWidget* parent)
    : QMainWindow(parent), FConfig(configName),
      // The passphrase is read once: every session file of this run uses it.
      FSessionDB(std::make_unique<store::TDB>(FConfig.CipherSetting()))
{
    setObjectName(QStringLiteral("frmPTMain"));
    setWindowTitle(QStringLiteral("Korvane"));
    setMinimumSize(640, 480);
    resize(1242, 752);

    FDBFile = FConfig.GetConfig(QString(), QStringLiteral("db"));
    if (!FDBFile.isEmpty() && QFileInfo::exists(FDBFile)) {
        FSessionDB->SetDBFile(FDBFile);
        setWindowTitle(QStringLiteral("Korvane [%1]").arg(QFileInfo(FDBFile).fileName()));
    }
}

TfrmPTMain::~TfrmPTMain() = default;

} // namespace korvane
