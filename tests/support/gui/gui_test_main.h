#pragma once
// main() for widget tests: web views need shared OpenGL contexts set before
// the application exists, and every test process gets its own HOME so the
// web engine's profile never touches the real one. The offscreen platform
// has no OpenGL, so a shown web view draws through Qt Quick's software renderer.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#define CUIVRANE_GUI_TEST_MAIN(TestClass)                                                \
    int main(int argc, char** argv) {                                                    \
        QTemporaryDir cuivrane_home;                                                     \
        qputenv("HOME", cuivrane_home.path().toUtf8());                                  \
        qputenv("XDG_RUNTIME_DIR", cuivrane_home.path().toUtf8());                       \
        QFile::setPermissions(cuivrane_home.path(),                                      \
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |         \
                                  QFileDevice::ExeOwner);                                \
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))                             \
            qputenv("QT_QUICK_BACKEND", "software");                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                      \
        QApplication app(argc, argv);                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                         \
        TestClass tc;                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                       \
        return QTest::qExec(&tc, argc, argv);                                            \
    }
