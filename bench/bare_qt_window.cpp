// The reference of the start-up benchmark: a Qt Widgets program linked to Qt
// alone, showing one window. Prints "shown" once the window is exposed.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (timer.elapsed() > 20000) return 2;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}
