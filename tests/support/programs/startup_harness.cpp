// The real start-up sequence with failures injected at chosen steps.
// HARNESS_MODE: "quit" (leave the event loop after HARNESS_QUIT_MS),
// "throw_after_app" (an exception right after the application object),
// "thread_throw" (worker threads fail, the program goes on, then quits),
// "haccp_tour" (the HACCP page reached from the side menu, "admin" signed in
// with a click on its tile, pictures of the window saved as
// HARNESS_SHOT_signed_out.png, _signed_in.png and _users.png (the users
// administration opened from the dashboard), traced
// "haccp ..." steps, then quit).
// "update" (the welcome page taken as seen; when the vendor API offers
// another version, the window's update runs; otherwise "harness: running
// <sha256 of the running executable> version <local version>" is traced and
// the program quits; every message box is answered at once and traced as
// "harness dialog <kind>: <text>").
// "article_preview" (the first HARNESS_PREVIEWS cards of the home page's feed
// opened one after the other; each preview, once its article is in, is
// pictured from the screen until its text shows or 120 s pass, saved as
// HARNESS_SHOT_<n>.png and traced "preview <n> drawn" or "preview <n> blank",
// with "preview <n> web=yes|no"; then quit, at the first blank one already).
// HARNESS_SAMPLE_LOG=1 adds a toolkit warning and a multi-line record with an
// exception report before the event loop; HARNESS_REPORT=1 traces the
// translations, locale and style sheet in force then, and the bell's items
// when it quits ("report ...");
// HARNESS_LIBRARIES=1 traces whether the web engine, libcurl, libqpdf, libgmime and QtKeychain are mapped
// once the window is shown, then builds a web page and a preview through the
// web library and traces what came ("report ...").
#include "app/app.h"
#include "base/app_paths.h"
#include "base/bootstrap.h"
#include "base/vendor_api.h"
#include "platform/credential_store.h"
#include "tabs/recipes/tab_ai.h"
#include "tabs/recipes/tab_ai_workers.h"
#include "ui/main_window.h"
#include "ui/notifications_button.h"
#include "tabs/temperatures/dashboard.h"
#include "tabs/temperatures/modules/users_admin_widget.h"
#include "tabs/temperatures/tab_temperatures.h"
#include "tabs/temperatures/user_selector.h"
#include "support/gui/article_text.h"
#include "ui/dialogs.h"
#include "ui/preview_dialog.h"
#include "ui/splash.h"
#include "ui/tab_accueil.h"
#include "ui/web_module.h"
#include "utils/log.h"

#include <QPointer>
#include <QCryptographicHash>
#include <QFile>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QScreen>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QMouseEvent>
#include <QThread>
#include <QToolButton>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

class FailingWorker : public QObject {
    Q_OBJECT
public slots:
    void fail() { throw std::runtime_error("worker slot failed"); }
};

const char* yes_no(bool value) { return value ? "yes" : "no"; }

bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

void report_libraries(QWidget* window) {
    using cuivrane::startup_trace;
    startup_trace(QStringLiteral("report engine_at_show=") + yes_no(mapped("libQt5WebEngineCore")));
    startup_trace(QStringLiteral("report curl_at_show=") + yes_no(mapped("libcurl")));
    startup_trace(QStringLiteral("report qpdf_at_show=") + yes_no(mapped("libqpdf")));
    startup_trace(QStringLiteral("report gmime_at_show=") + yes_no(mapped("libgmime")));
    startup_trace(QStringLiteral("report keychain_at_show=") + yes_no(mapped("libqt5keychain")));
    {
        // Whatever the store answers here (there may be no session bus), asking loads the module.
        cuivrane::SystemCredentialStore store(QStringLiteral("cuivrane-harness"), 3000);
        try {
            store.read(QStringLiteral("probe"));
        } catch (const cuivrane::CredentialStoreError&) {
        }
        startup_trace(QStringLiteral("report keychain_after_use=") + yes_no(mapped("libqt5keychain")));
    }
    auto* main_window = static_cast<cuivrane::MainWindow*>(window);
    QWidget* page = cuivrane::web::page_loader("ImpressionTab")(*main_window, nullptr);
    startup_trace(QStringLiteral("report page=") + QLatin1String(page->metaObject()->className()));
    startup_trace(QStringLiteral("report engine_after_page=") + yes_no(mapped("libQt5WebEngineCore")));
    {
        cuivrane::PreviewDialog preview(std::make_shared<cuivrane::FeedItem>(), nullptr);
        startup_trace(QStringLiteral("report preview_web=") + yes_no(preview.uses_web() && preview.web_view()));
    }
    delete page;
}

