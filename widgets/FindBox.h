#pragma once

// The find box above the session tree: a line edit that says what it is for,
// with a clear button and a connect button. It only reports what the user
// does; the main window filters the tree and moves through it.
//
// Typing (and what an input method is still composing: Korean is found
// syllable by syllable as it is typed) reports the text; Down and Up ask to
// move through the rows found, Enter to open the one chosen; Esc clears the
// box, and in an empty box gives up the keyboard. Ctrl+Enter and the connect
// button ask to connect to the text as an address.

#include <QLineEdit>

class QAction;

namespace korvane {

class FindBox : public QLineEdit {
    Q_OBJECT
public:
    explicit FindBox(QWidget* parent = nullptr);

    // The text shown, with what an input method is composing at the cursor.
    QString findText() const;
    // Whether the text looks like an address to connect to: user@host (with
    // a port after a colon), or anything after a scheme such as ssh://.
    static bool looksLikeAddress(const QString& text);
    QAction* connectAction() const { return m_connectAction; }

Q_SIGNALS:
    void findTextChanged(const QString& text);
    // Down: 1, Up: -1.
    void stepRequested(int step);
    void openRequested();
    void quickConnectRequested(const QString& text);
    // Esc in the empty box.
    void dismissed();
    // The box got the keyboard: finding is likely to begin.
    void focused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void reportText();

    QAction* m_connectAction = nullptr;
    QString m_preedit;
    QString m_reported;
    bool m_composing = false;
};

} // namespace korvane
