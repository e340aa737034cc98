/*
 * Builds the data management page: a header and five tabs (local backups, remote backups, restore,
 * scheduled jobs and reset), all owned by one BackupTab widget. The constructors fill a shared
 * RemoteStore::Config. The remote stores, the AutoSyncManager and the jobs manager are all built
 * from it. The sync manager is moved to its own thread, which is created here but started only
 * through ensure_sync_thread_started. Long work runs in BackupWorker threads started by run_remote
 * or local_backup; these are kept in jobs_threads_ so the destructor can wait for them. Two timers
 * keep the page current: one checks the server every 30 s and starts or stops the sync watch, the
 * other runs due backup jobs every minute.
 */
#include "tabs/data/tab_backup.h"

#include "base/app_paths.h"
#include "platform/credential_store.h"
#include "base/settings_manager.h"
#include "tabs/data/auto_sync.h"
#include "tabs/data/backup_jobs.h"
#include "tabs/data/backup_restore.h"
#include "tabs/data/backup_worker.h"
#include "tabs/data/data_reset.h"
#include "tabs/data/sftp_credentials.h"
#include "tabs/data/sync_ledger.h"
#include "tabs/settings/app_settings_store.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/file_replace.h"
#include "utils/log.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

namespace cuivrane {
namespace {


// A function-local static, so the handler outlives any one page. When set, reset_application calls
// it instead of restarting and quitting.
std::function<void()>& restart_handler() {
    static std::function<void()> handler;
    return handler;
}

// The check ignores case: "save.ZIP" stays as it is, and "save" becomes "save.zip".
QString with_zip_suffix(const QString& path) {
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".zip");
}

// The disabled rule overrides both colours, so a disabled button is grey whatever its own colour.
// autoDefault is off so the button does not become a dialog's default button.
QPushButton* coloured_button(const QString& text, const QString& colour, const QString& hover, const char* name,
                             QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 6px; "
                                         "padding: 8px 14px; font-weight: bold; }"
                                         "QPushButton:hover { background-color: %2; }"
                                         "QPushButton:disabled { background-color: #9E9E9E; color: #eeeeee; }")
                              .arg(colour, hover));
    return button;
}

// widgetResizable lets the list widget set into the area later take the area's width.
// refresh_local_backups replaces that widget on each refresh.
QScrollArea* list_area(QWidget* parent, const char* name) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QLatin1String(name));
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return area;
}

// A missing picture leaves an empty label rather than failing. A picture that loads is scaled to
// 200 pixels wide.
QLabel* picture(const QString& file, QWidget* parent) {
    auto* label = new QLabel(parent);
    const QPixmap pixmap(program_dir() + QStringLiteral("/ressources/") + file);
    if (!pixmap.isNull()) label->setPixmap(pixmap.scaledToWidth(200, Qt::SmoothTransformation));
    return label;
}

// One row per local backup button. kind is the key passed to perform_backup_to_folder. word,
// tooltip and title are marked with QT_TRANSLATE_NOOP and translated when used through tr_tab.
// prefix starts the proposed file name.
struct LocalKind {
    const char* kind;
    const char* word;
    const char* colour;
    const char* hover;
    const char* tooltip;
    const char* title;
    const char* prefix;
};

