#pragma once

// The tool options dialog: the font of the session tree and the open-session
// list, which checks the reachability monitor makes, and the minutes of
// idleness after which a session file with a master password locks.
// Modeless; it frees itself when closed. At most one is open at a time:
// showOptions() brings the open one to the front instead of making another.

#include <QDialog>

class QComboBox;
class QFontDialog;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvane {

class DialogHost;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the tree font settings. Closes an options dialog that is still
    // open and becomes the open one; showOptions() is the usual way in.
    explicit OptionsDialog(DialogHost& host);
    ~OptionsDialog() override;

    // The open options dialog, or nullptr.
    static OptionsDialog* current();
    // Brings the open options dialog to the front, or creates and shows one.
    static OptionsDialog* showOptions(DialogHost& host);

private Q_SLOTS:
    void chooseTreeFont();
    void applyOptions();
    void cancel();

private:
    DialogHost& m_host;

    QLineEdit* m_fontSampleEdit = nullptr;
    QWidget* m_fontButton = nullptr;
    QComboBox* m_reachChecksBox = nullptr;
    QString m_storedReachChecks;
    QSpinBox* m_idleLockSpin = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace korvane
