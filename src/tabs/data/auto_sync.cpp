#include "tabs/data/auto_sync.h"

#include "tabs/data/backup_restore.h"
#include "tabs/data/backup_store.h"
#include "utils/clock.h"
#include <zip.h>
#include "utils/log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace cuivrane {
namespace {

void debug_line(const QString& prefix, const std::exception& e) {
    log::debug(prefix + QString::fromUtf8(e.what()));
}

RemoteBackupOptions push_flags(bool final_push) {
    RemoteBackupOptions f;
    f.complete = final_push;
    f.inventaires = f.seminaires = f.commandes = f.plannings = f.haccp = f.logs = true;
    return f;
}

// The relative paths that restoring the archive writes (manifest excluded).
QStringList archive_target_paths(const QString& zip_path) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, &error);
    if (!zip) throw std::runtime_error("archive illisible : " + zip_path.toStdString());
    QStringList out;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name) continue;
        const QString rel = backup::clean_member_path(QString::fromUtf8(name));
        if (!rel.isEmpty() && rel != backup::kManifestName) out << rel;
    }
    zip_discard(zip);
    return out;
}

bool is_database_side_file(const QString& rel) {
    return rel.endsWith(QLatin1String("-wal")) || rel.endsWith(QLatin1String("-shm"));
}

}  // namespace

AutoSyncManager::AutoSyncManager(RemoteStore store)
    : SyncWorker(nullptr), store_(std::move(store)), ledger_(store_.config().data_dir) {
    ledger_.load();
}

AutoSyncManager::~AutoSyncManager() = default;

void AutoSyncManager::set_intervals(int poll_ms, int push_delay_ms) {
    poll_ms_ = poll_ms;
    push_delay_ms_ = push_delay_ms;
    if (_poll_timer) _poll_timer->setInterval(poll_ms_);
    // A push already waiting takes the new delay from now.
    if (_push_timer && _push_timer->isActive()) _push_timer->start(push_delay_ms_);
}

bool AutoSyncManager::watching() const { return _poll_timer && _poll_timer->isActive(); }

void AutoSyncManager::take_snapshot() { _tracked_files = sync::scan_tracked(store_.config().data_dir); }

void AutoSyncManager::start_watching() {
    try {
        take_snapshot();
        if (!_poll_timer) {
            _poll_timer = new QTimer(this);  // made in the worker's thread
            _poll_timer->setInterval(poll_ms_);
            connect(_poll_timer, &QTimer::timeout, this, &AutoSyncManager::_poll_appdata_files);
        }
        _poll_timer->start();
        has_watched_ = true;
        watching_now_ = true;
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync: start error "), e);
    }
}

void AutoSyncManager::stop_watching() {
    if (_poll_timer && _poll_timer->isActive()) _poll_timer->stop();
    watching_now_ = false;
}

void AutoSyncManager::initial_download_all() {
    try {
        pull_check(store_);
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync: pull-check error "), e);
    }
    emit initialSyncFinished();
}

void AutoSyncManager::_poll_appdata_files() {
    if (_exit_requested) return;
    try {
        try {
            if (pull_check(store_)) emit syncFinished();
        } catch (const std::exception& e) {
            debug_line(QStringLiteral("[DEBUG] AutoSync: pull-check error "), e);
        }
        const sync::Snapshot now = sync::scan_tracked(store_.config().data_dir);
        bool change = !sync::changed_paths(_tracked_files, now).isEmpty();
        if (change) _tracked_files = now;
        // A push that failed (or changes made before this run) left files that
        // no push has carried: try again while the server answers.
        if (!change && last_check_online_ && !push_pending_
            && !ledger_.dirty(sync::regular_push_files()).isEmpty())
            change = true;
        if (!change) return;
        emit changeDetected();
        push_pending_ = true;
        if (!_push_timer) {
            _push_timer = new QTimer(this);  // made in the worker's thread
            _push_timer->setSingleShot(true);
            connect(_push_timer, &QTimer::timeout, this, &AutoSyncManager::_do_sync);
        }
        _push_timer->start(push_delay_ms_);
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync: poll error "), e);
    }
}

void AutoSyncManager::_do_sync() {
    push_pending_ = false;
    emit syncStarted();
    try {
        // Take in what another computer pushed first, so that this push never
        // replaces an archive that this computer has not seen.
        try {
            pull_check(store_);
        } catch (const std::exception& e) {
            debug_line(QStringLiteral("[DEBUG] AutoSync: pull error "), e);
        }
        if (last_check_online_) push(store_, PushKind::Regular);
        else log::debug(QStringLiteral("[DEBUG] AutoSync: push error serveur injoignable"));
        try {
            pull_check(store_);
        } catch (const std::exception& e) {
            debug_line(QStringLiteral("[DEBUG] AutoSync: pull error "), e);
        }
        take_snapshot();
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync: push error "), e);
    }
    emit syncFinished();
}

