#pragma once
// The window that pages parent their message boxes and file dialogs to,
// found without knowing the main window's class.
class QWidget;

namespace cuivrane::ui {

// The first visible top-level window of the application (menus, tooltips
// and pop-ups aside); nullptr when no window is visible.
QWidget* get_main_window();

}  // namespace cuivrane::ui
