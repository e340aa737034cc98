#pragma once
// The orders page: pending order lines grouped by day pair and supplier
// ("Gestion des commandes"), the recapitulation as PDF or print, the sending
// of one supplier's order on a worker thread with its history ("Commandes
// passées") and the automatic retry of unsent orders.
#include "tabs/purchasing/commandes_lines.h"
#include "tabs/purchasing/commandes_log.h"
#include "tabs/purchasing/commandes_sending.h"
#include "tabs/purchasing/commandes_store.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace cuivrane {

class CommandesTab : public QWidget {
    Q_OBJECT
public:
    // `main_window` is kept to reach its pages; it is not the Qt parent.
    explicit CommandesTab(QWidget* main_window = nullptr);
    ~CommandesTab() override;

    FournisseursData fournisseurs_data;

    // Pending lines under the page's filters (or `like_filter` in place of
    // the supplier filter field), or one supplier's with its key.
    QList<OrderLine> _query_orders(const std::optional<QString>& supplier_exact_upper = std::nullopt,
                                   const std::optional<QString>& like_filter = std::nullopt);
    // The recapitulation: of the listed lines, or of one supplier's order.
    QString generate_html(const std::optional<QString>& supplier_exact_upper = std::nullopt);
    void _render_html_to_pdf(const QString& html, const QString& file_path);
    QString _build_email_html(const QString& supplier_upper, const QString& display_name);

    struct SupplierMeta {
        qint64 id = 0;
        QString display_name;
        QString email;
    };
    SupplierMeta _supplier_meta(const QString& supplier_upper) const;
    bool _has_any_order_for_supplier(const QString& supplier_upper);

    // The page's log line ("message | tab=Commandes key=value ...").
    void _log(log::Level level, const QString& message, const LogFields& fields = {}) const {
        commandes_log(level, message, fields);
    }

    // History rows whose attempt runs in this window.
    const QSet<qint64>& sending_ids() const { return sending_ids_; }
    bool retry_batch_running() const { return retry_batch_running_; }
    SendSignals* send_signals() const { return signals_; }
    QTimer* retry_timer() const { return retry_timer_; }

public slots:
    void refresh_all();
    Q_INVOKABLE void refresh_ui_texts() {}
    void load_fournisseurs_in_combo();
    void on_fournisseur_changed();
    void load_commandes();
    void add_commande();
    void show_add_commande_dialog();
    void show_multi_commande_dialog();
    void edit_commande_by_id(qint64 line_id);
    void delete_commande_by_id(qint64 line_id);
    void goto_fournisseurs_tab();
    void export_pdf();
    void print_commandes();

    void send_one_supplier();
    void load_commandes_passees();
    void _retry_send_log_async(qint64 row_id, bool silent);
    void _auto_retry_tick();
    void _resume_order_to_pending(qint64 row_id);
    void _delete_sent_log(qint64 row_id);
    void _open_order_preview(qint64 row_id);
    void _open_file(const QString& path);

private slots:
    void _ui_on_send_started(qint64 row_id);
    void _ui_on_send_finished(qint64 row_id, const QString& status, const QString& error, const QString& draft_path,
                              bool mark_after, const QString& supplier_upper);
    void _ui_toast(const QString& title, const QString& message, int icon);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setup_ui();
    QWidget* build_lines_tab();
    QWidget* build_history_tab();
    QString day_filter_value(QComboBox* combo) const;
    // `tint`: the theme's colour role of the row ("ok_bg", "info_bg").
    void add_group_row(const QString& text, const char* tint);
    QWidget* _make_sending_widget();
    void start_attempt_thread(qint64 row_id, bool mark_after, std::function<AttemptOutcome()> job);
    void start_retry_batch();
    DraftOpener draft_opener() const;

    QPointer<QWidget> main_window_;
    QTabWidget* inner_tabs_ = nullptr;
    // Gestion des commandes
    QLineEdit* filtre_fournisseur_ = nullptr;
    QComboBox* filtre_commande_ = nullptr;
    QComboBox* filtre_livraison_ = nullptr;
    QComboBox* combo_fournisseur_ = nullptr;
    QLineEdit* produit_ = nullptr;
    QLineEdit* quantite_ = nullptr;
    QComboBox* combo_jours_ = nullptr;
    QTableWidget* table_ = nullptr;
    QStringList suggestions_;  // the add row's, loaded once
    // Commandes passées
    QLineEdit* filtre_historique_ = nullptr;
    QTableWidget* historique_ = nullptr;

    // Sending state, touched on this thread only.
    SendSignals* signals_ = nullptr;
    QTimer* retry_timer_ = nullptr;
    bool retry_batch_running_ = false;
    QSet<qint64> sending_ids_;
    struct AttemptFacts {
        bool user = false;                // asked by the user (messages shown)
        QList<TakenLine> taken;           // first sending marked as ordered: the lines it took
    };
    QHash<qint64, AttemptFacts> attempts_;
};

}  // namespace cuivrane
