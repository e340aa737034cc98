// The orders page's sending road, its history tab and the automatic retry.
#include "tabs/purchasing/tab_commandes.h"

#include "tabs/settings/app_settings_store.h"
#include "tabs/purchasing/commande_dialogs.h"
#include "tabs/purchasing/commandes_documents.h"
#include "tabs/purchasing/commandes_history.h"
#include "tabs/purchasing/commandes_log.h"
#include "ui/dialogs.h"
#include "ui/list_actions.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"
#include "utils/thread_job.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace cuivrane {
namespace {

// Column indices of historique_, in the same order as the seven header labels set in
// build_history_tab. The HFournisseur item of each row carries the history row id in Qt::UserRole,
// and _ui_on_send_started finds a row by it.
enum HistoryColumn { HFournisseur, HDate, HStatut, HMode, HSujet, HPdf, HActions };
// Passed to list_history as the most rows one history load asks for.
constexpr int kHistoryLimit = 500;
// Passed to due_history_rows as the number of rows one automatic retry tick asks for.
constexpr int kRetriesPerTick = 3;

// A tint of the theme by status, under the theme's text colour.
QColor status_background(const QString& status) {
    // The status is compared in upper case, as load_commandes_passees passes it trimmed and
    // upper-cased. Any status other than SENT, DRAFT or PENDING, including an empty one, falls
    // through to the danger_bg role.
    if (status == QLatin1String("SENT")) return ui::theme_colour(QStringLiteral("ok_bg"));
    if (status == QLatin1String("DRAFT")) return ui::theme_colour(QStringLiteral("warn_bg"));
    if (status == QLatin1String("PENDING")) return ui::theme_colour(QStringLiteral("info_bg"));
    return ui::theme_colour(QStringLiteral("danger_bg"));
}

// Turns the C string object name into a QLatin1String for ui::row_action_button, so names passed
// here must be Latin-1 text.
QPushButton* action_button(QWidget* parent, const QString& text, const QString& tip, const char* name) {
    return ui::row_action_button(parent, text, tip, QLatin1String(name));
}

}  // namespace

// Builds the history page: a filter field with a reload button, and an empty seven-column table
// that only load_commandes_passees fills. The reload button reads the filter text through that
// same method.
QWidget* CommandesTab::build_history_tab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    filtre_historique_ = new QLineEdit(page);
    filtre_historique_->setObjectName(QStringLiteral("filtreHistorique"));
    ui::set_hint(filtre_historique_, tr("Filtrer par fournisseur (ex: Primeurs) ou laisser vide"));
    auto* reload = new QPushButton(tr("Recharger / Filtrer"), page);
    reload->setObjectName(QStringLiteral("rechargerHistorique"));
    row->addWidget(filtre_historique_);
    row->addWidget(reload);
    layout->addLayout(row);

    // The column count of 7 must stay equal to the number of HistoryColumn values and header
    // labels.
    historique_ = new QTableWidget(0, 7, page);
    historique_->setObjectName(QStringLiteral("tableHistorique"));
    historique_->setHorizontalHeaderLabels({tr("Fournisseur"), tr("Date envoi"), tr("Statut"), QStringLiteral("Mode"),
                                            tr("Sujet"), tr("PDF"), tr("Actions")});
    historique_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* header = historique_->horizontalHeader();
    header->setSectionResizeMode(HFournisseur, QHeaderView::Stretch);
    header->setSectionResizeMode(HDate, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HStatut, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HMode, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HSujet, QHeaderView::Stretch);
    header->setSectionResizeMode(HPdf, QHeaderView::Stretch);
    header->setSectionResizeMode(HActions, QHeaderView::ResizeToContents);
    historique_->verticalHeader()->setDefaultSectionSize(46);
    layout->addWidget(historique_);
    connect(reload, &QPushButton::clicked, this, &CommandesTab::load_commandes_passees);
    return page;
}

// ---- send road ----

CommandesTab::SupplierMeta CommandesTab::_supplier_meta(const QString& supplier_upper) const {
    // For a key not in fournisseurs_data, the result has id 0, the key itself as display name, and
    // an empty email. send_one_supplier rejects unknown keys before calling this.
    const auto it = fournisseurs_data.by_key.constFind(supplier_upper);
    if (it == fournisseurs_data.by_key.constEnd()) return {0, supplier_upper, QString()};
    return {it->id, fournisseurs_data.display_name(supplier_upper), it->email};
}

