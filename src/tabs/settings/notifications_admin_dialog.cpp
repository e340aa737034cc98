/*
 * Provides an admin dialog that lists the global notifications kept as a JSON file in a GitHub
 * repository, plus an editor for one notification. The list and its sha are loaded into items_ and
 * sha_ through client_, and shown in a nine-column table. Each edit, toggle or delete goes through
 * change_and_save, which changes items_, saves the whole list with the last known sha, and
 * restores the previous list when either step fails. After a successful save the list is fetched
 * again and the table rebuilt. Row buttons call their action through a queued call.
 */
#include "tabs/settings/notifications_admin_dialog.h"

#include "tabs/settings/tab_admin.h"
#include "ui/dialogs.h"
#include "ui/list_actions.h"
#include "ui/theme_look.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace cuivrane {

namespace {

// Converting to rich text makes long tooltips wrap. It also escapes characters such as < and &, so
// titles and messages show literally.
QString plain_tip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

// The level is matched after trimming and lowercasing, so " Error" counts as error. Any other
// value, including empty, gets the blue tint. Alpha 80 makes each tint translucent.
QColor level_tint(const QString& level) {
    const QString l = level.trimmed().toLower();
    if (l == QLatin1String("success")) return QColor(34, 197, 94, 80);
    if (l == QLatin1String("warning")) return QColor(245, 158, 11, 80);
    if (l == QLatin1String("error")) return QColor(239, 68, 68, 80);
    return QColor(59, 130, 246, 80);
}

// A null tooltip sets none, and the callers pass QString() for that case. An empty but non-null
// string would still set a tooltip.
QTableWidgetItem* cell(const QString& text, const QString& tooltip, bool centred) {
    auto* item = new QTableWidgetItem(text);
    if (!tooltip.isNull()) item->setToolTip(plain_tip(tooltip));
    if (centred) item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The editor of one notification. Its confirming button writes the file
// through `publish`; the editor stays open when that fails.
class NotifEditorDialog : public QDialog {
public:
    // existing is read only in this constructor, so the pointer need not outlive it. existing_
    // keeps whether this is an edit, which chooses the window title, the button text and whether
    // the id is reused.
    NotifEditorDialog(QWidget* parent, const nlohmann::ordered_json* existing,
                      std::function<bool(const nlohmann::ordered_json&)> publish)
        : QDialog(parent), existing_(existing != nullptr), publish_(std::move(publish)) {
        setObjectName(QStringLiteral("notifEditor"));
        setWindowTitle(existing_ ? QCoreApplication::translate("AdminTab", "Modifier notification") : QCoreApplication::translate("AdminTab", "Nouvelle notification"));
        setModal(true);
        resize(680, 480);
        auto* v = new QVBoxLayout(this);
        auto* title_label = new QLabel(QCoreApplication::translate("AdminTab", "Titre"), this);
        title_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        v->addWidget(title_label);
        title_ = new QLineEdit(this);
        title_->setObjectName(QStringLiteral("notifTitle"));
        title_->setPlaceholderText(QCoreApplication::translate("AdminTab", "Ex: Maintenance / Nouvelle fonctionnalité / Promo..."));
        v->addWidget(title_);

        auto* level_row = new QHBoxLayout();
        level_row->addWidget(new QLabel(QCoreApplication::translate("AdminTab", "Niveau"), this));
        level_ = new QComboBox(this);
        level_->setObjectName(QStringLiteral("notifLevel"));
        level_->addItems(level_labels());
        level_row->addWidget(level_, 1);
        v->addLayout(level_row);

        auto* flags = new QHBoxLayout();
        active_ = new QCheckBox(QCoreApplication::translate("AdminTab", "Active"), this);
        active_->setObjectName(QStringLiteral("notifActive"));
        // Active and dismiss-on-click start checked and persistent unchecked, the same defaults
        // the table applies when a field is missing.
        active_->setChecked(true);
        dismiss_ = new QCheckBox(QCoreApplication::translate("AdminTab", "Se ferme au clic (client)"), this);
        dismiss_->setObjectName(QStringLiteral("notifDismiss"));
        dismiss_->setChecked(true);
        persistent_ = new QCheckBox(QCoreApplication::translate("AdminTab", "Persistante"), this);
        persistent_->setObjectName(QStringLiteral("notifPersistent"));
        flags->addWidget(active_);
        flags->addStretch(1);
        flags->addWidget(dismiss_);
        flags->addStretch(1);
        flags->addWidget(persistent_);
        v->addLayout(flags);

        auto* key_label = new QLabel(QCoreApplication::translate("AdminTab", "Clé (optionnel)"), this);
        key_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        v->addWidget(key_label);
        key_ = new QLineEdit(this);
        key_->setObjectName(QStringLiteral("notifKey"));
        key_->setPlaceholderText(QCoreApplication::translate("AdminTab", "Ex: maintenance_fevrier / promo_2026 / update_1_2"));
        v->addWidget(key_);
        auto* hint = new QLabel(
            QCoreApplication::translate("AdminTab", "Si une notification avec la même clé existe déjà, elle sera remplacée automatiquement."), this);
        ui::set_themed_style_sheet(hint, QStringLiteral("color: ${muted};"));
        hint->setWordWrap(true);
        v->addWidget(hint);

        auto* when_row = new QHBoxLayout();
        when_row->addWidget(new QLabel(QCoreApplication::translate("AdminTab", "Date/heure"), this));
        // A new notification starts at the current time. An edited one overwrites this below if
        // its created_at parses.
        when_ = new QDateTimeEdit(clock::now(), this);
        when_->setObjectName(QStringLiteral("notifWhen"));
        when_->setCalendarPopup(true);
        when_->setDisplayFormat(QStringLiteral("HH:mm - dd/MM/yyyy"));
        when_row->addWidget(when_, 1);
        v->addLayout(when_row);

        auto* message_label = new QLabel(QCoreApplication::translate("AdminTab", "Message"), this);
        message_label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        v->addWidget(message_label);
        message_ = new QPlainTextEdit(this);
        message_->setObjectName(QStringLiteral("notifMessage"));
        message_->setPlaceholderText(QCoreApplication::translate("AdminTab", "Ton message… (multiligne)"));
        v->addWidget(message_, 1);

        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto* cancel = _mk_btn(QCoreApplication::translate("AdminTab", "Annuler"), QString(), 140);
        cancel->setObjectName(QStringLiteral("notifCancel"));
        cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* confirm = _mk_btn(QStringLiteral("✅ ") + (existing_ ? QCoreApplication::translate("AdminTab", "Enregistrer") : QCoreApplication::translate("AdminTab", "Publier")),
                                QString(), 180, 34, true);
        confirm->setObjectName(QStringLiteral("notifConfirm"));
        confirm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        v->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // The confirm button runs on_confirm instead of accept, so the dialog closes only after a
        // successful publish.
        connect(confirm, &QPushButton::clicked, this, [this] { on_confirm(); });

        if (existing) {
            const auto& item = *existing;
            id_ = notif_text(item, "id");
            title_->setText(notif_text(item, "title"));
            message_->setPlainText(notif_text(item, "message"));
            active_->setChecked(notif_bool(item, "active", true));
            persistent_->setChecked(notif_bool(item, "persistent", false));
            dismiss_->setChecked(notif_bool(item, "dismiss_on_click", true));
            // setCurrentText selects only an existing item. A level whose label is not in
            // level_labels leaves the combo on its current item.
            level_->setCurrentText(_level_to_fr(notif_text(item, "level")));
            const QString key = notif_text(item, "key");
            if (!key.isEmpty()) key_->setText(key);
            // The stored timestamp is shown in local time. An unparsable one leaves the editor at
            // the current time.
            if (const auto dt = _parse_created_at(notif_text(item, "created_at"))) when_->setDateTime(dt->toLocalTime());
        }
    }

private:
    void on_confirm() {
        const QString title = title_->text().trimmed();
        const QString message = message_->toPlainText().trimmed();
        // Both fields are trimmed before the check, so a title made only of spaces is refused.
        if (title.isEmpty() || message.isEmpty()) {
            ui::show_warning(this, QCoreApplication::translate("AdminTab", "Erreur"), QCoreApplication::translate("AdminTab", "Titre et message sont obligatoires."));
            return;
        }
        NotifFields f;
        // An edit keeps its id. A new notification gets an id built from the current UTC time in
        // seconds.
        f.id = existing_ ? id_ : new_notification_id(clock::now_utc().toSecsSinceEpoch());
        f.title = title;
        f.message = message;
        f.level = _fr_to_level(level_->currentText());
        QDateTime local = when_->dateTime();
        // The picker's value is taken as local wall time whatever its spec, so make_notification
        // receives the moment the admin chose.
        local.setTimeSpec(Qt::LocalTime);
        f.created_at = local;
        f.key = key_->text().trimmed();
        f.active = active_->isChecked();
        f.persistent = persistent_->isChecked();
        f.dismiss_on_click = dismiss_->isChecked();
        // publish_ returns false when the change or the save failed. The editor then stays open
        // with the admin's input intact, and any error box has already been shown.
        if (publish_(make_notification(f))) accept();
    }

    bool existing_;
    QString id_;
    std::function<bool(const nlohmann::ordered_json&)> publish_;
    QLineEdit* title_ = nullptr;
    QComboBox* level_ = nullptr;
    QCheckBox* active_ = nullptr;
    QCheckBox* dismiss_ = nullptr;
    QCheckBox* persistent_ = nullptr;
    QLineEdit* key_ = nullptr;
    QDateTimeEdit* when_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
};

}  // namespace

// client_ gets the configured GitHub settings with owner and repo replaced by the trimmed
// arguments. owner_, repo_ and token_ keep trimmed copies for the emptiness checks before each
// load and save.
NotificationsAdminDialog::NotificationsAdminDialog(QWidget* parent, const QString& owner, const QString& repository,
                                                   const QString& token, const QString& path)
    : QDialog(parent),
      client_([&] {
          GithubConfig c = github_config();
          c.owner = owner.trimmed();
          c.repo = repository.trimmed();
          return c;
      }(), token, path),
      owner_(owner.trimmed()),
      repo_(repository.trimmed()),
      token_(token.trimmed()) {
    setObjectName(QStringLiteral("NotificationsAdminDialog"));
    setWindowTitle(QCoreApplication::translate("AdminTab", "Notifications globales"));
    resize(980, 560);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("📣 ") + QCoreApplication::translate("AdminTab", "Notifications globales (tous les utilisateurs)"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 900;"));
    top->addWidget(title);
    top->addStretch(1);
    auto* add = _mk_btn(QStringLiteral("➕ ") + QCoreApplication::translate("AdminTab", "Nouvelle"), QString(), 160, 34, true);
    add->setObjectName(QStringLiteral("notifNew"));
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* refresh = _mk_btn(QStringLiteral("🔄 ") + QCoreApplication::translate("AdminTab", "Rafraîchir"), QString(), 160);
    refresh->setObjectName(QStringLiteral("notifRefresh"));
    refresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addWidget(add);
    top->addWidget(refresh);
    v->addLayout(top);
    connect(add, &QPushButton::clicked, this, [this] { _open_editor_dialog(); });
    connect(refresh, &QPushButton::clicked, this, &NotificationsAdminDialog::reload);

    table_ = new QTableWidget(0, 9, this);
    table_->setObjectName(QStringLiteral("notifTable"));
    _table_common_setup(table_);
    // No column is sorted until the user asks: the rows keep the list's order.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setHorizontalHeaderLabels({QCoreApplication::translate("AdminTab", "Actif"), QCoreApplication::translate("AdminTab", "Niveau"), QCoreApplication::translate("AdminTab", "Titre"), QCoreApplication::translate("AdminTab", "Message"),
                                       QCoreApplication::translate("AdminTab", "Date/heure"), QCoreApplication::translate("AdminTab", "ID"), QCoreApplication::translate("AdminTab", "Actions"), QCoreApplication::translate("AdminTab", "Options"),
                                       QCoreApplication::translate("AdminTab", "Clé")});
    QHeaderView* h = table_->horizontalHeader();
    h->setSectionsMovable(false);
    // A width of 0 means stretch, so Title and Message share whatever space the fixed columns
    // leave.
    const int widths[] = {60, 130, 0, 0, 180, 220, 210, 140, 180};
    for (int c = 0; c < 9; ++c) {
        if (widths[c] == 0) {
            h->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            h->setSectionResizeMode(c, QHeaderView::Fixed);
            table_->setColumnWidth(c, widths[c]);
        }
    }
    // A row height of 48 leaves room for the 34-pixel action buttons plus their layout margins.
    table_->verticalHeader()->setDefaultSectionSize(48);
    v->addWidget(table_, 1);
    auto* hint = new QLabel(QCoreApplication::translate("AdminTab", "Astuce : « Actif » allume/éteint une notification sans la supprimer. La « Clé » "
                                     "permet de remplacer une notif existante (ex: maintenance_fevrier)."),
                            this);
    ui::set_themed_style_sheet(hint, QStringLiteral("color: ${muted}; font-size: 12px;"));
    hint->setWordWrap(true);
    v->addWidget(hint);
    // The list loads during construction. A failure shows its warning right away and leaves the
    // table empty.
    reload();
}

