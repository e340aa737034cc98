#pragma once
// Every dialog fits the screen it opens on, title bar included, even on a
// 1366 × 768 laptop: a dialog taller or wider than the screen's free area is
// brought down to it (its layout shrinks, scroll areas scroll) and placed on
// the screen. Installed once for the whole application.
#include <QSize>

class QCoreApplication;
class QDialog;
class QWidget;

namespace cuivrane::ui {

// Room the window system's frame takes around a dialog (title bar, borders).
inline constexpr QSize kDialogFrame(16, 40);

// The largest size `dialog` may take on the screen it opens on.
QSize dialog_room(const QWidget* dialog);
// Brings `dialog` within dialog_room; its own minimum size still holds.
void fit_dialog_to_screen(QDialog* dialog);
// Every dialog shown from now on is fitted as it shows. Safe to call again.
void install_dialog_screen_fit(QCoreApplication* app);

}  // namespace cuivrane::ui
