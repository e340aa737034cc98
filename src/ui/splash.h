#pragma once
class QApplication;
class QWidget;

namespace cuivrane {

// Welcome page, shown once per new version.
bool should_show_welcome();
void show_welcome_page();
// Runs the splash screen through its remaining steps onto the window.
void show_splash_and_launch(QApplication& app, QWidget* main_window);

}  // namespace cuivrane