// The configuration is checked before any network call. When load throws, items_ and sha_ keep
// their previous values, so the table still matches them.
bool NotificationsAdminDialog::_load_from_github() {
    if (owner_.isEmpty() || repo_.isEmpty()) {
        ui::show_warning(this, QCoreApplication::translate("AdminTab", "Erreur"), QCoreApplication::translate("AdminTab", "Repo GitHub non configuré (owner/repo vide)."));
        return false;
    }
    if (token_.isEmpty()) {
        ui::show_warning(this, QCoreApplication::translate("AdminTab", "Erreur"), QCoreApplication::translate("AdminTab", "Token GitHub manquant."));
        return false;
    }
    try {
        GithubNotificationsClient::Loaded loaded = client_.load();
        items_ = std::move(loaded.items);
        // This sha is sent back with the next save.
        sha_ = loaded.sha;
        return true;
    } catch (const std::exception& e) {
        log::error(QStringLiteral("NotificationsAdminDialog load error: ") + QString::fromUtf8(e.what()));
        ui::show_warning(this, QCoreApplication::translate("AdminTab", "Erreur"), QCoreApplication::translate("AdminTab", "Impossible de charger notifications.json depuis GitHub."));
        return false;
    }
}

// Missing configuration returns false without a message, unlike loading. On success sha_ takes the
// value returned, so consecutive saves chain.
bool NotificationsAdminDialog::_save_to_github() {
    if (owner_.isEmpty() || repo_.isEmpty() || token_.isEmpty()) return false;
    try {
        sha_ = client_.save(items_, sha_);
        return true;
    } catch (const std::exception& e) {
        log::error(QStringLiteral("NotificationsAdminDialog save error: ") + QString::fromUtf8(e.what()));
        ui::show_warning(this, QCoreApplication::translate("AdminTab", "Erreur"), QCoreApplication::translate("AdminTab", "Impossible d'enregistrer notifications.json sur GitHub."));
        return false;
    }
}

