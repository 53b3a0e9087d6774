#pragma once

// Answers modal dialogs while a test waits on the window that opened them:
// each step names the dialog it expects (its objectName) and what to do in
// it. Dialogs of a name given to cancelOthers are cancelled when no step
// waits for them.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

namespace korvane::test {

class DialogScript : public QObject {
public:
    using Act = std::function<void(QWidget* dialog)>;

    DialogScript()
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogScript::poll);
        m_timer.start(10);
    }

    void expect(const QString& dialog, Act act) { m_steps.append({dialog, std::move(act)}); }
    void cancelOthers(const QString& dialog) { m_cancelled << dialog; }
    bool done() const { return m_steps.isEmpty(); }
    // The dialogs seen, in order.
    QStringList seen;

    // Types text into the named field (emptied first) and clicks the named button.
    static void type(QWidget* dialog, const QString& field, const QString& text)
    {
        auto* edit = dialog->findChild<QLineEdit*>(field);
        QVERIFY2(edit, qPrintable(field));
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    static void click(QWidget* dialog, const QString& button)
    {
        auto* target = dialog->findChild<QAbstractButton*>(button);
        QVERIFY2(target, qPrintable(button));
        QTest::mouseClick(target, Qt::LeftButton);
    }

private:
    struct Step {
        QString dialog;
        Act act;
    };

    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A step at work (a password being checked runs the event loop) is not interrupted.
        if (!modal || m_busy || !modal->isVisible())
            return;
        const QString name = modal->objectName();
        m_busy = true;
        if (!m_steps.isEmpty() && m_steps.first().dialog == name) {
            const Step step = m_steps.takeFirst();
            seen << name;
            step.act(modal);
        } else if (m_cancelled.contains(name)) {
            seen << name;
            click(modal, QStringLiteral("cancelButton"));
        }
        m_busy = false;
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_cancelled;
    bool m_busy = false;
};

} // namespace korvane::test
