// The start-up sequence, in its fixed order.
#include "app/app.h"

#include "app/page_registry.h"
#include "base/app_paths.h"
#include "base/bootstrap.h"
#include "base/db_init.h"
#include "platform/fault_dump.h"
#include "base/settings_manager.h"
#include "tabs/data/backup_jobs.h"
#include "tabs/data/backup_store.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/network_seam.h"
#include "ui/notifications_button.h"
#include "ui/report_dialog.h"
#include "ui/resource_path.h"
#include "ui/splash.h"
#include "ui/theme_look.h"
#include "ui/utils.h"
#include "base/encrypted_log.h"
#include "utils/exception_report.h"
#include "utils/http_client.h"
#include "utils/log.h"
#include "base/network_probe.h"
#include "base/vendor_api.h"
#include "utils/update/switch.h"
#include "utils/update/work_folder.h"

#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <future>
#include <memory>

namespace cuivrane {
namespace {

const char* py_bool(bool value) { return value ? "True" : "False"; }

QStringList arguments_of(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
    return list;
}

void trace_database_paths() {
    const QString mode = is_dev_mode() ? QStringLiteral("(dev)") : QStringLiteral("(prod)");
    const std::pair<const char*, const char*> rows[] = {
        {"Chemin DB principale ", "seminaires"},
        {"Chemin DB inventaires ", "inventaires"},
        {"Chemin DB plannings ", "plannings"},
        {"Chemin DB commandes ", "commandes"},
    };
    for (const auto& [text, name] : rows) {
        try {
            log::debug(QLatin1String(text) + mode + QStringLiteral(" : ") + get_db_path(QLatin1String(name)));
        } catch (const std::exception& e) {
            startup_trace(QStringLiteral("database path error: ") + QString::fromUtf8(e.what()));
        }
    }
}

void ensure_database_files() {
    // A restore or a pull cut short (power loss, killed program) may have left
    // its temporary files beside the data; nothing of this run uses them yet.
    try {
        backup::remove_temporary_leftovers(get_data_dir());
    } catch (const std::exception& e) {
        log::debug(QStringLiteral("Nettoyage des fichiers temporaires impossible : ") + QString::fromUtf8(e.what()));
    }
    const QStringList names = is_dev_mode()
                                  ? QStringList{QStringLiteral("seminaires"), QStringLiteral("inventaires"),
                                                QStringLiteral("plannings"), QStringLiteral("commandes")}
                                  : QStringList{QStringLiteral("plannings"), QStringLiteral("commandes")};
    for (const QString& name : names) {
        try {
            const QString path = get_db_path(name);
            create_db_if_not_exists(path, QFileInfo(path).fileName());
        } catch (const std::exception& e) {
            log::error(QStringLiteral("Erreur lors de la création de '%1' : %2").arg(name, QString::fromUtf8(e.what())));
        }
    }
    if (is_dev_mode()) {
        log::debug(QStringLiteral("DBs de dev créées ou existantes."));
        startup_trace(QStringLiteral("DB create check done (dev)"));
    } else {
        log::debug(QStringLiteral("DBs de prod créées ou existantes."));
        startup_trace(QStringLiteral("DB create check done (prod)"));
    }
}

// Slow first uses done on workers while the window is built: the fonts, its
// icons, the splash background, the network stack and the splash's version
// request. Whatever happens, the workers are done before the application
// object goes (the network thread stops with it by itself).
struct WarmUp {
    explicit WarmUp(const PageList& pages) {
        // The font database reads every installed font's description at its
        // first use (the first widget's text); a worker fills it while this
        // thread loads settings and the sheet. The database is shared and
        // locked, so the window's widgets take what is ready or wait for it.
        // Only the list: fonts loaded here would serve this worker alone (Qt
        // keeps them per thread) while holding the lock the window waits on.
        fonts = std::async(std::launch::async, [] { (void)QFontDatabase().families(); });
        QStringList icons{app_icon_path()};
        for (const PageSpec& spec : pages.pages)
            if (*spec.icon) icons << working_dir_resource(QLatin1String(spec.icon));
        prefetch_icon_files(icons);
        splash::prepare_background();
        http::warm_up();
        // The splash's version step waits for this answer instead of asking then.
        remote_version = std::async(std::launch::async, [] { return vendor_api::get_remote_version(); }).share();
    }
    ~WarmUp() {
        remote_version.wait();
        fonts.wait();
        wait_for_icon_prefetch();
        splash::wait_for_background();
    }
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    std::future<void> fonts;
    std::shared_future<QString> remote_version;
};

}  // namespace

int run_app(int& argc, char** argv, const StartupHooks& hooks) {
    // 1. Web views need shared contexts, set before any application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // 2-3. Trace folder and boot line.
    QDir().mkpath(trace_dir());
    startup_trace(QStringLiteral("=== BOOT START ==="));
    // 4-5. Handlers of unhandled exceptions (main thread, worker threads).
    install_startup_exception_handler();
    // 6. Fault dump.
    const QString dump_path = trace_dir() + QStringLiteral("/faulthandler_dump.log");
    try {
        platform::enable_fault_dump(dump_path, 30);
        startup_trace(QStringLiteral("faulthandler enabled -> ") + dump_path);
    } catch (const std::exception& e) {
        startup_trace(QStringLiteral("faulthandler failed: ") + QString::fromUtf8(e.what()));
    }
    // 7. Environment files and development mode.
    load_env_file(program_dir() + QStringLiteral("/.env"));
    decide_dev_mode(arguments_of(argc, argv));
    if (!is_dev_mode()) {
        try {
            load_env_file(get_data_dir() + QStringLiteral("/.env"), EnvFile::DataFolder);
        } catch (const std::exception& e) {
            startup_trace(QStringLiteral("data folder error: ") + QString::fromUtf8(e.what()));
        }
    }
    // 8. Settings file with its defaults.
    ensure_settings_file();
    // 9. Encrypted log.
    const QString log_path = open_encrypted_log();
    startup_trace(QStringLiteral("Encrypted log file: ") + log_path);
    // 10. Toolkit messages into the log.
    try {
        install_qt_message_handler();
        startup_trace(QStringLiteral("Qt message handler installed"));
    } catch (const std::exception& e) {
        startup_trace(QStringLiteral("Qt message handler install failed: ") + QString::fromUtf8(e.what()));
    }
    // An update cut short leaves its work folder beside the program folder (the folder itself is whole).
    // One that may hold the only copy of the installation's files is kept, and told in the window.
    QStringList kept_update_leftovers;
    try {
        update::remove_update_leftovers(program_dir(), &kept_update_leftovers);
    } catch (const std::exception& e) {
        startup_trace(QStringLiteral("update leftovers: ") + QString::fromUtf8(e.what()));
    }
    // 11. Database paths.
    trace_database_paths();
    // A run started by a scheduled task: the job alone, without any window,
    // so it works without a display.
    if (const auto job = run_job_argument(arguments_of(argc, argv))) {
        QCoreApplication core(argc, argv);
        const int code = run_job_from_cli(*job);
        flush_encrypted_log();
        return code;
    }

    std::unique_ptr<CuivraneApplication> app;
    std::unique_ptr<MainWindow> window;
    try {
        // 12. Application object.
        startup_trace(QStringLiteral("Creating QApplication..."));
        app = std::make_unique<CuivraneApplication>(argc, argv);
        PageList pages = program_page_list();
        const WarmUp warm_up(pages);
        if (hooks.after_application) hooks.after_application();
        startup_trace(QStringLiteral("Qt version: ") + QLatin1String(qVersion()));
        startup_trace(QStringLiteral("platform: linux frozen=") + QLatin1String(py_bool(!is_dev_mode())));
        startup_trace(QStringLiteral("QT_PLUGIN_PATH=") + qEnvironmentVariable("QT_PLUGIN_PATH"));
        startup_trace(QStringLiteral("PATH head=") + qEnvironmentVariable("PATH").left(120) + QStringLiteral("..."));

        // 13. Style sheet.
        const Settings settings = load_settings();
        const QString theme = settings_string(settings, "theme", QStringLiteral("light"));
        ui::apply_application_theme(theme);
        startup_trace(QStringLiteral("Theme applied: ") + theme);
        // 14. Locale.
        const QString language = settings_string(settings, "language", QStringLiteral("fr"));
        QLocale::setDefault(language == QLatin1String("fr") ? QLocale(QLocale::French, QLocale::France)
                                                            : QLocale(QLocale::English, QLocale::UnitedStates));
        startup_trace(QStringLiteral("Locale set: ") + language);
        // 15. Translations, reachable application-wide for the main window.
        program_translators() = {load_qt_translations(*app, language), load_app_translations(*app, language)};
        startup_trace(QStringLiteral("Translations loaded"));
        // 16. From now on the main window's hook handles main-thread failures.
        set_report_dialog_opener(&open_report_dialog_modal);
        MainWindow::install_exception_hook();
        // The splash's version step takes the vendor API's answer asked for by the warm-up.
        set_remote_version_provider([version = warm_up.remote_version] { return version.get(); });
        // 17. Welcome page.
        if (should_show_welcome()) {
            log::debug(QStringLiteral("Affichage de la page de bienvenue..."));
            startup_trace(QStringLiteral("Welcome page -> show"));
            show_welcome_page();
        } else {
            startup_trace(QStringLiteral("Welcome page -> skip"));
        }
        // 18. Heartbeat.
        auto* heartbeat = new QTimer(app.get());
        auto beats = std::make_shared<quint64>(0);
        QObject::connect(heartbeat, &QTimer::timeout, [beats] {
            ++*beats;
            if (*beats % 6 == 0) {
                const QString text = QStringLiteral("HEARTBEAT n=%1").arg(*beats);
                startup_trace(text);
                log::debug(text);
            }
        });
        heartbeat->start(500);
        startup_trace(QStringLiteral("Heartbeat installed"));
        // The window polls the network through the core's probe.
        set_network_check([](bool force) {
            const NetworkStatus status = check_network(force);
            return NetworkCheckResult{status.online, status.local_ip, status.public_ip, status.changed};
        });
        // The window's first network exchanges, and the pages it does not
        // show at first, wait until it is on screen.
        MainWindow::start_network_after_show(true);
        MainWindow::build_hidden_pages_after_show(true);
        // 19. Main window.
        log::debug(QStringLiteral("Création du MainWindow..."));
        startup_trace(QStringLiteral("Creating MainWindow() now..."));
        window = std::make_unique<MainWindow>(std::move(pages));
        startup_trace(QStringLiteral("MainWindow() created OK"));
        if (NotificationsToolButton* bell = window->bell())
            for (const QString& message : kept_update_leftovers)
                bell->add_notification(QCoreApplication::translate("MainWindow", "Mise à jour"), message, QStringLiteral("error"), true, {},
                                       QString(), false, true, QStringLiteral("update-leftover:") + message);
        if (hooks.after_window) hooks.after_window(window.get());
        // 20.
        try {
            window->refresh_tabs();
            startup_trace(QStringLiteral("main_window.refresh_tabs() OK"));
        } catch (const std::exception& e) {
            startup_trace(QStringLiteral("main_window.refresh_tabs() failed: ") + QString::fromUtf8(e.what()));
        }
        // 21. Watchdog.
        QPointer<MainWindow> watched(window.get());
        QTimer::singleShot(8000, app.get(), [watched] {
            try {
                if (!watched) throw std::runtime_error("main window is gone");
                startup_trace(QStringLiteral("WATCHDOG: visible=%1 active=%2 state=%3")
                                  .arg(QLatin1String(py_bool(watched->isVisible())),
                                       QLatin1String(py_bool(watched->isActiveWindow())))
                                  .arg(static_cast<int>(watched->windowState())));
            } catch (const std::exception& e) {
                startup_trace(QStringLiteral("WATCHDOG error: ") + QString::fromUtf8(e.what()));
            }
        });
        // 22. Splash screen.
        log::debug(QStringLiteral("Affichage du splash screen..."));
        startup_trace(QStringLiteral("Calling show_splash_and_launch(...)"));
        show_splash_and_launch(*app, window.get());
        startup_trace(QStringLiteral("show_splash_and_launch returned"));
        // 23.
        window->showMaximized();
        window->raise();
        window->activateWindow();
        startup_trace(QStringLiteral("Main window showMaximized/raise/activate done"));
        // 24. Database files the pages expect.
        ensure_database_files();
        if (hooks.before_event_loop) hooks.before_event_loop(window.get());
        // 25. Event loop.
        startup_trace(QStringLiteral("Entering app.exec_()"));
        const int result = app->exec();
        startup_trace(QStringLiteral("app.exec_ returned: %1").arg(result));
        window.reset();
        flush_encrypted_log();
        return result;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString report = exception_report(error);
        startup_trace(QStringLiteral("FATAL EXCEPTION:\n") + report);
        write_error_file(report);
        handle_main_thread_exception(error);
        flush_encrypted_log();
        return 1;
    }
}

}  // namespace cuivrane