// The buttons appear in this order. Of these kinds, only "complete" makes local_backup ask about
// including the logs folder.
const LocalKind kLocalKinds[] = {
    {"complete", QT_TRANSLATE_NOOP("BackupTab", "Complète"), "#1565C0", "#0D47A1",
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder l’application et les données"),
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder l'application complète"), "backup_complete"},
    {"inventaires", QT_TRANSLATE_NOOP("BackupTab", "Inventaires"), "#2E7D32", "#1B5E20",
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder uniquement les inventaires"),
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder Inventaires"), "backup_inventaires"},
    {"seminaires", QT_TRANSLATE_NOOP("BackupTab", "Séminaires"), "#A16207", "#854D0E",
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder uniquement les séminaires"),
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder Séminaires"), "backup_seminaires"},
    {"commandes", QT_TRANSLATE_NOOP("BackupTab", "Commandes"), "#BF360C", "#9A3412",
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder uniquement les commandes"),
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder Commandes"), "backup_commandes"},
    {"plannings", QT_TRANSLATE_NOOP("BackupTab", "Plannings"), "#00796B", "#00695C",
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder uniquement les plannings"),
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder Plannings"), "backup_plannings"},
    {"haccp", QT_TRANSLATE_NOOP("BackupTab", "HACCP"), "#455A64", "#37474F",
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder uniquement la base HACCP"),
     QT_TRANSLATE_NOOP("BackupTab", "Sauvegarder HACCP"), "backup_haccp"},
};

// Translates in the "BackupTab" context, the same context as the QT_TRANSLATE_NOOP marks in
// kLocalKinds.
QString tr_tab(const char* text) { return QCoreApplication::translate("BackupTab", text); }

}  // namespace

void BackupTab::set_restart_handler_for_tests(std::function<void()> handler) {
    restart_handler() = std::move(handler);
}

// When the default configuration cannot be built, the page still opens with only data_dir filled
// in; every other field keeps its default.
BackupTab::BackupTab(QWidget* parent) : QWidget(parent) {
    RemoteStore::Config config;
    try {
        config = RemoteStore::default_config();
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Gestion des données : configuration du serveur illisible : ") + QString::fromUtf8(e.what()));
        config.data_dir = get_data_dir();
    }
    build(std::move(config));
}

BackupTab::BackupTab(RemoteStore::Config config, QWidget* parent) : QWidget(parent) { build(std::move(config)); }

void BackupTab::build(RemoteStore::Config config) {
    setObjectName(QStringLiteral("BackupTab"));
    // Runs before any remote store is built from the configuration. A failure is only logged and
    // the page carries on.
    try {
        encrypt_sftp_credentials_if_needed();
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("Copie chiffrée des identifiants du serveur non faite : ") + QString::fromUtf8(e.what()));
    }
    // When the caller gave no lock table, one is made, stored in the data folder under
    // LOCKS_FILENAME.
    if (!config.locks) config.locks = std::make_shared<RemoteLocks>(config.data_dir + QLatin1Char('/') + LOCKS_FILENAME);
    // The retention may run on any thread; the list is rebuilt on this one.
    QPointer<BackupTab> guard(this);
    // The callback holds a QPointer, not this, so a list change that arrives after the page is
    // gone does nothing.
    config.on_remote_list_changed = [guard] {
        QMetaObject::invokeMethod(qApp, [guard] {
            if (guard) guard->refresh_remote_backups();
        }, Qt::QueuedConnection);
    };
    // config_ is shared: remote_store() builds each RemoteStore from it, and the jobs tab takes
    // its data_dir from it.
    config_ = std::make_shared<RemoteStore::Config>(config);

    sync_thread = new QThread(this);
    sync_thread->setObjectName(QStringLiteral("AutoSyncThread"));
    // The manager gets no parent so that it can be moved to another thread; the destructor deletes
    // it by hand.
    syncManager = new AutoSyncManager(RemoteStore(*config_));
    syncManager->moveToThread(sync_thread);
    // The manager lives on the sync thread, so this signal reaches show_conflict_copies on the
    // widget's own thread.
    connect(syncManager, &AutoSyncManager::conflictCopiesSaved, this, &BackupTab::show_conflict_copies);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("backupHeader"));
    header->setFixedHeight(60);
    ui::set_themed_style_sheet(header, QStringLiteral("#backupHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                                      "stop:0 ${banner_a}, stop:1 ${banner_b}); border-radius: 8px; }"));
    auto* header_row = new QHBoxLayout(header);
    auto* logo = new QLabel(header);
    logo->setFixedSize(40, 40);
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    const QPixmap pixmap(program_dir() + QStringLiteral("/ressources/logo2.png"));
    if (!pixmap.isNull()) logo->setPixmap(pixmap.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    header_row->addWidget(logo);
    auto* title = new QLabel(QCoreApplication::translate("BackupTab", "Gestion des Sauvegardes & Restaurations"), header);
    title->setObjectName(QStringLiteral("backupTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 16pt; background: transparent;"));
    header_row->addWidget(title, 1);
    layout->addWidget(header);
    auto* intro = new QLabel(QCoreApplication::translate(
        "BackupTab", "Gérez vos sauvegardes locales, distantes, restaurations et programmations.\n"
                     "Les sections ci-dessous vous permettent d’effectuer toutes ces opérations."), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    tabs = new ui::CurrentPageTabWidget(this);
    tabs->setObjectName(QStringLiteral("backupTabs"));
    // Five titles in one row, also beside the side menu pinned open: each tab
    // as wide as its title asks.
    tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { min-width: 0px; padding-left: 12px; padding-right: 12px; margin-left: 3px; margin-right: 3px; }"));
    build_local_tab();
    build_remote_tab();
    build_restore_tab();
    build_jobs_tab();
    build_reset_tab();
    layout->addWidget(tabs, 1);

    // auto_backup_manager is created by build_jobs_tab above, so this must come after it. The
    // first check waits one second.
    QTimer::singleShot(1000, auto_backup_manager, &AutoBackupManager::check_and_run_jobs);
    refresh_local_backups();
    refresh_remote_backups();
    setup_auto_backup_timer();
    // Every 30 s check_connectivity asks whether the server is reachable and starts or stops the
    // sync watch to match.
    connectivity_timer = new QTimer(this);
    connectivity_timer->setInterval(30000);
    connect(connectivity_timer, &QTimer::timeout, this, &BackupTab::check_connectivity);
    connectivity_timer->start();
}

// The timers stop first, so no check or job begins during teardown.
BackupTab::~BackupTab() {
    if (connectivity_timer) connectivity_timer->stop();
    if (auto_backup_timer) auto_backup_timer->stop();
    if (sync_thread->isRunning()) {
        // stop_watching is queued to run on the sync thread, and then the thread is asked to leave
        // its event loop; the wait allows up to 7 s.
        QMetaObject::invokeMethod(syncManager, &AutoSyncManager::stop_watching, Qt::QueuedConnection);
        sync_thread->quit();
        if (!sync_thread->wait(7000)) {
            // Never destroy a running thread: leave it, and its worker, to the process's end.
            log::error(QStringLiteral("Gestion des données : le fil de synchronisation ne s’arrête pas ; il est laissé à la fin du programme."));
            sync_thread->setParent(nullptr);
            syncManager = nullptr;
        }
    }
    // Deleted on this thread once its thread has stopped. It is null when the thread was left
    // running, and deleting null does nothing.
    delete syncManager;
    // One 3-second deadline is shared by all job threads, so the total wait stays at most 3 s
    // however many remain. Threads already gone are null and skipped.
    const QDeadlineTimer deadline(3000);
    for (const QPointer<QThread>& thread : jobs_threads_)
        if (thread) thread->wait(deadline);
}

SyncWorker* BackupTab::sync_worker() const { return syncManager; }
QThread* BackupTab::sync_worker_thread() const { return sync_thread; }

// Returns a fresh store on each call, built from the shared configuration.
RemoteStore BackupTab::remote_store() const { return RemoteStore(*config_); }

// The isRunning check keeps a second call from starting the thread again.
void BackupTab::ensure_sync_thread_started() {
    if (!sync_thread->isRunning()) sync_thread->start();
}

// Every 60 s the jobs manager checks for due jobs. The timer is a child of this page and stops in
// the destructor.
void BackupTab::setup_auto_backup_timer() {
    auto_backup_timer = new QTimer(this);
    auto_backup_timer->setInterval(60000);
    connect(auto_backup_timer, &QTimer::timeout, auto_backup_manager, &AutoBackupManager::check_and_run_jobs);
    auto_backup_timer->start();
}

// --- Tabs ------------------------------------------------------------------

void BackupTab::build_local_tab() {
    auto* page = ui::add_tab_page(tabs, QCoreApplication::translate("BackupTab", "Sauvegardes Locales"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QCoreApplication::translate("BackupTab", "Sauvegardes Locales"), page);
    auto* group_layout = new QVBoxLayout(group);
    auto* buttons = new QHBoxLayout;
    for (const LocalKind& k : kLocalKinds) {
        // The empty name given here is replaced on the next line by one per kind, for example
        // "localBackup_haccp".
        auto* button = coloured_button(QStringLiteral("💾 ") + tr_tab(k.word), QLatin1String(k.colour),
                                       QLatin1String(k.hover), "", group);
        button->setObjectName(QStringLiteral("localBackup_") + QLatin1String(k.kind));
        button->setToolTip(tr_tab(k.tooltip));
        // The kind is copied into a QString that the lambda captures by value, so the click
        // handler keeps no pointer into the table.
        const QString kind = QLatin1String(k.kind);
        connect(button, &QPushButton::clicked, this, [this, kind] { local_backup(kind); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    group_layout->addLayout(buttons);
    local_backups_area = list_area(group, "localBackupsArea");
    group_layout->addWidget(local_backups_area, 1);
    layout->addWidget(group);
}

void BackupTab::build_restore_tab() {
    auto* page = ui::add_tab_page(tabs, QCoreApplication::translate("BackupTab", "Restauration"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QCoreApplication::translate("BackupTab", "Restauration"), page);
    title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(picture(QStringLiteral("restore.png"), page), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QCoreApplication::translate("BackupTab", "Sélectionnez une sauvegarde pour restaurer l'état de votre application.\n"
                                                                     "Cela écrasera les données existantes."), page);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* local = coloured_button(QStringLiteral("🔁 ") + QCoreApplication::translate("BackupTab", "Restaurer locale"),
                                  QStringLiteral("#7B1FA2"), QStringLiteral("#6A1B9A"), "restoreLocalButton", page);
    auto* remote = coloured_button(QStringLiteral("📥 ") + QCoreApplication::translate("BackupTab", "Restaurer distante"),
                                   QStringLiteral("#00796B"), QStringLiteral("#00695C"), "restoreRemoteButton", page);
    for (QPushButton* b : {local, remote}) b->setMinimumSize(180, 40);
    connect(local, &QPushButton::clicked, this, &BackupTab::restore_local_from_file);
    connect(remote, &QPushButton::clicked, this, &BackupTab::restore_app_from_remote);
    row->addStretch(1);
    row->addWidget(local);
    row->addWidget(remote);
    row->addStretch(1);
    layout->addLayout(row);
    // Plain, selectable text lets the user copy the folder paths. refresh_conflict_folders hides
    // the label when there is nothing to show.
    conflicts_label_ = new QLabel(page);
    conflicts_label_->setObjectName(QStringLiteral("conflictFolders"));
    conflicts_label_->setTextFormat(Qt::PlainText);
    conflicts_label_->setWordWrap(true);
    conflicts_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(conflicts_label_);
    layout->addStretch(1);
    // Must run after the label exists, because refresh_conflict_folders returns early without it.
    refresh_conflict_folders();
}

void BackupTab::build_jobs_tab() {
    auto* page = ui::add_tab_page(tabs, QCoreApplication::translate("BackupTab", "Programmation"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QCoreApplication::translate("BackupTab", "Programmation de Sauvegardes Automatiques"), page);
    auto* group_layout = new QVBoxLayout(group);
    // Jobs are kept in kJobsFileName in the data folder. build() schedules this manager's first
    // check, so it must exist before then.
    auto_backup_manager = new AutoBackupManager(this, group, config_->data_dir + QLatin1Char('/') + kJobsFileName);
    group_layout->addWidget(auto_backup_manager);
    layout->addWidget(group);
}

void BackupTab::build_reset_tab() {
    auto* page = ui::add_tab_page(tabs, QCoreApplication::translate("BackupTab", "Réinitialisation"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QCoreApplication::translate("BackupTab", "Réinitialisation"), page);
    title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(picture(QStringLiteral("reset.png"), page), 0, Qt::AlignHCenter);
    auto* warning = new QLabel(QCoreApplication::translate("BackupTab", "Attention : Toutes vos données seront supprimées définitivement."), page);
    ui::set_themed_style_sheet(warning, QStringLiteral("color: ${danger_strong}; font-weight: bold;"));
    warning->setAlignment(Qt::AlignCenter);
    layout->addWidget(warning);
    auto* row = new QHBoxLayout;
    auto* all = coloured_button(QStringLiteral("🚫 ") + QCoreApplication::translate("BackupTab", "Réinitialiser local"),
                                QStringLiteral("#C62828"), QStringLiteral("#B71C1C"), "resetAppButton", page);
    all->setMinimumSize(180, 40);
    auto* settings = coloured_button(QStringLiteral("🗑 ") + QCoreApplication::translate("BackupTab", "Réinitialiser paramètres"),
                                     QStringLiteral("#C2410C"), QStringLiteral("#9A3412"), "resetSettingsButton", page);
    settings->setMinimumSize(200, 40);
    connect(all, &QPushButton::clicked, this, &BackupTab::reset_application);
    connect(settings, &QPushButton::clicked, this, &BackupTab::reset_settings_only);
    row->addStretch(1);
    row->addWidget(all);
    row->addWidget(settings);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
}

// --- Local backups ---------------------------------------------------------

void BackupTab::local_backup(const QString& kind) {
    const auto k = std::find_if(std::begin(kLocalKinds), std::end(kLocalKinds),
                                [&](const LocalKind& l) { return kind == QLatin1String(l.kind); });
    // An unknown kind does nothing.
    if (k == std::end(kLocalKinds)) return;
    // Example: kind "haccp" proposes backup_haccp-<today as yyyy-MM-dd>.zip in the home folder.
    const QString proposed = QDir::home().filePath(QLatin1String(k->prefix) + QLatin1Char('-')
                                                   + clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".zip"));
    QString path = ui::get_save_file_name(this, tr_tab(k->title), proposed,
                                          QCoreApplication::translate("BackupTab", "Fichier ZIP (*.zip)"));
    if (path.isEmpty()) return;
    path = with_zip_suffix(path);
    bool logs = false;
    const bool complete = kind == QLatin1String("complete");
    // Only a complete backup asks about the logs folder, with Yes as the default answer; every
    // other kind leaves logs false.
    if (complete)
        logs = ui::message_box(this, QMessageBox::Question, QCoreApplication::translate("BackupTab", "Inclure logs"),
                               QCoreApplication::translate("BackupTab", "Voulez-vous inclure le dossier 'logs' dans la sauvegarde ?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               == QMessageBox::Yes;
    const QString data_dir = config_->data_dir;
    const QFileInfo target(path);
    // The function runs on the worker's thread and captures only values. It also gets the target's
    // folder and its name without the last suffix: "a.b.zip" gives "a.b".
    auto* worker = new BackupWorker([kind, logs, path, target] {
        return backup::perform_backup_to_folder(kind, target.absolutePath(), target.completeBaseName(), logs, path);
    });
    QPointer<BackupTab> guard(this);
    // The handlers take this as their context object, so they run on the widget's thread and are
    // dropped if the page is destroyed first.
    connect(worker, &BackupWorker::finished, this, [this, complete, kind](const QString& written) {
        const QString text = complete ? QCoreApplication::translate("BackupTab", "Sauvegarde complète réalisée avec succès dans :\n")
                                      : QCoreApplication::translate("BackupTab", "Sauvegarde %1 réalisée avec succès dans :\n").arg(kind);
        ui::show_information(this, QCoreApplication::translate("BackupTab", "Succès"), text + written);
        refresh_local_backups();
    });
    connect(worker, &BackupWorker::error, this, [this, complete, kind](const QString& message) {
        const QString text = complete ? QCoreApplication::translate("BackupTab", "Erreur lors de la sauvegarde complète : ")
                                      : QCoreApplication::translate("BackupTab", "Erreur lors de la sauvegarde %1 : ").arg(kind);
        ui::show_critical(this, QCoreApplication::translate("BackupTab", "Erreur"), text + message);
    });
    // Threads that have finished are now null QPointers; they are dropped before the new one is
    // kept.
    jobs_threads_.removeAll(nullptr);
    jobs_threads_.append(worker->start());
}

void BackupTab::refresh_local_backups() {
    QList<BackupInfo> list;
    QString folder;
    try {
        folder = backup::backup_folder(config_->data_dir);
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("Dossier des sauvegardes locales introuvable : ") + QString::fromUtf8(e.what()));
    }
    QWidget* widget = nullptr;
    // When there is no backup folder, or the path is not a folder, a single placeholder label
    // takes the list's place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        widget = new QLabel(QStringLiteral("Aucune sauvegarde locale disponible."));
        static_cast<QLabel*>(widget)->setAlignment(Qt::AlignCenter);
    } else {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo& file : files) {
            if (!file.fileName().endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) continue;
            BackupInfo info;
            info.filename = file.fileName();
            info.path = file.absoluteFilePath();
            info.size = static_cast<quint64>(file.size());
            info.size_human = format_size_human(info.size);
            // Creation time is not available on every file system, so the modification time is
            // used instead. A file with neither gets ts 0 and sorts last.
            QDateTime created = file.birthTime();
            if (!created.isValid()) created = file.lastModified();
            info.ts = created.isValid() ? created.toMSecsSinceEpoch() : 0;  // sorting only: to the millisecond
            info.date = created.isValid() ? created.toString(QLatin1String(kJobTimeFormat)) : QString();
            info.contents = backup::archive_contents_text(backup::read_archive_manifest(info.path));
            list.append(info);
        }
        // Newest first; stable_sort keeps files with equal times in directory order.
        std::stable_sort(list.begin(), list.end(), [](const BackupInfo& a, const BackupInfo& b) { return a.ts > b.ts; });
        BackupActions actions;
        actions.restore = [this](const BackupInfo& i) { restore_local_card(i); };
        actions.download = [this](const BackupInfo& i) { download_local_card(i); };
        actions.remove = [this](const BackupInfo& i) { delete_local_card(i); };
        // Made without a parent; setWidget below hands it to the scroll area.
        widget = get_backup_list_widget(nullptr, list, QStringLiteral("local"), actions);
    }
    widget->setObjectName(QStringLiteral("localBackupList"));
    local_backups_area->setWidget(widget);  // the previous list is deleted with it
    local_list_ = widget;
    emit localBackupsRefreshed();
}

void BackupTab::restore_local_card(const BackupInfo& info) {
    if (!ui::ask_yes_no(this, QStringLiteral("Restaurer"),
                        QStringLiteral("Restaurer la sauvegarde ") + info.filename + QStringLiteral(" ?\nCela écrasera les données actuelles.")))
        return;
    restore_data_from_zip(info.path, QCoreApplication::translate("BackupTab", "Restauration"),
                          QCoreApplication::translate("BackupTab", "Restauration en cours..."),
                          QStringLiteral("Restauration terminée avec succès.\nLes données ont été mises à jour automatiquement."));
}

void BackupTab::download_local_card(const BackupInfo& info) {
    QString dest = ui::get_save_file_name(this, QStringLiteral("Télécharger la sauvegarde"),
                                          QDir::home().filePath(info.filename),
                                          QCoreApplication::translate("BackupTab", "Fichier ZIP (*.zip)"));
    if (dest.isEmpty()) return;
    dest = with_zip_suffix(dest);
    // Copied beside the target, then renamed over it: an existing file is
    // replaced whole, never left half-written.
    const QString temp = dest + backup::kTempMarker + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QString error;
    if (!QFile::copy(info.path, temp)) {
        error = QStringLiteral("copie impossible");
    } else if (!replace_file(temp, dest, &error)) {
        QFile::remove(temp);
    } else {
        ui::show_information(this, QStringLiteral("Succès"), QStringLiteral("Sauvegarde copiée vers ") + dest);
        return;
    }
    QFile::remove(temp);
    log::error(QStringLiteral("Copie de la sauvegarde %1 vers %2 impossible : %3").arg(info.path, dest, error));
    ui::show_warning(this, QStringLiteral("Erreur"), QStringLiteral("La sauvegarde n’a pas pu être copiée vers ") + dest);
}

void BackupTab::delete_local_card(const BackupInfo& info) {
    if (!ui::ask_yes_no(this, QStringLiteral("Confirmer suppression"),
                        QStringLiteral("Supprimer la sauvegarde : ") + info.filename + QStringLiteral(" ?")))
        return;
    // A failed removal is only logged; the list is refreshed either way.
    if (!QFile::remove(info.path)) log::warning(QStringLiteral("Suppression impossible : ") + info.path);
    refresh_local_backups();
}

// --- Restore ---------------------------------------------------------------

void BackupTab::restore_local_from_file() {
    const QString path = ui::get_open_file_name(this, QCoreApplication::translate("BackupTab", "Sélectionner une sauvegarde à restaurer"),
                                                QDir::homePath(), QCoreApplication::translate("BackupTab", "Fichier ZIP (*.zip)"));
    if (path.isEmpty()) return;
    if (!ui::ask_yes_no(this, QCoreApplication::translate("BackupTab", "Confirmer la restauration"),
                        QCoreApplication::translate("BackupTab", "Êtes-vous sûr de vouloir restaurer la sauvegarde sélectionnée ?\n"
                                                                 "Cette opération écrasera les données existantes.")))
        return;
    restore_data_from_zip(path, QCoreApplication::translate("BackupTab", "Restauration"),
                          QCoreApplication::translate("BackupTab", "Restauration en cours..."),
                          QStringLiteral("Restauration terminée avec succès.\nLes données ont été mises à jour automatiquement."));
}

// The restore runs on this thread. The progress callback calls processEvents, so the window keeps
// painting and a Cancel click is seen; returning false from the callback asks restore_archive_into
// to stop. The result is true when data was written: always for Restored, never for Cancelled, and
// otherwise as report.applied() says.
bool BackupTab::restore_data_from_zip(const QString& chemin_fichier, const QString& title, const QString& label,
                                      const QString& success_text) {
    // A range of 0 to 0 shows a busy bar until the first callback sets the real maximum.
    QProgressDialog dialog(label, QCoreApplication::translate("BackupTab", "Annuler"), 0, 0, this);
    dialog.setObjectName(QStringLiteral("restoreProgress"));
    dialog.setWindowTitle(title);
    // Window modality blocks input to this window while processEvents runs, so a second restore
    // cannot be started from it.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.show();
    QCoreApplication::processEvents();
    const backup::RestoreReport report = backup::restore_archive_into(
        chemin_fichier, config_->data_dir, [&dialog](int position, int total) {
            if (dialog.maximum() != total) dialog.setMaximum(total);
            dialog.setValue(position);
            QCoreApplication::processEvents();
            return !dialog.wasCanceled();
        });
    dialog.close();
    switch (report.outcome) {
    case backup::RestoreReport::Outcome::Cancelled:
        return false;
    case backup::RestoreReport::Outcome::Restored:
        ui::show_information(this, QStringLiteral("Succès"), success_text);
        return true;
    default:
        // An unreadable archive or skipped files are said, never shown as a success.
        ui::show_warning(this, title, backup::restore_problem_text(report));
        return report.applied();
    }
}

// --- Resets ----------------------------------------------------------------

void BackupTab::reset_application() {
    if (!ui::ask_yes_no(this, QCoreApplication::translate("BackupTab", "Confirmer la réinitialisation"),
                        QCoreApplication::translate("BackupTab", "Êtes-vous sûr de vouloir réinitialiser l’application ? "
                                                                 "Cette opération supprimera toutes les données existantes.")))
        return;
    // The sync thread must stop before any deletion. stop_watching is queued to it, and the wait
    // is bounded by RESET_SYNC_WAIT_MS under a wait cursor.
    if (sync_thread->isRunning()) {
        QMetaObject::invokeMethod(syncManager, &AutoSyncManager::stop_watching, Qt::QueuedConnection);
        sync_thread->quit();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool stopped = sync_thread->wait(RESET_SYNC_WAIT_MS);
        QApplication::restoreOverrideCursor();
        if (!stopped) {
            // A pull may still be writing into the folder: delete nothing.
            log::error(QStringLiteral("Réinitialisation abandonnée : la synchronisation ne s’est pas arrêtée."));
            ui::show_warning(this, QCoreApplication::translate("BackupTab", "Réinitialisation"),
                             QCoreApplication::translate("BackupTab", "La synchronisation est encore en cours : rien n’a été supprimé. Réessayez dans un instant."));
            return;
        }
    }
    auto_backup_manager->wait_for_runs(RESET_SYNC_WAIT_MS);
    try {
        // The SMTP password lives outside the data folder; it goes with the rest.
        make_credential_store()->remove(smtp_password_credential_key());
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Réinitialisation : mot de passe SMTP non supprimé : ") + QString::fromUtf8(e.what()));
    }
    // Deletion goes ahead even when some files cannot be removed: this is only logged, and the
    // user is still told that the reset is done.
    if (!remove_data_folder(config_->data_dir))
        log::warning(QStringLiteral("Réinitialisation : certains fichiers n’ont pas pu être supprimés."));
    ui::show_information(this, QCoreApplication::translate("BackupTab", "Réinitialisation"),
                         QCoreApplication::translate("BackupTab", "L’application a été réinitialisée.\nL’application va redémarrer."));
    // When a handler is set, it replaces both the restart and the quit.
    if (restart_handler()) {
        restart_handler()();
        return;
    }
    if (!restart_program()) log::error(QStringLiteral("Réinitialisation : redémarrage impossible."));
    QCoreApplication::quit();
}

void BackupTab::reset_settings_only() {
    if (!ui::ask_yes_no(this, QCoreApplication::translate("BackupTab", "Réinitialiser les paramètres"),
                        QCoreApplication::translate("BackupTab", "Voulez-vous réinitialiser uniquement vos paramètres utilisateur ? "
                                                                 "Ceci ne supprimera pas vos données de base.")))
        return;
    const QString path = config_->data_dir + QStringLiteral("/settings.json");
    // A missing settings file counts as already reset. Only a failed removal stops before the
    // message, and it is logged, not shown.
    if (QFile::exists(path) && !QFile::remove(path)) {
        log::error(QStringLiteral("Réinitialisation des paramètres : suppression impossible de ") + path);
        return;
    }
    ui::show_information(this, QCoreApplication::translate("BackupTab", "Paramètres réinitialisés"),
                         QCoreApplication::translate("BackupTab", "Vos paramètres utilisateur ont été réinitialisés."));
}

// --- Synchronisation -------------------------------------------------------

void BackupTab::check_connectivity() {
    // A check still in flight blocks a new one, so a slow server does not pile up one worker every
    // 30 s.
    if (connectivity_pending_) return;
    connectivity_pending_ = true;
    const RemoteStore store = remote_store();
    // is_online runs on a worker thread. The answer comes back as the text "1" or "0", because the
    // worker delivers a QString.
    run_remote([store] { return store.is_online() ? QStringLiteral("1") : QStringLiteral("0"); },
               [this](const QString& answer) {
                   connectivity_pending_ = false;
                   const bool online = answer == QLatin1String("1");
                   // Acts only while the sync thread runs. Going offline stops the watch. Coming
                   // online restarts it only when the manager has watched before, is not watching
                   // now and auto_sync_enabled is set in the settings; a full download is then
                   // queued after it.
                   if (sync_thread->isRunning()) {
                       if (!online) {
                           QMetaObject::invokeMethod(syncManager, &AutoSyncManager::stop_watching, Qt::QueuedConnection);
                       } else if (syncManager->has_watched() && !syncManager->is_watching()
                                  && settings_bool(load_settings(), "auto_sync_enabled", false)) {
                           QMetaObject::invokeMethod(syncManager, &AutoSyncManager::start_watching, Qt::QueuedConnection);
                           QMetaObject::invokeMethod(syncManager, &AutoSyncManager::initial_download_all, Qt::QueuedConnection);
                       }
                   }
                   emit connectivityChecked(online);
               },
               [this](const QString&) {
                   connectivity_pending_ = false;
                   emit connectivityChecked(false);
               });
}

void BackupTab::show_conflict_copies(const QStringList& copies, const QString& message) {
    log::warning(QStringLiteral("Synchronisation : %1 copie(s) de conflit gardée(s).").arg(copies.size()));
    // The list is refreshed before the warning opens, so the label already shows the new folder.
    refresh_conflict_folders();
    ui::show_warning(this, QStringLiteral("Synchronisation"), message);
}

void BackupTab::refresh_conflict_folders() {
    if (!conflicts_label_) return;
    const QList<sync::ConflictFolder> folders = sync::list_conflict_folders(config_->data_dir);
    if (folders.isEmpty()) {
        conflicts_label_->clear();
        conflicts_label_->hide();
        return;
    }
    QStringList lines{QStringLiteral("Copies gardées lors de conflits de synchronisation :")};
    for (const sync::ConflictFolder& folder : folders)
        lines << QStringLiteral("• ") + folder.path + QStringLiteral(" : ") + folder.files.join(QStringLiteral(", "));
    conflicts_label_->setText(lines.join(QLatin1Char('\n')));
    conflicts_label_->show();
}

// --- Worker plumbing -------------------------------------------------------

void BackupTab::run_remote(std::function<QString()> work, std::function<void(const QString&)> done,
                           std::function<void(const QString&)> failed) {
    // Either callback may be empty. Each runs on this widget's thread, and neither runs once the
    // page is destroyed, because the connections use this as their context.
    auto* worker = new BackupWorker(std::move(work));
    connect(worker, &BackupWorker::finished, this, [done](const QString& text) {
        if (done) done(text);
    });
    connect(worker, &BackupWorker::error, this, [failed](const QString& message) {
        if (failed) failed(message);
    });
    jobs_threads_.removeAll(nullptr);
    jobs_threads_.append(worker->start());
}

void BackupTab::show_remote_error(const QString& message) {
    ui::show_warning(this, QStringLiteral("Serveur de sauvegarde"), message);
}

}  // namespace cuivrane