void AutoSyncManager::request_sync_on_exit() {
    stop_watching();
    _exit_requested = true;
    emit syncStarted();
    emit syncProgress(0);
    try {
        const QDeadlineTimer deadline(exit_budget_ms_);
        const RemoteStore bounded = store_.with_deadline(deadline);
        try {
            pull_check(bounded);
        } catch (const std::exception& e) {
            debug_line(QStringLiteral("[DEBUG] AutoSync(final): pull error "), e);
        }
        if (last_check_online_ && !deadline.hasExpired()) {
            bool pushed = push(bounded, PushKind::Final);
            if (!pushed && last_push_superseded_ && !deadline.hasExpired()) {
                // Another computer pushed at the same moment: take it in, then send what is left.
                try {
                    pull_check(bounded);
                } catch (const std::exception& e) {
                    debug_line(QStringLiteral("[DEBUG] AutoSync(final): pull error "), e);
                }
                if (last_check_online_ && !deadline.hasExpired()) pushed = push(bounded, PushKind::Final);
            }
            if (pushed) {
                try {
                    pull_check(bounded);
                } catch (const std::exception& e) {
                    debug_line(QStringLiteral("[DEBUG] AutoSync(final): pull error "), e);
                }
            }
        } else {
            log::debug(QStringLiteral("[DEBUG] AutoSync(final): push error serveur injoignable"));
        }
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync(final): push error "), e);
    } catch (...) {
        log::debug(QStringLiteral("[DEBUG] AutoSync(final): unknown error"));
    }
    emit syncFinished();
    emit syncProgress(100);
    if (_exit_requested) emit readyToExit();
}

bool AutoSyncManager::push(const RemoteStore& store, PushKind kind) {
    const QString dir = store.config().data_dir;
    last_push_superseded_ = false;
    try {
        QStringList files;
        if (kind == PushKind::Regular) {
            files = sync::regular_push_files();
        } else {
            for (const QString& rel : sync::scan_tracked(dir).keys())
                if (!is_database_side_file(rel)) files << rel;
        }
        // The states before the archive is built: a change made while it is
        // written stays a change for the next poll.
        QHash<QString, std::optional<QString>> states;
        for (const QString& rel : files) states.insert(rel, ledger_.state_of(rel));
        // The server's archive must still be the one these files reflect
        // when this one replaces it; the lineage tells the others otherwise.
        const QStringList lineage = sync::new_lineage(ledger_.lineage());
        const RemoteBackupEntry stored = store.push_sync_archive(
            push_flags(kind == PushKind::Final),
            [this](const std::optional<SyncArchiveInfo>& on_server) { return reflects(on_server); },
            sync::lineage_comment(lineage));
        _last_pull_remote_timestamp = stored.ts;
        last_pull_size_ = stored.size;
        ledger_.set_remote(stored.ts, stored.size, lineage);
        for (auto it = states.constBegin(); it != states.constEnd(); ++it) ledger_.record_state(it.key(), it.value());
        ledger_.save();
        return true;
    } catch (const SyncArchiveSuperseded& e) {
        // Another computer pushed meanwhile: its archive stays; the next pull
        // takes it in (keeping this computer's unsent changes as copies).
        last_push_superseded_ = true;
        log::debug(QStringLiteral("[DEBUG] AutoSync: push deferred, ") + e.text());
        return false;
    } catch (const std::exception& e) {
        debug_line(kind == PushKind::Final ? QStringLiteral("[DEBUG] AutoSync(final): push error ")
                                           : QStringLiteral("[DEBUG] AutoSync: push error "), e);
        return false;
    }
}

bool AutoSyncManager::reflects(const std::optional<SyncArchiveInfo>& on_server) const {
    if (!on_server) return true;  // nothing there that a push could replace
    const QString id = sync::lineage_from_comment(on_server->comment).value(0);
    if (!id.isEmpty()) return id == ledger_.remote_id();
    // An archive without lineage (another program wrote it): its time and size.
    return on_server->ts == ledger_.remote_ts() && on_server->size == ledger_.remote_size();
}

