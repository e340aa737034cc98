/*
 * Builds and runs the program's main window: the constructor makes the tray and exit sequence
 * first, then runs build() as sixteen numbered steps inside a try, so any throw replaces the
 * content with a fatal-error view instead of ending construction. Pages come from the given page
 * list; each is either built at once inside the tab widget's hidden-bar stack or wrapped in a
 * LazyTabContainer that builds it on first view or just after the first showing, and every page is
 * kept by attribute in pages_. Process-wide switches and the report opener live in function-local
 * statics, so they must be set before a window is constructed to affect its build. An event filter
 * installed on the whole application feeds user activity to the HACCP idle guard, holds back
 * styling of out-of-view pages until the window shows, and on the first expose queues the build of
 * deferred pages. Theme, menu position and window size are read from and written back to the
 * settings file.
 */
#include "ui/main_window.h"

#include "base/app_version.h"
#include "base/bootstrap.h"
#include "base/menu_settings.h"
#include "base/settings_manager.h"
#include "ui/clickable_label.h"
#include "ui/clock_line.h"
#include "ui/dialog_screen_fit.h"
#include "ui/exit_sequence.h"
#include "ui/haccp_idle_guard.h"
#include "ui/lazy_tab_container.h"
#include "ui/menu.h"
#include "ui/network_status.h"
#include "ui/notifications_button.h"
#include "ui/page_containers.h"
#include "ui/page_errors.h"
#include "ui/page_parts.h"
#include "ui/page_services.h"
#include "ui/pages.h"
#include "ui/resource_path.h"
#include "ui/sync_switch.h"
#include "ui/theme_look.h"
#include "ui/utils.h"
#include "ui/vendor_service.h"
#include "ui/window_tray.h"
#include "ui/window_geometry.h"
#include "utils/clock.h"
#include "utils/exception_report.h"
#include "utils/log.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace cuivrane {
namespace {

// Marked with QT_TRANSLATE_NOOP so the text is extracted into the "MainWindow" context but
// translated only where mw_tr is called, which lets update_translations and changeEvent translate
// it again after a language change.
const char* const kBaseTitle = QT_TRANSLATE_NOOP("MainWindow", "Cuivrane - Plateforme de gestion et de pilotage des établissements");

// Uses the same "MainWindow" context as the NOOP markers, so kBaseTitle and the page labels of the
// page list find their translations.
QString mw_tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// A function-local static, so the hook exists before any window and is shared by all of them;
// while it is empty the step lambda in build() does nothing.
std::function<void(int)>& build_step_hook() {
    static std::function<void(int)> hook;
    return hook;
}

// Read by start_timers and showEvent of every window; true moves the first network exchanges from
// the first event-loop pass to just after the first showing.
bool& network_after_show() {
    static bool after_show = false;
    return after_show;
}

// Read by create_page while the pages are made, so it only affects windows constructed after it is
// set.
bool& hidden_pages_after_show() {
    static bool after_show = false;
    return after_show;
}

// Empty until set_report_dialog_opener: while empty the report action is hidden, the fatal-error
// button disabled and exception_hook skips the dialog.
ReportDialogOpener& report_opener() {
    static ReportDialogOpener opener;
    return opener;
}

// The window_size block when it is an object; whole numbers only, else the default of that side.
QSize stored_window_size(const Settings& block) {
    // A missing key, a non-number or a value below 1 gives the fallback; fractions are cut, so
    // 1024.7 gives 1024, 0.5 gives the fallback and the string "900" gives the fallback.
    const auto side = [&block](const char* key, int fallback) {
        const auto it = block.find(key);
        if (it == block.end() || !it->is_number()) return fallback;
        const double value = it->get<double>();
        return value >= 1 ? static_cast<int>(value) : fallback;
    };
    // Defaults of 1200 by 800 when a side is unusable; each side falls back on its own, so
    // {"width": 1500} yields 1500 by 800.
    return {side("width", 1200), side("height", 800)};
}

// Rebuilds the texts of a page that offers it; its failures are ignored.
void refresh_texts_quietly(QObject* target) {
    // qobject_cast yields null both for a null target and for a page that does not implement
    // TranslatablePage, so unbuilt lazy pages and pages without texts are both skipped.
    auto* page = qobject_cast<TranslatablePage*>(target);
    if (!page) return;
    try {
        page->refresh_ui_texts();
    } catch (...) {
    }
}

// Recolours the toolbar's bell; its failures are ignored.
void recolour_bell(NotificationsToolButton* bell, const QString& color) {
    if (!bell) return;
    try {
        bell->set_theme_icon_color(color);
    } catch (...) {
    }
}

}  // namespace

