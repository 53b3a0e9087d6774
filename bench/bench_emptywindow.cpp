// The floor of the start-up benchmark: a Qt program that shows an empty
// QMainWindow of the size of Korvane's first window, and nothing else. It runs
// until it is ended.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1242, 752);
    window.show();
    return app.exec();
}
