#pragma once
// What the main window offers the pages and the side menu. They reach it
// with qobject_cast<WindowServices*> on the window they were given, and do
// without when that window does not offer it.
#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;

namespace cuivrane {

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The page stack, and a page by its attribute ("fournisseurs_tab"...); a
    // page built on first view is its container. Null when absent.
    virtual QTabWidget* tabs() const = 0;
    virtual QWidget* page(const QString& attribute) const = 0;
    virtual QString theme() const = 0;
    // The program's version as the window shows it.
    virtual QString local_version() const = 0;

    virtual void set_theme(const QString& theme) = 0;
    virtual void update_translations() = 0;
    virtual void refresh_tabs() = 0;
    virtual void set_menu_position(const QString& pos) = 0;

    // The side menu's choices, kept in the settings.
    virtual QString _load_menu_position() const = 0;
    virtual void _save_menu_position(const QString& pos) = 0;
    virtual bool _load_menu_pin_state() const = 0;
    virtual void _save_menu_pin_state(bool pinned) = 0;
};

}  // namespace cuivrane

Q_DECLARE_INTERFACE(cuivrane::WindowServices, "cuivrane.WindowServices/1")