namespace main_window_testing {
// Replaces any earlier hook; passing an empty function turns the step calls off again.
void set_build_step_hook(std::function<void(int)> hook) { build_step_hook() = std::move(hook); }
}  // namespace main_window_testing

// The opener is shared by every window and by the static exception_hook, which has no window of
// its own.
void set_report_dialog_opener(ReportDialogOpener opener) { report_opener() = std::move(opener); }

// ---------------------------------------------------------------------------
// Construction

MainWindow::MainWindow(PageList pages, QWidget* parent) : QMainWindow(parent), page_list_(std::move(pages)) {
    log::debug(QStringLiteral("Création du MainWindow..."));
    // Taken before build() so it is set even when the build fails.
    start_time = clock::now();
    // The tray and the exit sequence exist even when the build fails, so the window can always close.
    tray_ = new WindowTray(this);
    // The lambdas read the switch pointer and the network state when called, not now, so values
    // set later in the build are seen; the switch is still null at this point.
    exit_ = new ExitSequence([this] { return sync_switch_; }, [this] { return is_online(); }, this);
    // Every dialog of the program fits the screen it opens on.
    ui::install_dialog_screen_fit(QCoreApplication::instance());
    try {
        // Any throw from a build step, including one from the test hook, lands in the catch below,
        // so the constructor itself never throws and the window can still be shown and closed.
        build();
    } catch (...) {
        const QString report = current_exception_report();
        log::error(QStringLiteral("[FATAL] Crash MainWindow init:\n") + report);
        show_fatal_error(report);
    }
}

MainWindow::~MainWindow() {
    // The filter was installed on the application in start_timers; removing it keeps application
    // events from reaching a window being destroyed. qApp may already be null at exit.
    if (qApp) qApp->removeEventFilter(this);
    // The stack emits page changes while its pages are deleted, after this object's own members are gone.
    if (tabs_) tabs_->disconnect(this);
}

// The order matters: the tab widget must exist before pages are created inside its stack, pages
// before the side menu that lists them, and haccp_idle_ and network_ before start_timers
// dereferences them.
void MainWindow::build() {
    // The number passed to the hook lets a test throw at a chosen step, for instance step 8 to
    // fail right after the pages are built.
    const auto step = [](int number) {
        if (build_step_hook()) build_step_hook()(number);
    };
    step(1);
    apply_qt_app_identity();
    step(2);
    apply_app_locale();
    step(3);
    apply_settings_look();
    step(4);
    // Starting as not compact means the update_compact_mode queued at the end refreshes the clock
    // line only if the first size is compact.
    compact_ = false;
    // The guard reaches the temperatures page through built_page, which stays null while that page
    // is lazy and unbuilt.
    haccp_idle_ = new HaccpIdleGuard([this] { return built_page(QStringLiteral("temperatures_tab")); }, this);
    LOCAL_VERSION = get_local_version();
    step(5);
    // Kept apart from the shown title so update_toolbar_tab_name can append the page name to it
    // without suffixes piling up.
    base_title_ = mw_tr(kBaseTitle);
    setWindowTitle(base_title_);
    setWindowIcon(get_app_icon());
    step(6);
    build_central_area();
    step(7);
    build_pages();
    step(8);
    build_side_menu();
    step(9);
    build_toolbar();
    step(10);
    build_status_bar();
    step(11);
    start_timers();
    step(12);
    apply_window_size();
    step(13);
    side_menu->setup_nav_buttons();
    step(14);
    // Connected after the pages are added, so the additions themselves trigger no handler;
    // refresh_tabs below then selects the home page through these handlers.
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::handle_tab_change);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::update_toolbar_tab_name);
    step(15);
    refresh_tabs();
    // Called directly because selecting a page that is already current, as the first added page
    // is, emits no currentChanged.
    update_toolbar_tab_name(tabs_->currentIndex());
    // Queued so the page texts are rebuilt once the event loop runs, after construction has
    // returned.
    QTimer::singleShot(100, this, &MainWindow::update_translations);
    step(16);
    // With deferred pages, these two calls run at the end of build_pages_after_show instead.
    if (pages_after_show_.isEmpty()) {
        connect_sync_notices();
        _load_sync_toggle_from_settings();
    }
    // Queued to the first event-loop pass, once the window has its real size.
    QTimer::singleShot(0, this, &MainWindow::update_compact_mode);
}

