#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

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
    if (request.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!request.proposedFile.isEmpty())
            dialog.setDirectory(request.proposedFile);
    } else if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.proposedFile.isEmpty() && !request.folder)
        dialog.selectFile(request.proposedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QStringList runFilesDialog(QWidget* owner, const FileRequest& request)
{
    if (handler())
        return handler()(request).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFileDialog dialog(owner, request.title);
    dialog.setNameFilter(request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!request.proposedFile.isEmpty())
        dialog.setDirectory(request.proposedFile);
    // Several names in the name field are each quoted.
    QStringList quoted;
    for (const QString& file : request.proposedFiles)
        quoted << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
    if (!quoted.isEmpty())
        dialog.selectFile(quoted.join(QLatin1Char(' ')));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void setFileDialogHandler(FileHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace korvane