// The copy taken first lets both a change that returns false and a failed save leave items_
// exactly as before. A refused change sends nothing to GitHub.
bool NotificationsAdminDialog::change_and_save(const std::function<bool(NotifList&)>& change) {
    const NotifList before = items_;
    if (!change(items_)) {
        items_ = before;
        return false;
    }
    if (_save_to_github()) return true;
    items_ = before;
    return false;
}

// The table is refilled only after a successful load, so a failed refresh keeps the rows already
// shown.
void NotificationsAdminDialog::reload() {
    if (_load_from_github()) _fill_table();
}

// Sorting is switched off while filling, because with sorting on, setItem can move a row mid-fill
// and later cells would land in the wrong row. The previous state is restored at the end.
void NotificationsAdminDialog::_fill_table() {
    const bool sorting = table_->isSortingEnabled();
    table_->setSortingEnabled(false);
    table_->clearContents();
    const NotifList rows = sorted_for_table(items_);
    table_->setRowCount(int(rows.size()));
    int r = 0;
    for (const auto& item : rows) {
        const QString id = notif_text(item, "id");
        const bool active = notif_bool(item, "active", true);
        const bool persistent = notif_bool(item, "persistent", false);
        const bool dismiss = notif_bool(item, "dismiss_on_click", true);
        const QString level = notif_text(item, "level");
        const QString title = notif_text(item, "title");
        const QString message = notif_text(item, "message");
        const QString created = notif_text(item, "created_at");
        const QString key = notif_text(item, "key");

        table_->setItem(r, 0, cell(active ? QStringLiteral("✅") : QStringLiteral("⛔"), QString(), true));
        QTableWidgetItem* level_cell = cell(_level_to_fr(level), QString(), true);
        level_cell->setBackground(level_tint(level));
        table_->setItem(r, 1, level_cell);
        table_->setItem(r, 2, cell(title, title, false));
        QString one_line = message;
        // "\r\n" is replaced first, so a Windows line break becomes one space instead of two.
        one_line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        table_->setItem(r, 3, cell(one_line, message, false));
        table_->setItem(r, 4, cell(_fmt_created_at_fr(created), created, true));
        table_->setItem(r, 5, cell(id, id, true));

        auto* actions = new QWidget(table_);
        auto* h = new QHBoxLayout(actions);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(6);
        // Each button carries its row's id as a value capture and as the notifId property, so its
        // action never depends on the row index once the table is rebuilt.
        const auto action = [&](const QString& text, const QString& tip, const char* name, auto fn) {
            auto* b = ui::row_action_button(actions, text, tip, QLatin1String(name), QSize(44, 34));
            b->setProperty("notifId", id);
            // Queued: the table, and this button with it, is rebuilt by the action.
            connect(b, &QPushButton::clicked, this, [this, id, fn] {
                QMetaObject::invokeMethod(this, [this, id, fn] { fn(this, id); }, Qt::QueuedConnection);
            });
            h->addWidget(b);
        };
        action(QStringLiteral("✏️"), QCoreApplication::translate("AdminTab", "Modifier"), "editButton",
               [](NotificationsAdminDialog* d, const QString& i) { d->_open_editor_dialog(i); });
        action(active ? QStringLiteral("🚫") : QStringLiteral("👁️"), active ? QCoreApplication::translate("AdminTab", "Désactiver") : QCoreApplication::translate("AdminTab", "Activer"),
               "toggleButton", [](NotificationsAdminDialog* d, const QString& i) { d->_toggle_active(i); });
        action(QStringLiteral("🗑️"), QCoreApplication::translate("AdminTab", "Supprimer"), "deleteButton",
               [](NotificationsAdminDialog* d, const QString& i) { d->_delete_notif(i); });
        action(QStringLiteral("📌"), QCoreApplication::translate("AdminTab", "Copier l'ID"), "copyIdButton",
               [](NotificationsAdminDialog*, const QString& i) { QApplication::clipboard()->setText(i); });
        table_->setCellWidget(r, 6, actions);

        QStringList options;
        if (persistent) options << QStringLiteral("persistante");
        if (dismiss) options << QStringLiteral("clic=ferme");
        // The tooltip shows both flags in a JSON-like form, so a row showing "-" still tells which
        // flags are off.
        const QString options_tip = QStringLiteral("{\"persistent\": %1, \"dismiss_on_click\": %2}")
                                        .arg(persistent ? QStringLiteral("true") : QStringLiteral("false"),
                                             dismiss ? QStringLiteral("true") : QStringLiteral("false"));
        table_->setItem(r, 7, cell(options.isEmpty() ? QStringLiteral("-") : options.join(QStringLiteral(", ")), options_tip, true));
        // An empty key shows as "-" in both the cell and its tooltip.
        const QString key_text = key.isEmpty() ? QStringLiteral("-") : key;
        table_->setItem(r, 8, cell(key_text, key_text, true));
        ++r;
    }
    table_->setSortingEnabled(sorting);
}