void MainWindow::apply_qt_app_identity() {
    // Failures are ignored so the build goes on with Qt's default identity.
    try {
        QCoreApplication::setApplicationName(QStringLiteral("Cuivrane"));
        // Set, then cleared: the window titles carry no " - Cuivrane" suffix.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Cuivrane"));
        QGuiApplication::setApplicationDisplayName(QString());
        QApplication::setWindowIcon(get_app_icon());
    } catch (...) {
    }
}

void MainWindow::apply_app_locale() {
    // Locale and text direction both follow the system, so a right-to-left system language mirrors
    // the layout.
    const QLocale system = QLocale::system();
    QLocale::setDefault(system);
    QGuiApplication::setLayoutDirection(system.textDirection());
}

void MainWindow::apply_settings_look() {
    const Settings settings = load_settings();
    theme_ = settings_string(settings, "theme", QStringLiteral("light"));
    const QString language = settings_string(settings, "language", QString()).trimmed();
    // An empty language, or one whose catalogues are already installed, keeps the start-up
    // translators untouched.
    if (!language.isEmpty() && qApp && !translators_loaded_from(language)) {
        // The translators of start-up make way for the window's own.
        ProgramTranslators& installed = program_translators();
        // Each old translator is removed first, then freed later with deleteLater rather than at
        // once.
        for (QTranslator* old : {installed.qt.data(), installed.app.data()}) {
            if (!old) continue;
            QCoreApplication::removeTranslator(old);
            old->deleteLater();
        }
        // The new pair is stored in program_translators, so the next translators_loaded_from
        // compares against them.
        installed = {load_qt_translations(*qApp, language), load_app_translations(*qApp, language)};
    }
    ui::apply_application_theme(theme_);
}

// The translators in place already hold this language's catalogues (start-up
// read the same settings): installing them again would only send every
// widget a language change.
bool MainWindow::translators_loaded_from(const QString& language) const {
    const QTranslator* qt = program_translators().qt;
    const QTranslator* app = program_translators().app;
    // A missing or empty translator means no catalogue is in place, so the window loads its own.
    if (!qt || !app || qt->isEmpty() || app->isEmpty()) return false;
    const auto same = [](const QTranslator* t, const QString& path) {
        // Paths are compared as QFileInfo objects rather than as strings.
        return QFileInfo(t->filePath()) == QFileInfo(path);
    };
    return same(qt, qt_catalogue_path(language)) && same(app, app_catalogue_path(language));
}

void MainWindow::build_central_area() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainCentral"));
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    tabs_ = new QTabWidget(central);
    tabs_->setObjectName(QStringLiteral("MainTabs"));
    tabs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The tab bar stays hidden: the side menu and the toolbar title do the navigation, and the tab
    // widget only serves as the page stack.
    tabs_->tabBar()->hide();
    grid->addWidget(tabs_, 0, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    setCentralWidget(central);
}

// Returns one of three widgets: a lazy container for FirstView or deferred pages, the loader's
// page itself, or a container that shows the load error.
QWidget* MainWindow::create_page(const PageSpec& spec) {
    const PageLoader& loader = spec.loader;
    const QString name = QString::fromUtf8(spec.log_name);
    auto* container = new LazyTabContainer(QString::fromUtf8(spec.loading_text));
    // The first page of the table is the one on screen when the window shows.
    const bool after_show = spec.build == PageBuild::WithWindow && hidden_pages_after_show()
                            && &spec != &page_list_.pages.front();
    if (spec.build == PageBuild::FirstView || after_show) {
        // QPointer, so a loader run after the container is gone receives null instead of a
        // dangling host.
        QPointer<LazyTabContainer> host = container;
        if (loader)
            container->set_loader([this, loader, host]() -> QWidget* { return loader(*this, host); }, name);
        else
            container->set_loader(nullptr, name);
        // Remembered so build_pages_after_show can build it after the first showing.
        if (after_show) pages_after_show_.append(container);
        return container;
    }
    // Built with the window, straight inside the page stack: taken in from
    // elsewhere, its whole tree would be matched against the style sheets again.
    // When that fails its place shows the same error view as a lazy page.
    std::exception_ptr failure;
    try {
        // Created directly inside the page stack, so no later reparenting happens.
        QWidget* page = loader ? loader(*this, page_stack()) : nullptr;
        if (page) {
            // The container was made without a parent and is no longer needed, so it is deleted
            // here.
            delete container;
            return page;
        }
        // A null page is treated like a throw, so both end in the same error view.
        throw PageLoadError("le chargeur n'a renvoyé aucune page");
    } catch (...) {
        failure = std::current_exception();
    }
    // The stored exception is rethrown when the container calls its loader, so ensure_loaded shows
    // the same error view a failed lazy page shows.
    container->set_loader([failure]() -> QWidget* { std::rethrow_exception(failure); }, name);
    container->ensure_loaded();
    return container;
}