void quit_later() {
    const int ms = qEnvironmentVariableIsSet("HARNESS_QUIT_MS") ? qEnvironmentVariableIntValue("HARNESS_QUIT_MS") : 300;
    QTimer::singleShot(ms, qApp, [] { qApp->exit(0); });
}

// Runs `step` every 50 ms until it returns true; gives up (and quits with 3) after 20 s.
void poll(const std::function<bool()>& step, const std::function<void()>& then, int tries = 400) {
    if (step()) {
        then();
        return;
    }
    if (tries <= 0) {
        cuivrane::startup_trace(QStringLiteral("harness gave up"));
        qApp->exit(3);
        return;
    }
    QTimer::singleShot(50, qApp, [=] { poll(step, then, tries - 1); });
}

void haccp_tour(QWidget* window) {
    const QString shot = QString::fromLocal8Bit(qgetenv("HARNESS_SHOT"));
    auto* state = new QPointer<cuivrane::TemperaturesTab>;
    poll(
        [window] {
            for (QToolButton* b : window->findChildren<QToolButton*>(QStringLiteral("DockMenuBtn"))) {
                if (b->isVisible() && (b->text().contains(QLatin1String("HACCP")) || b->toolTip().contains(QLatin1String("HACCP")))) {
                    b->click();
                    return true;
                }
            }
            return false;
        },
        [=] {
            poll(
                [=] {
                    auto* page = window->findChild<cuivrane::TemperaturesTab*>();
                    if (!page || !page->isVisible() || page->selector()->tiles_view()->tiles().isEmpty()) return false;
                    *state = page;
                    return true;
                },
                [=] {
                    cuivrane::startup_trace(QStringLiteral("haccp page shown"));
                    QTimer::singleShot(500, qApp, [=] {
                        window->grab().save(shot + QStringLiteral("_signed_out.png"));
                        cuivrane::TemperaturesTab* page = *state;
                        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                                          Qt::NoModifier);
                        QCoreApplication::sendEvent(page->selector()->tiles_view()->tiles().first(), &press);
                        poll([=] { return *state && (*state)->stack()->currentWidget() == (*state)->dashboard(); },
                             [=] {
                                 cuivrane::startup_trace(QStringLiteral("haccp signed in: ") +
                                                         (*state)->session()->username);
                                 QTimer::singleShot(500, qApp, [=] {
                                     window->grab().save(shot + QStringLiteral("_signed_in.png"));
                                     cuivrane::startup_trace(QStringLiteral("haccp tiles: %1").arg((*state)->dashboard()->tiles().size()));
                                     (*state)->_open_module(QStringLiteral("users"));
                                     if (auto* users = qobject_cast<cuivrane::haccp::UsersAdminWidget*>((*state)->module_page()))
                                         if (!users->rows().isEmpty()) users->select_account(users->rows().first().id);
                                     QTimer::singleShot(500, qApp, [=] {
                                         window->grab().save(shot + QStringLiteral("_users.png"));
                                         qApp->exit(0);
                                     });
                                 });
                             });
                    });
                });
        });
}

// Message boxes answered at once, each traced as it comes.
void trace_dialogs(const std::shared_ptr<cuivrane::ui::testing::DialogScript>& script, int traced = 0) {
    const auto shown = script->shown();
    for (int i = traced; i < shown.size(); ++i)
        cuivrane::startup_trace(QStringLiteral("harness dialog ") + shown.at(i).kind + QStringLiteral(": ") + shown.at(i).text);
    QTimer::singleShot(50, qApp, [script, count = int(shown.size())] { trace_dialogs(script, count); });
}

