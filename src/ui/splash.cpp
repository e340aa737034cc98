#include "ui/splash.h"

namespace cuivrane {

bool should_show_welcome() { return false; }
void show_welcome_page() {}
void show_splash_and_launch(QApplication&, QWidget*) {}

}  // namespace cuivrane