void MainWindow::set_page_attribute(const QString& attribute, QWidget* widget) { pages_.insert(attribute, widget); }

QWidget* MainWindow::page(const QString& attribute) const { return pages_.value(attribute); }

QWidget* MainWindow::built_page(const QString& attribute) const {
    QWidget* widget = page(attribute);
    if (auto* container = qobject_cast<LazyTabContainer*>(widget)) return container->content();
    return widget;
}

QWidget* MainWindow::page_stack() const { return ui::tab_stack(tabs_); }

// Walks up the parents to the direct child of the stack, which is the page holding the object; an
// object outside the stack gives false.
bool MainWindow::in_page_out_of_view(const QObject* object) const {
    const QWidget* stack = page_stack();
    if (!stack) return false;
    for (const QObject* o = object; o; o = o->parent())
        if (o->parent() == stack) return o != tabs_->currentWidget();
    return false;
}

void MainWindow::build_pages() {
    // First pass makes and records every page; the administration page is skipped here.
    for (const PageSpec& spec : page_list_.pages) {
        if (qstrcmp(spec.attribute, "admin_tab") == 0) continue;  // refresh_tabs adds it
        set_page_attribute(QLatin1String(spec.attribute), create_page(spec));
    }
    // Second pass adds tabs in list order; admin_tab is not recorded yet, so it is skipped and
    // then appended last by add_admin_page_if_missing.
    for (const PageSpec& spec : page_list_.pages) {
        if (QWidget* widget = page(QLatin1String(spec.attribute))) tabs_->addTab(widget, mw_tr(spec.label));
    }
    add_admin_page_if_missing();
}

void MainWindow::add_admin_page_if_missing() {
    if (!tabs_) return;
    // Does nothing when the administration page is already a tab; refresh_tabs calls this again,
    // so a failed attempt is retried there.
    if (admin_tab() && tabs_->indexOf(admin_tab()) >= 0) return;
    try {
        const PageSpec* spec = page_list_.find(QStringLiteral("admin_tab"));
        // A list without the administration page lands in the catch below, which only logs and
        // leaves the window without that tab.
        if (!spec) throw PageLoadError("page d'administration absente de la table des pages");
        QWidget* widget = create_page(*spec);
        set_page_attribute(QStringLiteral("admin_tab"), widget);
        tabs_->addTab(widget, mw_tr(spec->label));
    } catch (...) {
        log::exception(QStringLiteral("[ADMIN] Impossible de charger tabs.tab_admin → pas d'onglet Admin."));
    }
}

void MainWindow::build_side_menu() {
    const QString copy_path = menu_settings::side_menu_copy_path();
    menu_settings::adopt_legacy_copy(copy_path, QStringLiteral("./settings.json"));
    // A button for each page that has a menu icon (not the administration page).
    QVector<MenuEntry> entries;
    for (const PageSpec& spec : page_list_.pages)
        if (*spec.icon) entries.append({spec.attribute, spec.label, spec.icon});
    side_menu = new DockableMenu(this, entries, copy_path);
    side_menu->setAllowedAreas(Qt::AllDockWidgetAreas);
    side_menu->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, side_menu);
    // Queued so the saved position is applied once the dock is added and the event loop runs.
    QTimer::singleShot(0, this, [this] { set_menu_position(_load_menu_position()); });
}