bool AutoSyncManager::pull_check(const RemoteStore& store) {
    last_check_online_ = false;
    // One connection answers both "is the server there" and "what does it hold".
    std::optional<SyncArchiveInfo> remote;
    try {
        remote = store.sync_archive_info();
    } catch (const RemoteStoreError& e) {
        if (e.unavailable()) return false;
        last_check_online_ = true;
        throw;
    }
    last_check_online_ = true;
    if (!remote) return false;
    // Each archive names itself in its comment: two pushes within the same
    // second, even of the same size, are told apart, and an archive that
    // replaced another keeps its own (possibly earlier) time yet is pulled.
    if (reflects(remote)) {
        // The local files already reflect this very archive: applying it again
        // would only roll back local changes that are waiting for a push.
        _last_pull_remote_timestamp = remote->ts;
        last_pull_size_ = remote->size;
        return false;
    }
    if (!_download_and_apply_sync(store, *remote)) return false;
    _last_pull_remote_timestamp = remote->ts;
    last_pull_size_ = remote->size;
    take_snapshot();  // the pulled files are not local changes
    return true;
}

bool AutoSyncManager::_download_and_apply_sync(const RemoteStore& store, const SyncArchiveInfo& remote) {
    const QString dir = store.config().data_dir;
    try {
        store.account();
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync.download: creds error "), e);
        return false;
    }
    QTemporaryDir temp;
    const QString zip = temp.filePath(kSyncArchiveName);
    try {
        if (!temp.isValid()) throw std::runtime_error("dossier temporaire impossible");
        store.download_remote_backup(kSyncArchiveName, zip);
    } catch (const std::exception& e) {
        debug_line(QStringLiteral("[DEBUG] AutoSync.download error "), e);
        return false;
    }
    const QStringList lineage = sync::lineage_from_comment(backup::read_archive_comment(zip));
    // The archive that these files reflect was replaced by one not built upon
    // it (two computers pushed at once): what these files hold may be nowhere
    // else, so every file that the pull replaces is kept first.
    const bool replaced_unseen = !ledger_.remote_id().isEmpty() && !lineage.contains(ledger_.remote_id());
    if (replaced_unseen)
        log::warning(QStringLiteral("Synchronisation : l’archive du serveur a remplacé une archive qu’elle n’avait pas reçue."));
    const QString stamp = sync::new_conflict_stamp(dir, clock::now());
    auto is_synced_file = [](const QString& rel) {
        return sync::is_tracked_name(QFileInfo(rel).fileName()) && !is_database_side_file(rel);
    };
    // Each check and copy is made with the file's writers held off (a
    // database: inside the write transaction that replaces it), so a row
    // saved meanwhile lands either in the copy or after the replacement. A
    // copy that fails leaves the file unreplaced, and the pull is retried.
    QStringList copies;
    backup::RestoreHooks hooks;
    hooks.before_replace = [&](const QString& rel) {
        if (is_synced_file(rel) && (replaced_unseen || ledger_.is_dirty(rel)))
            copies << sync::save_conflict_copies(dir, {rel}, stamp);
    };
    hooks.after_replace = [&](const QString& rel) {
        if (is_synced_file(rel)) ledger_.record(rel);
    };
    // Saved right after the replacement: not carried by this archive, so not clean.
    hooks.disturbed = [&](const QString& rel) { ledger_.forget(rel); };
    const backup::RestoreReport result = backup::restore_archive_into(zip, dir, {}, hooks);
    if (!copies.isEmpty()) {
        const QString message = sync::conflict_notice(dir, copies);
        log::warning(message);
        emit conflictCopiesSaved(copies, message);
    }
    if (!result.applied()) throw std::runtime_error(("archive illisible : " + result.error).toStdString());
    QStringList left;
    for (const QString& rel : archive_target_paths(zip))
        if (is_synced_file(rel) && !backup::is_per_computer_path(rel) && !result.restored.contains(rel)) left << rel;
    if (!left.isEmpty()) {
        // Kept whole for now: the next poll applies the archive again.
        ledger_.save();
        log::debug(QStringLiteral("[DEBUG] AutoSync: fichiers non remplacés, nouvel essai au prochain passage : ")
                   + left.join(QStringLiteral(", ")));
        return false;
    }
    // Written after the files: a ledger carried by the archive never stays.
    ledger_.set_remote(remote.ts, remote.size, lineage);
    ledger_.save();
    backup::_prune_local_logs_folder(dir, backup::kKeptLogFiles);
    if (!result.skipped.isEmpty())
        log::debug(QStringLiteral("[DEBUG] AutoSync: fichiers non remplacés : ") + result.skipped.join(QStringLiteral(", ")));
    return true;
}

}  // namespace cuivrane
