#pragma once
// The window's tray icon, when the desktop has a tray: its menu (show,
// minimise, settings, the update offer, quit), its activations, and the
// notice when a close only hides the window.
#include <QObject>
#include <QSystemTrayIcon>

class QWidget;

namespace cuivrane {

// Whether a tray icon can be shown here.
bool tray_available();

class WindowTray : public QObject {
    Q_OBJECT
public:
    explicit WindowTray(QWidget* window);

    // Shows the icon and its menu; nothing when the desktop has no tray. The
    // menu names the update offer when there is one.
    void build(bool update_available, const QString& remote_version);
    // The icon, when built.
    QSystemTrayIcon* icon() const { return icon_; }
    // A tray is there to bring a hidden window back.
    bool is_shown() const;
    // Hides the window and says the program goes on in the tray; false, and
    // nothing hidden, when there is no tray.
    bool hide_window();

signals:
    void show_requested();
    void settings_requested();
    void update_requested();
    void quit_requested();
    void activated(QSystemTrayIcon::ActivationReason reason);

private:
    QWidget* window_;
    QSystemTrayIcon* icon_ = nullptr;
};

namespace main_window_testing {
// Forces whether the desktop offers a tray (-1: ask the desktop).
void set_tray_available(int available);
}  // namespace main_window_testing

}  // namespace cuivrane
