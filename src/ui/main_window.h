#pragma once
#include <QMainWindow>

namespace cuivrane {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    void refresh_tabs();
    // Unhandled main-thread exceptions from here on: report, then exit code 1.
    static void install_exception_hook();
    static void exception_hook(const QString& report);
};

}  // namespace cuivrane
