#pragma once
// The program's one window: the page stack with its pages (most built on
// first view), the side menu, the toolbar and the status bar. Its services
// are objects of their own that it owns (network state, clock line, vendor
// service, tray, exit sequence, synchronisation switch, HACCP idle sign-out);
// its slots named for the rest of the program are short calls into them.
//
// The window builds the pages of the list it is given (ui/pages.h; the
// program's list is put together in app/) and hands the side menu the
// entries of those pages that have a button. Pages and the side menu reach
// the window's services through WindowServices (ui/window_services.h); the
// window reaches what a page offers through the interfaces of
// ui/page_services.h, and skips a page that does not offer it.
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include "base/status_clock.h"
#include "ui/pages.h"
#include "ui/window_services.h"

class QAction;
class QLabel;

class QSystemTrayIcon;
class QTabWidget;
class QThread;
class QTimer;
class QToolBar;

namespace cuivrane {

class ClickableLabel;
class ClockLine;
class DockableMenu;
class ExitSequence;
class HaccpIdleGuard;
class NetworkStatus;
class VendorService;
class WindowTray;
class SyncSwitch;
class NotificationsToolButton;
class LazyTabContainer;
class SyncHost;
class SyncWorker;

class MainWindow : public QMainWindow, public WindowServices {
    Q_OBJECT
    Q_INTERFACES(cuivrane::WindowServices)
public:
    explicit MainWindow(PageList pages, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The pages this window was given.
    const PageList& page_list() const { return page_list_; }

    // --- Pages (owned by the stack). A lazy page's attribute holds its LazyTabContainer.
    QTabWidget* tabs() const override { return tabs_; }
    QWidget* accueil_tab() const { return page(QStringLiteral("accueil_tab")); }
    QWidget* reservations_tab() const { return page(QStringLiteral("reservations_tab")); }
    QWidget* temperatures_tab() const { return page(QStringLiteral("temperatures_tab")); }
    QWidget* fournisseurs_tab() const { return page(QStringLiteral("fournisseurs_tab")); }
    QWidget* inventaires_tab() const { return page(QStringLiteral("inventaires_tab")); }
    QWidget* commandes_tab() const { return page(QStringLiteral("commandes_tab")); }
    QWidget* plannings_tab() const { return page(QStringLiteral("plannings_tab")); }
    QWidget* ai_tab() const { return page(QStringLiteral("ai_tab")); }
    QWidget* fiches_techniques_tab() const { return page(QStringLiteral("fiches_techniques_tab")); }
    QWidget* backup_tab() const { return page(QStringLiteral("backup_tab")); }
    QWidget* help_tab() const { return page(QStringLiteral("help_tab")); }
    QWidget* admin_tab() const { return page(QStringLiteral("admin_tab")); }
    // The attribute of that name; null when unknown or not (yet) there.
    QWidget* page(const QString& attribute) const override;
    // The page itself: a lazy container's built content (null before), else the attribute.
    QWidget* built_page(const QString& attribute) const;

    // --- Window fields used across the program.
    QString theme() const override { return theme_; }
    QString local_version() const override { return LOCAL_VERSION; }
    QString LOCAL_VERSION;
    QDateTime start_time;
    DockableMenu* side_menu = nullptr;
    QToolBar* main_toolbar = nullptr;
    QAction* menu_action = nullptr;
    QAction* report_action = nullptr;
    QLabel* toolbar_title_icon = nullptr;
    QLabel* toolbar_title_label = nullptr;
    bool is_compact() const { return compact_; }
    bool is_online() const;
    bool build_failed() const { return build_failed_; }
    QString base_title() const { return base_title_; }

    // --- Status bar: the synchronisation switch, the network state, the
    // admin badge, the clock line, the version and the full-screen switch.
    ClickableLabel* sync_toggle_label() const { return sync_toggle_label_; }
    QLabel* sync_status_label() const { return sync_status_label_; }
    QLabel* internet_label() const;
    ClickableLabel* admin_label_in_status() const { return admin_label_in_status_; }
    QLabel* date_time_label() const;
    QLabel* version_label() const;
    ClickableLabel* fullscreen_label() const { return fullscreen_label_; }
    // The toolbar's bell, when it exists.
    NotificationsToolButton* bell() const { return bell_; }
    // The tray icon, when the desktop has a tray.
    QSystemTrayIcon* tray_icon() const;
    // The update offer made at construction.
    bool update_offered() const;
    QString remote_version() const;
    const status_clock::HolidayMap& holidays() const;
    QProgressDialog* wait_dialog() const;

    // Unhandled main-thread exceptions from here on: report, then exit code 1.
    static void install_exception_hook();
    static void exception_hook(const QString& report);

    // The program's windows make their first network exchanges (probe,
    // holidays, remote version, notifications) just after they are first
    // shown, so that nothing on the network delays the window. Off by
    // default: a window then starts them at the first pass of the event loop.
    static void start_network_after_show(bool after_show);
    // Likewise the pages built with the window but not on screen at first
    // (the data and settings pages) are built just after its first showing,
    // and the synchronisation set-up that needs the data page follows them; a
    // page opened before then is built at once. Off by default: they are then
    // built during construction.
    static void build_hidden_pages_after_show(bool after_show);

public slots:
    void refresh_tabs() override;
    void update_translations() override;
    void set_theme(const QString& theme) override;
    void set_menu_position(const QString& pos) override;
    void refresh_inventory_currency();
    void handle_tab_change(int index);
    void update_toolbar_tab_name(int index);
    void toggle_side_menu();
    void open_report_dialog(const QString& traceback = QString());
    // The status bar's clock line; a no-op until the clock exists.
    void update_date_and_time();

    // Network state and the synchronisation switch.
    void check_internet_connectivity(bool force = false);
    void toggle_auto_sync_via_icon();
    void _set_sync_label(bool enabled);
    void _show_sync_message(const QString& text, int duration_ms);
    void _load_sync_toggle_from_settings();
    void _haccp_check_idle_logout();

    // Full screen, tray and window handling.
    void toggle_fullscreen();
    void showNormal();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void openSettings();

    // Vendor services: notifications poll, update, restart.
    void _sync_admin_notifications();
    void download_and_update();
    void restart_application();

    // Exit sequence.
    void _on_tray_quit();
    void show_wait_dialog(const QString& message);
    void hide_wait_dialog();

public:
    // Side-menu accessors over settings.json (per user, key "default").
    QString _load_menu_position() const override;
    void _save_menu_position(const QString& pos) override;
    bool _load_menu_pin_state() const override;
    void _save_menu_pin_state(bool pinned) override;

    // The data-management page's worker and its thread, when they exist.
    SyncWorker* sync_manager() const;
    QThread* sync_thread() const;
    // Queues a slot of the synchronisation worker; false when there is none.
    bool _invoke_sync(void (SyncWorker::*slot)());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The tab widget's own stack, where the pages live.
    QWidget* page_stack() const;
    // True for a widget inside a page of the stack other than the current one.
    bool in_page_out_of_view(const QObject* object) const;
    void build();
    void apply_qt_app_identity();
    void apply_app_locale();
    void apply_settings_look();
    bool translators_loaded_from(const QString& language) const;
    void build_central_area();
    void build_pages();
    QWidget* create_page(const PageSpec& spec);
    void set_page_attribute(const QString& attribute, QWidget* widget);
    void add_admin_page_if_missing();
    void build_side_menu();
    void build_toolbar();
    void build_status_bar();
    void start_timers();
    void start_network_services();
    void apply_window_size();
    void update_compact_mode();
    void show_fatal_error(const QString& traceback);
    void connect_sync_notices();
    SyncHost* sync_host() const;
    void build_pages_after_show();
    void build_bell();
    void on_network_checked(bool online, bool force, bool auto_sync, const QString& changed_lan);

    PageList page_list_;
    QTabWidget* tabs_ = nullptr;
    QString theme_ = QStringLiteral("light");
    QHash<QString, QWidget*> pages_;  // by attribute
    QString base_title_;
    bool compact_ = false;
    bool tab_change_running_ = false;
    bool build_failed_ = false;
    bool network_services_started_ = false;
    QList<QPointer<LazyTabContainer>> pages_after_show_;
    bool size_applied_ = false;
    QString bell_color_ = QStringLiteral("#0f172a");
    NotificationsToolButton* bell_ = nullptr;

    ClickableLabel* sync_toggle_label_ = nullptr;
    QLabel* sync_status_label_ = nullptr;
    ClickableLabel* admin_label_in_status_ = nullptr;
    ClickableLabel* fullscreen_label_ = nullptr;

    // The window's services, each a small object of its own.
    NetworkStatus* network_ = nullptr;
    ClockLine* clock_line_ = nullptr;
    VendorService* vendor_ = nullptr;
    WindowTray* tray_ = nullptr;
    ExitSequence* exit_ = nullptr;
    HaccpIdleGuard* haccp_idle_ = nullptr;
    SyncSwitch* sync_switch_ = nullptr;
};

// Seams of the window for tests and for parts of the program added later;
// its services' own seams are declared beside them.
namespace main_window_testing {
// Called at each numbered step of the build (1 to 16); a throw there ends in the fatal error view.
void set_build_step_hook(std::function<void(int step)> hook);
}  // namespace main_window_testing

// Opens the problem-report dialog with an optional traceback. Until one is
// installed, the report action is hidden and the error view's button disabled.
using ReportDialogOpener = std::function<void(QWidget* parent, const QString& traceback)>;
void set_report_dialog_opener(ReportDialogOpener opener);

}  // namespace cuivrane
