#pragma once

// The line under the find box that offers to connect to the server typed
// ("Connect to ops@127.0.0.1:2222"): a flat button as wide as the panel,
// drawn as the chosen row of a list while it is what Enter in the box takes,
// plain otherwise. It never takes the keyboard from the box; a click connects.

#include <QAbstractButton>

namespace korvane {

class ConnectLine : public QAbstractButton {
    Q_OBJECT
public:
    explicit ConnectLine(QWidget* parent = nullptr);

    // The server as typed; the line says it will connect to it.
    void setServer(const QString& server);
    const QString& server() const { return m_server; }
    // Drawn in the palette's Highlight while Enter would connect.
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_server;
    bool m_chosen = false;
};

} // namespace korvane
