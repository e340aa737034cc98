#pragma once
// The main window's size rules and the screen area they start from. The
// available screen size comes through a seam so tests choose the screen.
#include <QSize>
#include <optional>

class QWidget;

namespace cuivrane {

// The available area of the primary screen (or the size set for tests).
QSize available_screen_size();
// The available area of the screen `widget` is on (or the size set for tests).
QSize available_screen_size_for(const QWidget* widget);

// 92 % of the available area (truncated), capped at 1200 by 800.
QSize default_window_size(const QSize& available);
// The stored size, each side capped at the available one.
QSize opening_window_size(const QSize& stored, const QSize& available);
// Below 760 px high or 1100 px wide.
bool is_compact_size(const QSize& size);

inline constexpr int kMinimumWindowWidth = 720;
inline constexpr int kMinimumWindowHeight = 520;

namespace window_geometry_testing {
// Replaces the screen's available size; nullopt goes back to the real screen.
void set_available_screen_size(std::optional<QSize> size);
}  // namespace window_geometry_testing

}  // namespace cuivrane