void MainWindow::build_toolbar() {
    main_toolbar = new QToolBar(QCoreApplication::translate("MainWindow", "Barre d’outils"), this);
    main_toolbar->setObjectName(QStringLiteral("MainToolbar"));
    main_toolbar->setMovable(false);
    main_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    main_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    ui::set_themed_style_sheet(main_toolbar, QStringLiteral(
        "QToolBar#MainToolbar { padding: 6px 8px; spacing: 8px; }"
        "QToolBar#MainToolbar QToolButton { border-radius: 12px; padding: 8px 10px; font-weight: 600; }"
        "QToolBar#MainToolbar QToolButton:hover { background: ${faint}; }"
        "QLabel#ToolbarPageTitle { font-weight: 800; margin-left: 6px; }"));
    addToolBar(Qt::TopToolBarArea, main_toolbar);

    // A missing or unreadable icon file gives a null icon, replaced by the application icon.
    const auto icon_or_app = [](const QString& name) {
        const QString path = program_resource(name);
        const QIcon icon = file_icon(path);
        return icon.isNull() ? get_app_icon() : icon;
    };
    // Returns the separator's action so the caller can hide it later.
    const auto separator = [this] {
        auto* line = new QFrame(main_toolbar);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setLineWidth(1);
        line->setFixedWidth(2);
        return main_toolbar->addWidget(line);
    };

    menu_action = main_toolbar->addAction(icon_or_app(QStringLiteral("menu.png")), QCoreApplication::translate("MainWindow", "Menu"));
    menu_action->setObjectName(QStringLiteral("menu_action"));
    menu_action->setToolTip(QCoreApplication::translate("MainWindow", "Ouvrir / fermer le menu"));
    connect(menu_action, &QAction::triggered, this, &MainWindow::toggle_side_menu);
    separator();

    auto* title = new QWidget(main_toolbar);
    auto* title_row = new QHBoxLayout(title);
    title_row->setContentsMargins(10, 0, 0, 0);
    title_row->setSpacing(0);
    toolbar_title_icon = new QLabel(title);
    toolbar_title_icon->setObjectName(QStringLiteral("ToolbarPageIcon"));
    toolbar_title_icon->setFixedSize(18, 18);
    toolbar_title_label = new QLabel(title);
    toolbar_title_label->setObjectName(QStringLiteral("ToolbarPageTitle"));
    title_row->addWidget(toolbar_title_icon);
    title_row->addWidget(toolbar_title_label);
    main_toolbar->addWidget(title);

    auto* spacer = new QWidget(main_toolbar);
    // The expanding spacer pushes everything added after it to the right end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    main_toolbar->addWidget(spacer);
    QAction* right_separator = separator();
    build_bell();

    report_action = main_toolbar->addAction(icon_or_app(QStringLiteral("report.png")), QString());
    report_action->setObjectName(QStringLiteral("report_action"));
    report_action->setToolTip(QCoreApplication::translate("MainWindow", "Envoyer un rapport de bug ou une suggestion"));
    // Hidden while no report opener is installed.
    report_action->setVisible(static_cast<bool>(report_opener()));
    connect(report_action, &QAction::triggered, this, [this] { open_report_dialog(); });
    // A separator with nothing after it would only be a stray line.
    right_separator->setVisible(report_action->isVisible() || bell_);

    // White on the dark theme, dark slate otherwise; set_theme recomputes it the same way.
    bell_color_ = theme_ == QLatin1String("dark") ? QStringLiteral("#ffffff") : QStringLiteral("#0f172a");
    recolour_bell(bell(), bell_color_);
}

void MainWindow::start_timers() {
    // Installed on the application, so the events of every widget pass through eventFilter.
    if (qApp) qApp->installEventFilter(this);
    haccp_idle_->start();
    network_->start();
    // By default the network start is queued to the first event-loop pass; in after-show mode
    // showEvent queues it instead.
    if (!network_after_show()) QTimer::singleShot(0, this, &MainWindow::start_network_services);
}

void MainWindow::start_network_after_show(bool after_show) { network_after_show() = after_show; }

void MainWindow::build_hidden_pages_after_show(bool after_show) { hidden_pages_after_show() = after_show; }

void MainWindow::build_pages_after_show() {
    // Emptied before anything else, so a second call from the Expose path or the one-second timer
    // finds nothing and returns.
    const QList<QPointer<LazyTabContainer>> pending = std::exchange(pages_after_show_, {});
    if (pending.isEmpty() || build_failed_) return;
    for (const QPointer<LazyTabContainer>& container : pending)
        if (container) container->ensure_loaded();
    connect_sync_notices();
    _load_sync_toggle_from_settings();
}

