#include "ui/main_window.h"

#include "bootstrap.h"
#include "utils/log.h"

#include <cstdio>
#include <cstdlib>

namespace cuivrane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Cuivrane - Plateforme de gestion et de pilotage des établissements"));
    resize(1200, 800);
}

void MainWindow::refresh_tabs() {}

void MainWindow::install_exception_hook() { set_main_exception_handler(&MainWindow::exception_hook); }

void MainWindow::exception_hook(const QString& report) {
    startup_trace(QStringLiteral("UNHANDLED EXCEPTION:\n") + report);
    log::critical(QStringLiteral("UNHANDLED EXCEPTION:\n") + report);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace cuivrane