void update_run(QWidget* window) {
    trace_dialogs(std::make_shared<cuivrane::ui::testing::DialogScript>());
    auto* main = qobject_cast<cuivrane::MainWindow*>(window);
    const QString local = cuivrane::splash::get_local_version();
    const QString remote = cuivrane::vendor_api::get_remote_version();
    if (main && cuivrane::vendor_api::versions_differ(remote, local)) {
        cuivrane::startup_trace(QStringLiteral("harness: updating from ") + local + QStringLiteral(" to ") + remote);
        QTimer::singleShot(0, main, &cuivrane::MainWindow::download_and_update);
        return;
    }
    cuivrane::startup_trace(QStringLiteral("harness: development mode ") + (cuivrane::is_dev_mode() ? "yes" : "no"));
    QFile self(QStringLiteral("/proc/self/exe"));
    self.open(QIODevice::ReadOnly);
    cuivrane::startup_trace(QStringLiteral("harness: running ")
                            + QString::fromLatin1(QCryptographicHash::hash(self.readAll(), QCryptographicHash::Sha256).toHex())
                            + QStringLiteral(" version ") + local);
    quit_later();
}

// Watches the preview opened by a click on a card: once its article is in,
// pictures it as the screen shows it until the text is there or
// kPreviewWaitMs pass, then closes it.
class PreviewWatch : public QObject {
public:
    // Long enough for an engine slowed by a fully loaded machine; a view that
    // never paints its article is blank however long one waits.
    static constexpr qint64 kPreviewWaitMs = 120000;

    PreviewWatch(int number, QString shot) : number_(number), shot_(std::move(shot)) { look_in(kLookMs); }

private:
    static constexpr qint64 kLookMs = 100;

    // A look holds the GUI thread, which the web engine needs to bring its
    // frames to the screen: the next one comes after several times as long
    // as this one took, so that on a loaded machine looking never starves
    // the drawing it waits for.
    void look_in(qint64 ms) {
        QTimer::singleShot(int(ms), this, [this] {
            QElapsedTimer took;
            took.start();
            if (!look()) look_in(qMax(kLookMs, 4 * took.elapsed()));
        });
    }

    // True once the preview is judged and closed.
    bool look() {
        auto* dialog = qobject_cast<cuivrane::PreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->done() || !dialog->isVisible()) return false;
        if (!since_done_.isValid()) {
            since_done_.start();
            trace(QStringLiteral("web=") + yes_no(dialog->web_view()));
        }
        // The screen where the dialog stands, as a person sees it.
        const QRect place = dialog->geometry();
        const QImage picture =
            dialog->screen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
        // What lies behind a dialog not yet drawn may hold text too: the dialog must be what is seen.
        const bool drawn = cuivrane::test::shows_article_text(picture, *dialog)
                           && cuivrane::test::pictures_dialog(picture, *dialog);
        if (!drawn && since_done_.elapsed() < kPreviewWaitMs) return false;
        picture.save(shot_ + QStringLiteral("_%1.png").arg(number_));
        trace(drawn ? QStringLiteral("drawn") : QStringLiteral("blank"));
        dialog->accept();
        deleteLater();
        // One blank preview says it all: the next ones are not opened.
        if (!drawn) QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
        return true;
    }

    void trace(const QString& what) const {
        cuivrane::startup_trace(QStringLiteral("preview %1 ").arg(number_) + what);
    }
    int number_;
    QString shot_;
    QElapsedTimer since_done_;
};

