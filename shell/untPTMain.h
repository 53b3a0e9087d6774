#pragma once

// The main window: the session tree, the open sessions, the tab strip and the
// child windows of the sessions. It owns the application's one SessionDB.

#include "shell/untConfig.h"
#include "store/untDB.h"

#include <QMainWindow>

#include <memory>

namespace korvane {

class TfrmPTMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPTMain(const QString& configName, QWidget* parent = nullptr);
    ~TfrmPTMain() override;

    TConfig& Config() { return FConfig; }
    store::TDB& SessionDB() { return *FSessionDB; }
    QString DBFile() const { return FDBFile; }

private:
    TConfig FConfig;
    QString FDBFile;
    std::unique_ptr<store::TDB> FSessionDB;
};

} // namespace korvane
