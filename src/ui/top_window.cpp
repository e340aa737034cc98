/*
 * Picks, in the order Qt lists top-level widgets, the first visible window that is not a pop-up,
 * tooltip, splash screen or desktop.
 */
#include "ui/top_window.h"

#include <QApplication>
#include <QWidget>

namespace cuivrane::ui {

QWidget* get_main_window() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || !w->isVisible()) continue;
        const Qt::WindowType type = w->windowType();
        // Transient or special windows are skipped, so dialogs are never parented to a menu or a
        // splash screen.
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) continue;
        return w;
    }
    return nullptr;
}

}  // namespace cuivrane::ui
