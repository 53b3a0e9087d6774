#include "app/FileDialogs.h"

#include <QFileDialog>

namespace korvane {

namespace {
FileHandler& handler()
{
    static FileHandler instance;
    return instance;
}
} // namespace

QString runFileDialog(QWidget* owner, const FileRequest& request)
{
    if (handler())
        return handler()(request);
    QFileDialog dialog(owner, request.title);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.proposedFile.isEmpty())
        dialog.selectFile(request.proposedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void setFileDialogHandler(FileHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace korvane
