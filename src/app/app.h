#pragma once
// The start-up sequence. The program's main() only calls run_app(); test
// harnesses call it with hooks that fail or quit at chosen steps.
#include <functional>

class QWidget;

namespace cuivrane {

struct StartupHooks {
    std::function<void()> after_application;            // right after the application object
    std::function<void(QWidget* window)> after_window;  // right after the main window is built
    std::function<void(QWidget* window)> before_event_loop;
};

int run_app(int& argc, char** argv, const StartupHooks& hooks = {});

}  // namespace cuivrane
