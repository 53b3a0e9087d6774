#pragma once

// The tool options dialog: the font of the session tree and the open-session
// list. Modeless; it frees itself when closed. At most one is open at a time:
// ShowOptions() brings the open one to the front instead of making another.

#include <QDialog>

class QFontDialog;
class QLineEdit;
class QPushButton;

namespace korvane {

class DialogHost;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the tree font settings. Closes an options dialog that is still
    // open and becomes the open one; ShowOptions() is the usual way in.
    explicit OptionsDialog(DialogHost& host);
    ~OptionsDialog() override;

    // The open options dialog, or nullptr.
    static OptionsDialog* Current();
    // Brings the open options dialog to the front, or creates and shows one.
    static OptionsDialog* ShowOptions(DialogHost& host);

private Q_SLOTS:
    void btnTreeFontClick();
    void btnOkClick();
    void btnCancelClick();

private:
    DialogHost& m_host;

    QLineEdit* edtTreeFont = nullptr;
    QWidget* btnTreeFont = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace korvane
