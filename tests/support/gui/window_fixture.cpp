/*
 * Sets up main-window tests in a private working folder. The constructor replaces the screen size,
 * the network probe, the quit function and console logging with hooks the test controls. The
 * destructor resets these and several other window hooks, the clock and the working folder.
 * Counters and captured log lines live in shared pointers that the installed lambdas hold.
 * replace_loader edits `pages` before make_window builds a window from it.
 */
#include "support/gui/window_fixture.h"

#include "app/page_registry.h"
#include "ui/clock_line.h"
#include "ui/exit_sequence.h"
#include "ui/network_seam.h"
#include "ui/window_geometry.h"
#include "ui/window_tray.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <stdexcept>

namespace cuivrane::test {

namespace {

// Matches a label against a tabbed page's inner specs; a null result makes replace_loader throw.
PageLoader* inner_loader(std::vector<InnerPageSpec>& inner, const QString& label) {
    for (InnerPageSpec& spec : inner)
        if (label == QString::fromUtf8(spec.label)) return &spec.loader;
    return nullptr;
}

// The hidden suppliers key is tested before the "InventairesTab/" prefix, or "fournisseurs" would
// be looked up as an inner label. For example, "ReservationsTab/X" looks for inner label "X", and
// a bare attribute is matched against the top-level specs.
PageLoader* loader_of(PageList& list, const QString& key) {
    const QString reservations = QStringLiteral("ReservationsTab/");
    const QString inventories = QStringLiteral("InventairesTab/");
    if (key == inventories + QStringLiteral("fournisseurs")) return &list.inventaires_hidden_suppliers;
    if (key.startsWith(reservations)) return inner_loader(list.reservations, key.mid(reservations.size()));
    if (key.startsWith(inventories)) return inner_loader(list.inventaires, key.mid(inventories.size()));
    for (PageSpec& spec : list.pages)
        if (key == QLatin1String(spec.attribute)) return &spec.loader;
    return nullptr;
}

}  // namespace

WindowFixture::WindowFixture(const QSize& screen)
    : pages(program_page_list()), log_(std::make_shared<QStringList>()), log_mutex_(std::make_shared<QMutex>()) {
    old_cwd_ = QDir::currentPath();
    // A private working folder: tests put foreign files there.
    QDir::setCurrent(env.root());
    window_geometry_testing::set_available_screen_size(screen);
    // The probe holds `checks` as a raw pointer into this fixture; the destructor clears the probe
    // so it never runs after the fixture is gone.
    auto network = network_;
    auto* checks = &network_checks_;
    set_network_check([network, checks](bool) {
        ++*checks;
        NetworkCheckResult result;
        result.online = network->online;
        result.local_ip = network->online ? network->local_ip : QString();
        result.public_ip = network->online ? network->public_ip : QString();
        // True on the first answer and whenever online state or either address differs from the
        // previous answer. An offline answer reports empty addresses, so going offline after
        // addresses were reported counts as a change.
        result.changed = !network->has_answered || network->last_online != result.online ||
                         network->last_local != result.local_ip || network->last_public != result.public_ip;
        network->has_answered = true;
        network->last_online = result.online;
        network->last_local = result.local_ip;
        network->last_public = result.public_ip;
        return result;
    });
    auto quits = quit_calls_;
    main_window_testing::set_quit_function([quits] { ++*quits; });
    log::set_console_enabled(false);  // the records are kept here instead
    auto lines = log_;
    auto mutex = log_mutex_;
    // Lines are appended under the same mutex that log_lines takes, so a copy is never read
    // mid-append.
    sink_ = log::add_sink([lines, mutex](log::Level, const QString& formatted) {
        QMutexLocker lock(mutex.get());
        lines->append(formatted);
    });
}

WindowFixture::~WindowFixture() {
    log::remove_sink(sink_);
    log::set_console_enabled(true);
    main_window_testing::set_quit_function({});
    main_window_testing::set_exit_timings({});
    main_window_testing::set_build_step_hook({});
    main_window_testing::set_restart_function({});
    main_window_testing::set_tray_available(-1);
    main_window_testing::set_holiday_retry_ms(3600 * 1000);
    set_report_dialog_opener({});
    set_network_check({});
    window_geometry_testing::set_available_screen_size(std::nullopt);
    clock::testing::clear();
    QDir::setCurrent(old_cwd_);
}

void WindowFixture::replace_loader(const QString& key, PageLoader loader) {
    PageLoader* slot = loader_of(pages, key);
    if (!slot) throw std::invalid_argument("no page loader named " + key.toStdString());
    *slot = std::move(loader);
}

// Windows are built from `pages` as it stands now, so loaders must be replaced before this call.
std::unique_ptr<MainWindow> WindowFixture::make_window(bool settle_after) {
    auto window = std::make_unique<MainWindow>(pages);
    if (settle_after) settle();
    return window;
}

// Events are processed before and after the wait, catching both what is already queued and what
// the wait's timers posted.
void WindowFixture::settle(int ms) {
    QCoreApplication::processEvents();
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

void WindowFixture::set_network(bool online, const QString& local_ip, const QString& public_ip) {
    network_->online = online;
    network_->local_ip = local_ip;
    network_->public_ip = public_ip;
}

QString WindowFixture::settings_file() const { return settings_path(); }

void WindowFixture::write_settings(const QByteArray& json) const { write_file(settings_path(), json); }

QStringList WindowFixture::log_lines() const {
    QMutexLocker lock(log_mutex_.get());
    return *log_;
}

bool WindowFixture::logged(const QString& needle) const {
    for (const QString& line : log_lines())
        if (line.contains(needle)) return true;
    return false;
}

}  // namespace cuivrane::test
