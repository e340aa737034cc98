/*
 * Computes the main window's sizes from the available screen area. When a test override is set, it
 * replaces the real screen in both lookups.
 */
#include "ui/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace cuivrane {
namespace {
std::optional<QSize> g_screen_override;
}

QSize available_screen_size() {
    if (g_screen_override) return *g_screen_override;
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().size();
    // With no primary screen, a fixed 1200 by 800 area is used.
    return {1200, 800};
}

QSize available_screen_size_for(const QWidget* widget) {
    if (g_screen_override) return *g_screen_override;
    if (widget) {
        const QWidget* window = widget->window();
        if (QScreen* screen = window->screen()) return screen->availableGeometry().size();
    }
    // A null widget, or a window with no screen, falls back to the primary screen.
    return available_screen_size();
}

QSize default_window_size(const QSize& available) {
    // Integer arithmetic: 92 % truncated, without floating-point surprises.
    const int width = static_cast<int>(static_cast<qint64>(available.width()) * 92 / 100);
    const int height = static_cast<int>(static_cast<qint64>(available.height()) * 92 / 100);
    return {std::min(width, 1200), std::min(height, 800)};
}

QSize opening_window_size(const QSize& stored, const QSize& available) {
    // Example: a stored 1400 by 900 on a 1280 by 720 area opens at 1280 by 720. No minimum is
    // applied here.
    return {std::min(stored.width(), available.width()), std::min(stored.height(), available.height())};
}

// Either side below its threshold is enough: 1200 by 750 counts as compact because of its height.
bool is_compact_size(const QSize& size) { return size.height() < 760 || size.width() < 1100; }

namespace window_geometry_testing {
void set_available_screen_size(std::optional<QSize> size) { g_screen_override = size; }
}  // namespace window_geometry_testing

}  // namespace cuivrane