void MainWindow::start_network_services() {
    // Both start_timers and showEvent can queue this; only the first call does the work.
    if (network_services_started_) return;
    network_services_started_ = true;
    check_internet_connectivity(true);
    clock_line_->start();
    try {
        // A failed update offer is only logged; the tray is still built with whatever the vendor
        // service reports.
        vendor_->apply_update_offer();
    } catch (...) {
        log::exception(QStringLiteral("Offre de mise à jour"));
    }
    tray_->build(vendor_->update_offered(), vendor_->remote_version());
    try {
        vendor_->start_notifications_poll();
    } catch (...) {
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Built when the window is first exposed (eventFilter); one never exposed
    // (opened minimised, on another desktop) builds them a second later.
    if (!pages_after_show_.isEmpty() && !build_failed_) QTimer::singleShot(1000, this, &MainWindow::build_pages_after_show);
    // Only in after-show mode; repeated shows are harmless because start_network_services guards
    // itself.
    if (!network_services_started_ && network_after_show() && !build_failed_)
        QTimer::singleShot(0, this, &MainWindow::start_network_services);
}

void MainWindow::show_fatal_error(const QString& traceback) {
    // Blocks showEvent, changeEvent and build_pages_after_show from acting on the half-built
    // window.
    build_failed_ = true;
    setWindowTitle(QStringLiteral("Cuivrane — Erreur"));
    setWindowIcon(get_app_icon());
    // The stack built so far stays alive (other parts may hold it), out of sight.
    if (QWidget* previous = takeCentralWidget()) {
        previous->hide();
        // takeCentralWidget hands ownership back; reparenting keeps the old widget owned by the
        // window so it is destroyed with it.
        previous->setParent(this);
    }
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("FatalErrorView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    auto* text = new QLabel(QStringLiteral("❌ Une erreur empêche l'application de se lancer.\n\nDétails (copie/colle):\n\n") +
                                traceback,
                            view);
    text->setObjectName(QStringLiteral("FatalErrorText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text, 1);
    auto* button = new QPushButton(QStringLiteral("Ouvrir le rapport de bug"), view);
    button->setObjectName(QStringLiteral("FatalErrorReportButton"));
    // Disabled without an opener; when enabled, the click passes this report as the traceback.
    button->setEnabled(static_cast<bool>(report_opener()));
    connect(button, &QPushButton::clicked, this, [this, traceback] { open_report_dialog(traceback); });
    column->addWidget(button, 0, Qt::AlignLeft);
    setCentralWidget(view);
}

void MainWindow::open_report_dialog(const QString& traceback) {
    if (report_opener()) report_opener()(this, traceback);
}

// ---------------------------------------------------------------------------
// Page state

void MainWindow::refresh_tabs() {
    if (!tabs_) return;
    add_admin_page_if_missing();
    // Re-enables every tab on each refresh.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabEnabled(i, true);
    const bool has_admin = admin_tab() && tabs_->indexOf(admin_tab()) >= 0;
    if (admin_label_in_status_) {
        admin_label_in_status_->setText(has_admin ? QCoreApplication::translate("MainWindow", "⛔ Admin") : QString());
        admin_label_in_status_->setVisible(has_admin);
    }
    // Switching to the home page fires the currentChanged handlers connected in build().
    if (accueil_tab()) tabs_->setCurrentWidget(accueil_tab());
    if (sync_toggle_label_) {
        sync_toggle_label_->setEnabled(true);
        // The switch label shows the saved auto_sync_enabled value, false when absent.
        _set_sync_label(settings_bool(load_settings(), "auto_sync_enabled", false));
    }
    refresh_inventory_currency();
    if (side_menu) {
        try {
            side_menu->update_nav_buttons();
        } catch (...) {
        }
    }
}

void MainWindow::refresh_inventory_currency() {
    // Acts only once the inventory page is built and has its inner tabs; built_page is null
    // before.
    auto* inventories = qobject_cast<InventairesTab*>(built_page(QStringLiteral("inventaires_tab")));
    if (!inventories || !inventories->inner_tabs) return;
    try {
        for (int i = 0; i < inventories->inner_tabs->count(); ++i) {
            QWidget* inner = inventories->inner_tabs->widget(i);
            if (auto* page = qobject_cast<TranslatablePage*>(inner)) page->refresh_ui_texts();
        }
    } catch (...) {
        // The first failure ends the pass.
    }
}

void MainWindow::handle_tab_change(int index) {
    // Re-entry during the handler is ignored, and nothing happens while the help page attribute is
    // unset.
    if (tab_change_running_ || !tabs_ || !help_tab()) return;
    tab_change_running_ = true;
    // The flag is cleared on every way out, including an exception from ensure_loaded.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{tab_change_running_};
    // A lazy page is built the first time it becomes current.
    if (auto* container = qobject_cast<LazyTabContainer*>(tabs_->widget(index))) container->ensure_loaded();
    if (side_menu) {
        try {
            side_menu->update_nav_buttons();
            side_menu->request_autocollapse(true);
        } catch (...) {
        }
    }
}

void MainWindow::update_toolbar_tab_name(int index) {
    if (!tabs_ || index < 0) return;
    QString label = tabs_->tabText(index).replace(QStringLiteral("➜ "), QString());
    QIcon icon = get_app_icon();
    QWidget* current = tabs_->widget(index);
    try {
        if (side_menu && side_menu->content) {
            // Finds the current page's menu entry; the button's text wins over the entry's stored
            // label.
            for (const DockMenuSide::NavEntry& entry : side_menu->content->nav_buttons()) {
                if (entry.page != current) continue;
                label = entry.button ? entry.button->text() : entry.label;
                for (const auto& [key, key_icon] : side_menu->content->custom_icons) {
                    // The custom icon keys are compared after translation, so a key matches the
                    // label shown in the current language; the first match wins.
                    if (mw_tr(key.toUtf8().constData()) == label) {
                        icon = key_icon;
                        break;
                    }
                }
                break;
            }
        }
    } catch (...) {
    }
    if (toolbar_title_label) toolbar_title_label->setText(QStringLiteral("➜ ") + label);
    if (toolbar_title_icon) toolbar_title_icon->setPixmap(icon.pixmap(18, 18));
    if (side_menu) {
        try {
            side_menu->update_nav_buttons();
        } catch (...) {
        }
    }
    // For a label "➜ Stocks" the title becomes the base title plus " - Stocks"; an empty label
    // leaves the bare base title.
    const QString plain = QString(label).remove(QStringLiteral("➜")).trimmed();
    setWindowTitle(plain.isEmpty() ? base_title_ : base_title_ + QStringLiteral(" - ") + plain);
}

void MainWindow::update_translations() {
    if (!tabs_) return;
    // Only these four pages are refreshed here, and only when already built.
    for (const char* attribute : {"accueil_tab", "backup_tab", "help_tab", "ai_tab"}) {
        refresh_texts_quietly(built_page(QLatin1String(attribute)));
    }
    for (const PageSpec& spec : page_list_.pages) {
        QWidget* widget = page(QLatin1String(spec.attribute));
        const int index = widget ? tabs_->indexOf(widget) : -1;
        // Tab texts are translated again from the untranslated labels of the page list.
        if (index >= 0) tabs_->setTabText(index, mw_tr(spec.label));
    }
    if (admin_label_in_status_ && admin_label_in_status_->isVisible()) admin_label_in_status_->setText(QCoreApplication::translate("MainWindow", "⛔ Admin"));
    // Resets the title to the bare base title.
    base_title_ = mw_tr(kBaseTitle);
    setWindowTitle(base_title_);
    if (side_menu) {
        try {
            side_menu->setup_nav_buttons();
        } catch (...) {
        }
    }
    update_date_and_time();
}

void MainWindow::changeEvent(QEvent* event) {
    // Reacts only to language changes, and only on a window whose build succeeded.
    if (event->type() == QEvent::LanguageChange && tabs_ && !build_failed_) {
        base_title_ = mw_tr(kBaseTitle);
        const QString label = tabs_->tabText(tabs_->currentIndex()).remove(QStringLiteral("➜")).trimmed();
        setWindowTitle(label.isEmpty() ? base_title_ : base_title_ + QStringLiteral(" - ") + label);
        update_translations();
    }
    QMainWindow::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Theme and side menu

void MainWindow::set_theme(const QString& new_theme) {
    theme_ = new_theme;
    ui::apply_application_theme(theme_);
    Settings settings = load_settings();
    // The new theme is saved at once, so the next start opens with it.
    settings["theme"] = theme_.toStdString();
    save_settings(settings);
    if (side_menu) {
        try {
            side_menu->set_theme(theme_);
        } catch (...) {
        }
    }
    bell_color_ = theme_ == QLatin1String("dark") ? QStringLiteral("#ffffff") : QStringLiteral("#0f172a");
    recolour_bell(bell(), bell_color_);
}

void MainWindow::set_menu_position(const QString& pos) {
    const QString position = menu_settings::normalize_position(pos);
    _save_menu_position(position);
    if (side_menu) side_menu->apply_position(position);
}

void MainWindow::toggle_side_menu() {
    if (!side_menu) return;
    side_menu->setVisible(!side_menu->isVisible());
    menu_action->setToolTip(side_menu->isVisible() ? QCoreApplication::translate("MainWindow", "Fermer le menu") : QCoreApplication::translate("MainWindow", "Ouvrir le menu"));
}

QString MainWindow::_load_menu_position() const {
    try {
        return menu_settings::menu_position(load_settings());
    } catch (...) {
        // An unreadable setting falls back to the left side.
        return QStringLiteral("left");
    }
}

void MainWindow::_save_menu_position(const QString& pos) {
    try {
        // The position is written twice: into the per-user block through merge_user_block, then,
        // after reading the file again, as a top-level menu_position key.
        const std::string position = menu_settings::normalize_position(pos).toStdString();
        Settings settings = load_settings();
        menu_settings::merge_user_block(settings, Settings{{"menu_position", position}});
        save_settings(settings);
        settings = load_settings();
        settings["menu_position"] = position;
        save_settings(settings);
    } catch (...) {
    }
}

bool MainWindow::_load_menu_pin_state() const {
    try {
        return menu_settings::menu_pinned(load_settings());
    } catch (...) {
        // An unreadable setting counts as not pinned.
        return false;
    }
}

void MainWindow::_save_menu_pin_state(bool pinned) {
    try {
        Settings settings = load_settings();
        menu_settings::merge_user_block(settings, Settings{{"menu_pinned", pinned}});
        save_settings(settings);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Size

void MainWindow::apply_window_size() {
    const QSize available = available_screen_size();
    Settings settings = load_settings();
    const auto it = settings.find("window_size");
    // With no window_size object, a default derived from the available screen size is computed and
    // saved before use.
    if (it == settings.end() || !it->is_object()) {
        const QSize initial = default_window_size(available);
        settings["window_size"] = Settings{{"width", initial.width()}, {"height", initial.height()}};
        save_settings(settings);
    }
    // The stored size goes through opening_window_size together with the screen size before it is
    // applied.
    resize(opening_window_size(stored_window_size(settings["window_size"]), available));
    setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);
    // resizeEvent saves sizes only once this is set, so no resize before it is written to the
    // settings.
    size_applied_ = true;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!size_applied_) return;
    try {
        Settings settings = load_settings();
        // Every later resize overwrites the saved size with the current width and height.
        settings["window_size"] = Settings{{"width", width()}, {"height", height()}};
        save_settings(settings);
    } catch (...) {
    }
    update_compact_mode();
}

void MainWindow::update_compact_mode() {
    const bool compact = is_compact_size(size());
    // The clock line is redrawn only when the compact state flips.
    if (compact == compact_) return;
    compact_ = compact;
    update_date_and_time();
}

// ---------------------------------------------------------------------------
// Activity and the exception hook

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // Mouse, key and wheel input all count as activity for the idle sign-out.
        if (haccp_idle_) haccp_idle_->record_activity();
        break;
    case QEvent::PolishRequest:
        // Until the window first shows, the pages out of view are not styled:
        // each is polished when first shown (Qt polishes every widget before
        // showing it), not all of them at start-up.
        if (!isVisible() && in_page_out_of_view(watched)) return true;
        break;
    case QEvent::Expose:
        // The pages left for after the first showing are built once the
        // window has painted itself on screen (queued after this event).
        if (!pages_after_show_.isEmpty() && watched == windowHandle() && windowHandle()->isExposed())
            QTimer::singleShot(0, this, &MainWindow::build_pages_after_show);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_haccp_check_idle_logout() { haccp_idle_->check(); }

void MainWindow::install_exception_hook() { set_main_exception_handler(&MainWindow::exception_hook); }

// Writes the report to the start-up trace and the log, tries the report opener with no parent,
// flushes every C stream, then _Exit(1) ends the process without running destructors or atexit
// handlers.
void MainWindow::exception_hook(const QString& report) {
    startup_trace(QStringLiteral("UNHANDLED EXCEPTION:\n") + report);
    log::critical(QStringLiteral("UNHANDLED EXCEPTION:\n") + report);
    try {
        if (report_opener()) report_opener()(nullptr, report);
    } catch (...) {
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace cuivrane