void article_previews(QWidget* window, int number) {
    const int wanted = qEnvironmentVariableIsSet("HARNESS_PREVIEWS") ? qEnvironmentVariableIntValue("HARNESS_PREVIEWS") : 1;
    if (number > wanted) {
        qApp->exit(0);
        return;
    }
    auto* card = new QPointer<cuivrane::FeedCard>;
    poll(
        [=] {
            auto* home = window->findChild<cuivrane::AccueilTab*>();
            if (!home || !home->isVisible()) return false;
            int seen = 0;
            for (cuivrane::FeedCard* c : home->findChildren<cuivrane::FeedCard*>())
                if (c->isVisible() && ++seen == number) *card = c;
            return !card->isNull();
        },
        [=] {
            new PreviewWatch(number, QString::fromLocal8Bit(qgetenv("HARNESS_SHOT")));
            QPointer<cuivrane::FeedCard> target = *card;
            delete card;
            // The click opens the modal preview; its own event loop runs the watch.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            if (target) QCoreApplication::sendEvent(target, &press);
            QTimer::singleShot(0, qApp, [=] { article_previews(window, number + 1); });
        },
        1200);
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray mode = qgetenv("HARNESS_MODE");
    cuivrane::StartupHooks hooks;
    if (mode == "throw_after_app") {
        hooks.after_application = [] { throw std::runtime_error("application object refused"); };
    }
    if (mode == "thread_throw") {
        hooks.before_event_loop = [](QWidget*) {
            // A plain thread whose body fails.
            std::thread([] {
                cuivrane::run_guarded(QStringLiteral("plain-worker"), [] { throw std::logic_error("plain body failed"); });
            }).join();
            // A worker object on its own event loop whose slot fails.
            auto* thread = new QThread(qApp);
            thread->setObjectName(QStringLiteral("queued-worker"));
            auto* worker = new FailingWorker;
            worker->moveToThread(thread);
            thread->start();
            QMetaObject::invokeMethod(worker, "fail", Qt::QueuedConnection);
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [thread] {
                thread->quit();
                thread->wait(2000);
            });
            quit_later();
        };
    }
    if (mode == "haccp_tour") hooks.before_event_loop = haccp_tour;
    if (mode == "update") {
        hooks.after_application = [] { cuivrane::splash::store_welcome_version(cuivrane::splash::get_local_version()); };
        hooks.before_event_loop = update_run;
    }
    if (mode == "article_preview") hooks.before_event_loop = [](QWidget* window) { article_previews(window, 1); };
    if (mode == "quit") {
        hooks.before_event_loop = [](QWidget* window) {
            if (qgetenv("HARNESS_SAMPLE_LOG") == "1") {
                qWarning("sample toolkit warning");
                try {
                    throw std::runtime_error("échec simulé à 12,50 €");
                } catch (...) {
                    cuivrane::log::exception(QStringLiteral("Envoi de la commande à « Crèmerie Dupré »"));
                }
            }
            if (qgetenv("HARNESS_LIBRARIES") == "1") report_libraries(window);
            if (qgetenv("HARNESS_REPORT") == "1") {
                QDialogButtonBox box(QDialogButtonBox::Cancel);
                cuivrane::startup_trace(
                    QStringLiteral("report title=")
                    + QCoreApplication::translate("MainWindow",
                                                  "Cuivrane - Plateforme de gestion et de pilotage des établissements"));
                cuivrane::startup_trace(QStringLiteral("report cancel=") + box.button(QDialogButtonBox::Cancel)->text());
                cuivrane::startup_trace(QStringLiteral("report locale=") + QLocale().name());
                // The bell's items once the event loop has handed them over.
                QPointer<cuivrane::MainWindow> main = qobject_cast<cuivrane::MainWindow*>(window);
                QObject::connect(qApp, &QCoreApplication::aboutToQuit, [main] {
                    if (main && main->bell())
                        for (const auto& item : main->bell()->items())
                            cuivrane::startup_trace(QStringLiteral("report bell=%1 %2 : %3").arg(item->level, item->title, item->message));
                });
                cuivrane::startup_trace(QStringLiteral("report sheet=")
                                        + (qApp->styleSheet().contains(QLatin1String("#070B16"))   ? "dark"
                                           : qApp->styleSheet().contains(QLatin1String("#F6F7FB")) ? "light"
                                                                                                   : "none"));
            }
            quit_later();
        };
    }
    if (mode == "ai_image_quit") {
        // The assistant page with a slow picture request out, then the program quits.
        hooks.before_event_loop = [](QWidget* window) {
            auto* main = qobject_cast<cuivrane::MainWindow*>(window);
            if (!main) return;
            main->tabs()->setCurrentWidget(main->page(QStringLiteral("ai_tab")));
            QTimer::singleShot(0, qApp, [main] {
                auto* tab = qobject_cast<cuivrane::AITab*>(main->built_page(QStringLiteral("ai_tab")));
                if (!tab) {
                    cuivrane::startup_trace(QStringLiteral("harness: no assistant page"));
                    return;
                }
                tab->worker_slot(cuivrane::AITab::Worker::AiImage)
                    .start(cuivrane::make_ai_image_worker(QStringLiteral("Tarte"), tab->ai_config()), tab,
                           [](const QVariant&) {}, [](const QString&) {});
                cuivrane::startup_trace(QStringLiteral("harness: image request started"));
                quit_later();
            });
        };
    }
    return cuivrane::run_app(argc, argv, hooks);
}

#include "startup_harness.moc"