// Uses the page's two day filters, the same ones send_one_supplier passes to the snapshot. A query
// exception is logged and read as "no order", so the caller then reports nothing to send.
bool CommandesTab::_has_any_order_for_supplier(const QString& supplier_upper) {
    OrderQuery query;
    query.supplier_exact_upper = supplier_upper;
    query.jour_commande = day_filter_value(filtre_commande_);
    query.jour_livraison = day_filter_value(filtre_livraison_);
    try {
        return !query_orders(query).isEmpty();
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Has order check failed"),
                                {{QStringLiteral("supplier"), supplier_upper}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        return false;
    }
}

// The returned callable runs on the worker. It posts open_order_file to qApp's thread as a queued
// call. The path is captured by value, so it outlives the worker's own call.
DraftOpener CommandesTab::draft_opener() const {
    // Called on a worker thread: the desktop is asked from the window's thread.
    return [](const QString& path) {
        QMetaObject::invokeMethod(qApp, [path] { open_order_file(path); }, Qt::QueuedConnection);
    };
}

// Steps run in order: reload suppliers, ask the dialog, validate, snapshot the lines, record
// product use, optionally render the PDF, build subject and body, insert the history row, then
// hand a copied FirstAttempt to a worker. Any failure before the history insert returns with no
// history row written.
void CommandesTab::send_one_supplier() {
    load_fournisseurs_in_combo();
    QString name;
    bool generate = true, attach = true, mark = true;
    {
        SendOneSupplierDialog dialog(this, fournisseurs_data.names);
        if (dialog.exec() != QDialog::Accepted) return;
        name = dialog.selected_supplier();
        generate = dialog.generate_pdf();
        attach = dialog.attach_pdf();
        mark = dialog.mark_ordered();
    }
    // An empty choice or the placeholder entry counts as no supplier chosen.
    if (name.isEmpty() || name == supplier_placeholder()) {
        ui::show_warning(this, tr("Erreur"), tr("Choisir le fournisseur."));
        return;
    }
    const QString key = supplier_key(name);
    if (!fournisseurs_data.contains(key)) {
        ui::show_warning(this, tr("Erreur"), tr("Aucun fournisseur sélectionné."));
        return;
    }
    const SupplierMeta meta = _supplier_meta(key);
    if (meta.email.trimmed().isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Email manquant pour ce fournisseur."));
        return;
    }
    if (!_has_any_order_for_supplier(key)) {
        ui::show_information(this, tr("Erreur"), tr("Aucune commande à envoyer."));
        return;
    }

    // The snapshot is built here, on the window's thread, under the page's current filters. The
    // worker only receives copied values taken from it.
    OrderSnapshot snapshot;
    try {
        SnapshotRequest request{key, meta.id, meta.display_name, meta.email, filtre_commande_->currentText(),
                                filtre_livraison_->currentText(), day_filter_value(filtre_commande_),
                                day_filter_value(filtre_livraison_)};
        snapshot = build_payload_snapshot(request);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Snapshot failed"), {{QStringLiteral("supplier"), key}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // Product use is recorded for every snapshot line before sending, whatever the outcome of the
    // send.
    for (const SnapshotLine& line : snapshot.lines) _record_product_use(line.produit);

    QString pdf_path;
    if (generate) {
        try {
            // pdf_path is set before rendering so the catch can remove a partial file. If
            // order_pdf_path itself throws, pdf_path stays empty and nothing is removed.
            pdf_path = order_pdf_path(meta.display_name);
            _render_html_to_pdf(generate_html(key), pdf_path);
        } catch (const std::exception& e) {
            commandes_log_exception(QStringLiteral("PDF failed"), {{QStringLiteral("path"), pdf_path}});
            if (!pdf_path.isEmpty()) QFile::remove(pdf_path);
            ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
            return;
        }
    }
    const QString subject = order_subject(load_etablissement_info());
    const QString body = _build_email_html(key, meta.display_name);

    // The same claim token is stored with the history row and given to the worker's first attempt.
    const QString token = new_claim_token();
    qint64 row_id = 0;
    try {
        row_id = insert_history_row({meta.id, meta.display_name, meta.email, subject, body, pdf_path, snapshot.payload_json},
                                    token);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("History insert failed"),
                                {{QStringLiteral("supplier"), key}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }

    // Registered before the worker starts so the finish handler finds it. user is true, so outcome
    // messages are shown. Taken lines are kept only when marking was asked; an empty list later
    // skips mark_lines_ordered.
    attempts_.insert(row_id, AttemptFacts{true, mark ? snapshot.taken : QList<TakenLine>()});
    emit signals_->started(row_id);
    // The reload draws this row with the sending widget if its id is already in sending_ids_ or
    // its stored status is PENDING.
    load_commandes_passees();
    // Index 1 is the same inner tab the finish handler selects for user attempts.
    inner_tabs_->setCurrentIndex(1);

    // With attach off, the attempt gets an empty PDF path, while the history row still records
    // pdf_path.
    const FirstAttempt attempt{row_id, token, meta.email, subject, body, attach ? pdf_path : QString(), key};
    const DraftOpener opener = draft_opener();
    start_attempt_thread(row_id, mark, [attempt, opener] { return run_first_attempt(attempt, opener); });
}

// The shared outcome is written by the job on the worker and read only in the finished handler.
// Both handlers use signals_ as their context object, so they run in its thread. The error path
// reports the failed status with the message as error, an empty draft path and an empty supplier;
// it keeps mark_after, but a failed status never leads to marking.
void CommandesTab::start_attempt_thread(qint64 row_id, bool mark_after, std::function<AttemptOutcome()> job) {
    auto outcome = std::make_shared<AttemptOutcome>();
    auto* worker = new ThreadJob([job, outcome] { *outcome = job(); });
    QPointer<SendSignals> relay = signals_;
    connect(worker, &ThreadJob::finished, signals_, [relay, row_id, mark_after, outcome] {
        emit relay->finished(row_id, outcome->status, outcome->error, outcome->draft_path, mark_after,
                             outcome->supplier_upper);
    });
    connect(worker, &ThreadJob::error, signals_, [relay, row_id, mark_after](const QString& message) {
        emit relay->finished(row_id, history_status::failed(), message, QString(), mark_after, QString());
    });
    worker->start();
}

// Marks the id as sending, then swaps that row's status item for the sending widget and disables
// its action buttons. If no shown row has the id, for example because it is filtered out, the
// whole history is reloaded instead.
void CommandesTab::_ui_on_send_started(qint64 row_id) {
    sending_ids_.insert(row_id);
    for (int r = 0; r < historique_->rowCount(); ++r) {
        const QTableWidgetItem* item = historique_->item(r, HFournisseur);
        if (!item || item->data(Qt::UserRole).toLongLong() != row_id) continue;
        // Both the old cell widget and the old item are cleared, so only the sending widget
        // remains in the status cell.
        historique_->removeCellWidget(r, HStatut);
        delete historique_->takeItem(r, HStatut);
        historique_->setCellWidget(r, HStatut, _make_sending_widget());
        if (QWidget* actions = historique_->cellWidget(r, HActions))
            for (auto* b : actions->findChildren<QPushButton*>()) b->setEnabled(false);
        return;
    }
    load_commandes_passees();
}

// take() removes the facts. For an id never registered it yields default facts (user false,
// nothing taken), so no message is shown and nothing is marked. Both tables are reloaded before
// any message so they already show the new status.
void CommandesTab::_ui_on_send_finished(qint64 row_id, const QString& status, const QString& error,
                                        const QString& draft_path, bool mark_after, const QString& supplier_upper) {
    sending_ids_.remove(row_id);
    const AttemptFacts facts = attempts_.take(row_id);
    load_commandes();
    load_commandes_passees();
    if (facts.user) {
        inner_tabs_->setCurrentIndex(1);
        // The busy status is tested first, ahead of sent and draft. Any status not matched below
        // is reported as a failure, using "—" when the error is empty.
        if (status == busy_status()) {
            emit signals_->toast(tr("Information"), tr("Cette commande est déjà en cours d’envoi ou a déjà été envoyée."), 0);
        } else if (status == history_status::sent()) {
            emit signals_->toast(tr("Succès"), tr("Commande envoyée et enregistrée."), 0);
        } else if (status == history_status::draft()) {
            QString text = tr("SMTP non configuré : un brouillon (.eml) a été ouvert avec le PDF joint.");
            if (!draft_path.isEmpty()) text += QStringLiteral("\n\n") + tr("Brouillon .eml généré : %1").arg(draft_path);
            emit signals_->toast(tr("Succès"), text, 0);
        } else {
            emit signals_->toast(tr("Erreur"),
                                 tr("Envoi email échoué : %1").arg(error.isEmpty() ? QStringLiteral("—") : error), 1);
        }
    }
    // A draft counts as delivered just like a sent mail. Marking needs mark_after, a delivered
    // status and taken lines; retries pass false and no taken lines, so they never mark.
    const bool delivered = status == history_status::sent() || status == history_status::draft();
    if (mark_after && delivered && !facts.taken.isEmpty()) {
        try {
            const MarkOrderedResult result = mark_lines_ordered(facts.taken);
            // Only logged when lines were reduced or kept because they changed between the
            // snapshot and the marking.
            if (result.reduced || result.kept)
                commandes_log(log::Level::Info, QStringLiteral("Lines changed while sending kept"),
                              {{QStringLiteral("row_id"), row_id}, {QStringLiteral("reduced"), result.reduced},
                               {QStringLiteral("kept"), result.kept}, {QStringLiteral("supplier"), supplier_upper}});
        } catch (const std::exception& e) {
            // A marking failure is only logged; no message is shown to the user.
            commandes_log_exception(QStringLiteral("Clear supplier commandes failed"),
                                    {{QStringLiteral("row_id"), row_id}, {QStringLiteral("supplier"), supplier_upper},
                                     {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        }
        // Reloaded again because marking changed the pending lines after the first reload.
        load_commandes();
        load_commandes_passees();
    }
}

void CommandesTab::_ui_toast(const QString& title, const QString& message, int icon) {
    // Icon 1 shows a warning; any other value shows an information box.
    if (icon == 1)
        ui::show_warning(this, title, message);
    else
        ui::show_information(this, title, message);
}

// The cell has no parent when created; the table takes it over through setCellWidget. A range of
// 0..0 makes the progress bar a busy indicator with no percentage.
QWidget* CommandesTab::_make_sending_widget() {
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("envoiEnCours"));
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    auto* bar = new QProgressBar(cell);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    bar->setMinimumWidth(70);
    auto* badge = new QLabel(tr("Envoi en cours..."), cell);
    ui::set_themed_style_sheet(badge, QStringLiteral(
        "QLabel { font-weight: bold; background: ${info_bg}; color: ${info_text};"
        " border: 1px solid ${info_border}; border-radius: 9px; padding: 2px 8px; }"));
    row->addWidget(bar);
    row->addWidget(badge);
    row->addStretch();
    return cell;
}

// ---- history ----

void CommandesTab::load_commandes_passees() {
    // If listing fails, it is logged and the table keeps its previous content.
    QList<HistoryRow> rows;
    try {
        rows = list_history(filtre_historique_->text(), kHistoryLimit);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Load commandes envoyées failed"),
                                {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
        return;
    }
    const bool ready = _smtp_ready();
    const QString mode = _mode_badge_label(ready);
    // Resetting to zero rows first drops every old item and cell widget before the new rows are
    // built.
    historique_->setRowCount(0);
    historique_->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const HistoryRow& h = rows[r];
        const QString status = h.status.trimmed().toUpper();
        // A PENDING row shows the sending widget even when no attempt runs in this window.
        const bool sending = sending_ids_.contains(h.id) || status == history_status::pending();
        // Only FAILED and DRAFT rows get the error tooltip and the resend and resume buttons.
        const bool open_status = status == history_status::failed() || status == history_status::draft();
        auto text_item = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setBackground(status_background(status));
            item->setForeground(ui::theme_colour(QStringLiteral("text")));
            if (open_status && !h.error.isEmpty()) item->setToolTip(h.error);
            historique_->setItem(r, column, item);
            return item;
        };
        // The row id is stored here, where _ui_on_send_started looks for it.
        text_item(HFournisseur, h.fournisseur_nom)->setData(Qt::UserRole, h.id);
        text_item(HDate, h.sent_at)->setTextAlignment(Qt::AlignCenter);
        if (sending) {
            historique_->setCellWidget(r, HStatut, _make_sending_widget());
        } else {
            QString label = _status_label(status, ready);
            // The try count is appended only to failed, draft or pending rows, and only past one
            // try. For example, a FAILED row with try_count 3 shows its label followed by " (x3)".
            if (h.try_count > 1 && (open_status || status == history_status::pending()))
                label += QStringLiteral(" (x%1)").arg(h.try_count);
            text_item(HStatut, label);
        }
        // Draft rows always show "Manuel"; other rows show the mode derived from the SMTP
        // readiness.
        text_item(HMode, status == history_status::draft() ? QStringLiteral("Manuel") : mode);
        text_item(HSujet, h.subject);
        text_item(HPdf, h.pdf_path);

        auto* cell = new QWidget(historique_);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(2, 2, 2, 2);
        // The id and the PDF path are copied for the lambdas, because rows and h are local and
        // gone once this method returns.
        const qint64 id = h.id;
        auto* view = action_button(cell, QStringLiteral("👁"), tr("Voir la commande"), "voirCommande");
        connect(view, &QPushButton::clicked, this, [this, id] { _open_order_preview(id); });
        row->addWidget(view);
        auto* pdf = action_button(cell, QStringLiteral("📄"), tr("Ouvrir le PDF"), "ouvrirPdf");
        const QString pdf_path = h.pdf_path;
        connect(pdf, &QPushButton::clicked, this, [this, pdf_path] { _open_file(pdf_path); });
        row->addWidget(pdf);
        // Resend and resume are offered only for FAILED or DRAFT rows that are not under way in
        // this window; PENDING and SENT rows get neither.
        if (open_status && !sending_ids_.contains(id)) {
            auto* resend = action_button(cell, QStringLiteral("🔁"), tr("Renvoyer la commande"), "renvoyerCommande");
            connect(resend, &QPushButton::clicked, this, [this, id] { _retry_send_log_async(id, false); });
            row->addWidget(resend);
            auto* resume = action_button(cell, QStringLiteral("✏️"), tr("Reprendre / modifier la commande"), "reprendreCommande");
            connect(resume, &QPushButton::clicked, this, [this, id] { _resume_order_to_pending(id); });
            row->addWidget(resume);
        }
        auto* remove = action_button(cell, QStringLiteral("🗑️"), tr("Supprimer l'historique"), "supprimerHistorique");
        connect(remove, &QPushButton::clicked, this, [this, id] { _delete_sent_log(id); });
        row->addWidget(remove);
        // While the row is sending, every button is disabled, including view and delete.
        if (sending_ids_.contains(id))
            for (auto* b : cell->findChildren<QPushButton*>()) b->setEnabled(false);
        historique_->setCellWidget(r, HActions, cell);
    }
}

// ---- retry ----

void CommandesTab::_retry_send_log_async(qint64 row_id, bool silent) {
    // Stops a second attempt on a row this window is already sending.
    if (sending_ids_.contains(row_id)) return;  // already under way in this window
    // A silent retry has user false, so no message is shown, and no taken lines, so nothing is
    // marked.
    attempts_.insert(row_id, AttemptFacts{!silent, {}});
    emit signals_->started(row_id);
    const DraftOpener opener = draft_opener();
    QPointer<SendSignals> relay = signals_;
    auto outcome = std::make_shared<AttemptOutcome>();
    auto* worker = new ThreadJob([row_id, opener, outcome] { *outcome = _retry_send_log(row_id, opener); });
    // Retries always report mark_after as false. refresh_done follows finished on both the success
    // path and the error path.
    connect(worker, &ThreadJob::finished, signals_, [relay, row_id, outcome] {
        emit relay->finished(row_id, outcome->status, outcome->error, outcome->draft_path, false, outcome->supplier_upper);
        emit relay->refresh_done();
    });
    connect(worker, &ThreadJob::error, signals_, [relay, row_id](const QString& message) {
        emit relay->finished(row_id, history_status::failed(), message, QString(), false, QString());
        emit relay->refresh_done();
    });
    worker->start();
}

void CommandesTab::_auto_retry_tick() {
    // An exception from _smtp_ready is treated like SMTP not being ready: the tick does nothing.
    try {
        if (!_smtp_ready()) return;
    } catch (const std::exception&) {
        return;
    }
    // The flag keeps ticks from starting a second fetch while one is running. Both worker handlers
    // in start_retry_batch clear it.
    if (retry_batch_running_) return;
    retry_batch_running_ = true;
    start_retry_batch();
}

void CommandesTab::start_retry_batch() {
    // A copy of sending_ids_ is taken so the worker never reads the member across threads.
    const QSet<qint64> skip = sending_ids_;
    auto due = std::make_shared<QList<qint64>>();
    auto* worker = new ThreadJob([skip, due] {
        try {
            *due = due_history_rows(skip, kRetriesPerTick);
        } catch (const std::exception& e) {
            // A fetch failure is logged inside the job and leaves due empty, so no retry starts.
            commandes_log_exception(QStringLiteral("Auto retry fetch failed"),
                                    {{QStringLiteral("error"), QString::fromUtf8(e.what())}});
        }
    });
    connect(worker, &ThreadJob::finished, this, [this, due] {
        retry_batch_running_ = false;
        // sending_ids_ is checked again because an attempt may have started while the fetch ran.
        for (qint64 id : *due)
            if (!sending_ids_.contains(id)) _retry_send_log_async(id, true);
    });
    // On a worker error the flag is cleared and nothing is retried.
    connect(worker, &ThreadJob::error, this, [this] { retry_batch_running_ = false; });
    worker->start();
}

// ---- history actions ----

void CommandesTab::_resume_order_to_pending(qint64 row_id) {
    std::optional<QString> json;
    try {
        json = history_payload(row_id);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Resume fetch failed"),
                                {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // A missing payload parses from an empty string. The check below rejects a result with id 0, a
    // blank supplier or no lines.
    const OrderPayload payload = parse_payload(json.value_or(QString()));
    if (payload.fournisseur_id == 0 || payload.supplier_upper.trimmed().isEmpty() || payload.lines.isEmpty()) {
        ui::show_warning(this, tr("Erreur"), tr("Aucune donnée de commande à reprendre."));
        return;
    }
    // The supplier's pending lines are replaced only after the user confirms.
    if (!ui::ask_yes_no(this, tr("Confirmation"),
                        tr("Reprendre cette commande va remplacer les lignes en cours pour ce fournisseur. Continuer ?")))
        return;
    try {
        replace_supplier_lines(payload.fournisseur_id, payload.lines);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Resume insert failed"),
                                {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // refresh_all runs before switching to index 0 so the restored lines are already listed.
    refresh_all();
    inner_tabs_->setCurrentIndex(0);
    ui::show_information(this, tr("Succès"), tr("Commande reprise dans la gestion des commandes."));
}

void CommandesTab::_delete_sent_log(qint64 row_id) {
    if (!ui::ask_yes_no(this, tr("Confirmation"), tr("Supprimer cette entrée d'historique ?"))) return;
    try {
        // A delete failure is only logged. The history is reloaded either way, so a row that was
        // not deleted stays visible.
        delete_history_row(row_id);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Delete sent history failed"),
                                {{QStringLiteral("row_id"), row_id}, {QStringLiteral("error"), QString::fromUtf8(e.what())}});
    }
    load_commandes_passees();
}

void CommandesTab::_open_order_preview(qint64 row_id) {
    std::optional<HistoryRow> row;
    try {
        row = fetch_history_row(row_id);
    } catch (const std::exception& e) {
        commandes_log_exception(QStringLiteral("Preview fetch failed"), {{QStringLiteral("row_id"), row_id}});
        ui::show_warning(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    // A row id with no stored row gives a warning and no preview.
    if (!row) {
        ui::show_warning(this, tr("Erreur"), QStringLiteral("Not found"));
        return;
    }
    PreviewInput input{row->payload_json, row->subject, row->fournisseur_nom, row->sent_at, row->status, row->error,
                       fournisseurs_data, load_etablissement_info(), _smtp_ready()};
    // The dialog is built from HTML derived from the stored payload plus the row's PDF path, and
    // runs modally.
    OrderPreviewDialog dialog(_preview_html_from_payload(input), row->pdf_path, this);
    dialog.exec();
}

}  // namespace cuivrane
