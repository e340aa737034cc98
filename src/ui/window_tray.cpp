/*
 * Builds the tray icon and its menu once, and each menu entry forwards to a WindowTray signal for
 * the window to handle. A close hides the window only while the icon is shown. Tests force tray
 * availability through set_tray_available, which overrides the desktop's answer.
 */
#include "ui/window_tray.h"

#include "ui/theme_look.h"
#include "ui/utils.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

namespace cuivrane {
namespace {

QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// -1 defers to the desktop; 0 forces no tray, and any positive value forces one.
int& tray_override() {
    static int value = -1;
    return value;
}

}  // namespace

namespace main_window_testing {
void set_tray_available(int available) { tray_override() = available; }
}  // namespace main_window_testing

bool tray_available() {
    if (tray_override() >= 0) return tray_override() > 0;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

WindowTray::WindowTray(QWidget* window) : QObject(window), window_(window) {}

// Needs a built icon that is visible, and the tray still reported available.
bool WindowTray::is_shown() const { return icon_ && tray_available() && icon_->isVisible(); }

bool WindowTray::hide_window() {
    if (!is_shown()) return false;
    // The window is hidden first, then a balloon shows for 2000 ms.
    window_->hide();
    icon_->showMessage(QStringLiteral("Cuivrane"), QCoreApplication::translate("MainWindow", "L’application continue de tourner dans la barre d’icônes."),
                       QSystemTrayIcon::Information, 2000);
    return true;
}

void WindowTray::build(bool update_available, const QString& remote_version) {
    // Built only once: later calls do nothing, so the menu keeps the update offer it was first
    // built with.
    if (icon_ || !tray_available()) return;
    const QIcon icon = get_app_icon();
    icon_ = new QSystemTrayIcon(icon, this);
    icon_->setObjectName(QStringLiteral("tray_icon"));
    icon_->setToolTip(QStringLiteral("Cuivrane"));
    // The menu is parented to the window rather than to this object, and is handed to the icon
    // below.
    auto* menu = new QMenu(window_);
    menu->setObjectName(QStringLiteral("tray_menu"));
    ui::set_themed_style_sheet(menu, QStringLiteral(
        "QMenu { background: ${popup_bg}; border: 1px solid ${input_border}; border-radius: 12px; padding: 6px; }"
        "QMenu::item { padding: 10px 18px; margin: 2px 0px; border-radius: 10px; color: ${text}; background: transparent; }"
        "QMenu::item:selected { background: ${info_bg}; color: ${info_text}; font-weight: 800; }"
        "QMenu::separator { height: 1px; background: ${line}; margin: 8px 0px; }"));
    const auto add = [&](const QString& text) { return menu->addAction(icon, text); };
    // The title row is bold and disabled, so it is a heading that cannot be triggered.
    QAction* title = add(QStringLiteral("Cuivrane"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setEnabled(false);
    menu->addSeparator();
    connect(add(mw_tr("Afficher")), &QAction::triggered, this, &WindowTray::show_requested);
    // "Réduire" hides the window directly, without the notice that hide_window shows.
    connect(add(mw_tr("Réduire")), &QAction::triggered, window_, &QWidget::hide);
    menu->addSeparator();
    connect(add(mw_tr("Paramètres")), &QAction::triggered, this, &WindowTray::settings_requested);
    if (update_available) {
        // The offer line is italic and disabled, a label only; the entry after it emits
        // update_requested.
        QAction* offer = add(mw_tr("Mise à jour v") + remote_version + mw_tr(" dispo"));
        QFont italic = offer->font();
        italic.setItalic(true);
        offer->setFont(italic);
        offer->setEnabled(false);
        connect(add(mw_tr("Télécharger la mise à jour")), &QAction::triggered, this, &WindowTray::update_requested);
    }
    menu->addSeparator();
    QAction* quit = add(mw_tr("Quitter"));
    quit->setObjectName(QStringLiteral("tray_quit"));
    connect(quit, &QAction::triggered, this, &WindowTray::quit_requested);
    icon_->setContextMenu(menu);
    // Clicks on the icon itself reach the window through activated, with Qt's activation reason.
    connect(icon_, &QSystemTrayIcon::activated, this, &WindowTray::activated);
    icon_->show();
}

}  // namespace cuivrane