void NotificationsAdminDialog::_toggle_active(const QString& id) {
    // After a successful save the list is fetched again, so the table shows the stored state with
    // the new sha.
    if (change_and_save([&id](NotifList& items) { return toggle_active(items, id); })) reload();
}

void NotificationsAdminDialog::_delete_notif(const QString& id) {
    // The {0} placeholder is replaced by hand with the id in the translated question.
    if (!ui::ask_yes_no(this, QCoreApplication::translate("AdminTab", "Confirmation"),
                        QCoreApplication::translate("AdminTab", "Supprimer définitivement la notification {0} ?").replace(QStringLiteral("{0}"), id)))
        return;
    // delete_notif returns how many items it removed. Zero counts as a refused change, so nothing
    // is saved.
    if (change_and_save([&id](NotifList& items) { return delete_notif(items, id) > 0; })) reload();
}

// An empty id opens a new notification. An id no longer in items_ opens nothing. The item is
// copied into existing, so the editor's pointer stays valid while change_and_save replaces items_.
void NotificationsAdminDialog::_open_editor_dialog(const QString& id) {
    std::optional<nlohmann::ordered_json> existing;
    if (!id.isEmpty()) {
        const int i = _find_notif(items_, id);
        if (i < 0) return;
        existing = items_[i];
    }
    // The closure runs on every confirm click while exec blocks. place_notif receives the captured
    // id, which is empty for a new notification.
    NotifEditorDialog editor(this, existing ? &*existing : nullptr, [this, id](const nlohmann::ordered_json& item) {
        return change_and_save([&](NotifList& items) {
            place_notif(items, id, item);
            return true;
        });
    });
    // A cancelled editor needs no reload, because any failed attempt already restored items_.
    if (editor.exec() == QDialog::Accepted) reload();
}

}  // namespace cuivrane
