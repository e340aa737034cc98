#pragma once
// A main window offering the window's services to a page or the side menu
// under test: the page stack and pages it is given, and a record of the
// calls that change the window.
#include "ui/window_services.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QTabWidget>
#include <stdexcept>

namespace cuivrane::test {

class FakeWindowServices : public QMainWindow, public WindowServices {
    Q_OBJECT
    Q_INTERFACES(cuivrane::WindowServices)
public:
    QStringList calls;                 // "set_theme:dark", "refresh_tabs"...
    QTabWidget* stack = nullptr;       // what tabs() gives
    QHash<QString, QWidget*> pages;    // what page() gives, by attribute
    bool fail_menu = false;            // set_menu_position throws
    QString LOCAL_VERSION = QStringLiteral("3.1.4 <rc>");

    QTabWidget* tabs() const override { return stack; }
    QWidget* page(const QString& attribute) const override { return pages.value(attribute); }
    QString theme() const override { return QString(); }
    QString local_version() const override { return LOCAL_VERSION; }
    void set_theme(const QString& theme) override { calls << QStringLiteral("set_theme:") + theme; }
    void update_translations() override { calls << QStringLiteral("update_translations"); }
    void refresh_tabs() override { calls << QStringLiteral("refresh_tabs"); }
    void set_menu_position(const QString& pos) override {
        calls << QStringLiteral("set_menu_position:") + pos;
        if (fail_menu) throw std::runtime_error("menu broken");
    }
    QString _load_menu_position() const override { return QString(); }
    void _save_menu_position(const QString&) override {}
    bool _load_menu_pin_state() const override { return false; }
    void _save_menu_pin_state(bool) override {}
};

}  // namespace cuivrane::test
