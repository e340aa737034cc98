/*
 * Builds the users administration page: a searchable list of account cards on the left and, on the
 * right, the selected account's details, its edit and activation buttons and one checkbox per
 * permission. reload_all reads every account into rows_ and rebuilds the cards; selecting a card
 * fills the right side through on_selection, which also rebuilds the permission items. Each write
 * runs inside a SilenceScope on filter_, an event filter that, once armed, closes dialogs and new
 * top-level windows as they appear; safe_reload follows the write. The page refuses to remove the
 * admin permission from, or deactivate, the only active admin.
 */
#include "tabs/temperatures/modules/users_admin_widget.h"
#include "ui/page_parts.h"
#include "utils/exception_report.h"

#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/dashboard_modules.h"
#include "tabs/temperatures/modules/users_admin_dialog.h"
#include "ui/image_guard.h"
#include "utils/log.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace cuivrane::haccp {

namespace {

using ui::plain_label;
using ui::repolish;


QString state_text(bool active) { return active ? QCoreApplication::translate("UsersAdminWidget", "Actif") : QCoreApplication::translate("UsersAdminWidget", "Désactivé"); }

// The admin permission code as a QString, compared against each account's list of held
// permissions.
QString admin_code() { return QString::fromLatin1(ADMIN_PERMISSION); }

}  // namespace

// Throws when the context has no native auth manager, before any widget is created.
QWidget* users_admin_create_widget(const module_api::Context* context) {
    HaccpAuthManager* auth = native_auth_manager(context);
    if (!auth) throw std::runtime_error("auth_manager manquant (UsersAdminWidget)");
    return new UsersAdminWidget(context->parent, auth, context->on_back);
}

// ---- quiet writes ------------------------------------------------------------------------

SilentDialogFilter::SilentDialogFilter(QObject* parent) : QObject(parent) {
    // Installed on the whole application, so it sees the events of every object; it does nothing
    // until arm() is called.
    if (qApp) qApp->installEventFilter(this);
}

// Records every top-level widget that exists now, so only windows that appear afterwards count as
// new.
void SilentDialogFilter::arm() {
    known_windows_.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) known_windows_.insert(w);
    armed_ = true;
}

// Acts only while armed, and only on Show events of widgets. A dialog is always suppressed,
// whether it was known or not; another widget is suppressed only when it is a window missing from
// the snapshot. A suppressed widget is hidden, closed and scheduled for deletion, and returning
// true swallows its Show event.
bool SilentDialogFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!armed_ || event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const bool dialog = qobject_cast<QDialog*>(w) != nullptr;
    if (!dialog && !(w->isWindow() && !known_windows_.contains(w))) return false;
    w->hide();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->close();
    w->deleteLater();
    return true;
}

// ---- cards and items -----------------------------------------------------------------------

UserCard::UserCard(const AdminUserRow& row, QWidget* parent) : QFrame(parent), id_(row.id) {
    setObjectName(QStringLiteral("HaccpUserBubble"));
    // The state properties are the strings "true" and "false"; set_selected changes "selected"
    // later and repolishes so the style follows.
    setProperty("selected", QStringLiteral("false"));
    setProperty("inactive", row.is_active ? QStringLiteral("false") : QStringLiteral("true"));
    setProperty("user_id", row.id);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);

    auto* badge = new QFrame(this);
    badge->setObjectName(QStringLiteral("HaccpUserAvatarBadge"));
    badge->setFixedSize(44, 44);
    auto* badge_layout = new QVBoxLayout(badge);
    badge_layout->setContentsMargins(0, 0, 0, 0);
    // A picture is shown only when the icon value resolves to a file that read_image_checked can
    // decode; otherwise the badge shows the initials.
    const QString path = resolve_admin_icon(row.icon);
    const QImage image = path.isEmpty() ? QImage() : ui::read_image_checked(path);
    if (!image.isNull()) {
        auto* picture = new QLabel(badge);
        picture->setObjectName(QStringLiteral("HaccpUserAvatarImg"));
        // Scaled to fit within 28 by 28 pixels inside the 44-pixel badge, keeping its proportions.
        picture->setPixmap(QPixmap::fromImage(image.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        badge_layout->addWidget(picture, 0, Qt::AlignCenter);
    } else {
        QLabel* glyph = plain_label(badge, admin_initials(row.display_name, row.username), "HaccpUserAvatarGlyph");
        glyph->setAlignment(Qt::AlignCenter);
        badge_layout->addWidget(glyph, 0, Qt::AlignCenter);
    }
    layout->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plain_label(this, row.display_name.isEmpty() ? row.username : row.display_name, "HaccpUserName"));
    QLabel* meta = plain_label(
        this, QStringLiteral("@%1 • %2 • %3").arg(row.username, state_text(row.is_active), admin_last_login(row.last_login)),
        "HaccpUserMeta");
    // A narrow list wraps the line instead of cutting the date.
    meta->setWordWrap(true);
    // The Ignored horizontal policy lets the layout shrink the label below the width of its text.
    meta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(meta);
    layout->addLayout(texts, 1);
    QLabel* chip = plain_label(this, state_text(row.is_active), "HaccpStatusChip");
    // The chip repeats the state text, with "ok" or "danger" as its style state.
    chip->setProperty("state", row.is_active ? QStringLiteral("ok") : QStringLiteral("danger"));
    layout->addWidget(chip, 0, Qt::AlignVCenter);
}

void UserCard::set_selected(bool on) {
    setProperty("selected", on ? QStringLiteral("true") : QStringLiteral("false"));
    repolish(this);
}

void UserCard::mousePressEvent(QMouseEvent* event) {
    // Emits clicked before the base handler runs; the page connects it to select_account.
    emit clicked();
    QFrame::mousePressEvent(event);
}

PermItem::PermItem(const QString& code, const QString& description, bool checked, QWidget* parent)
    : QWidget(parent), code_(code) {
    setProperty("code", code);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    box_ = new QCheckBox(this);
    box_->setChecked(checked);
    row->addWidget(box_, 0, Qt::AlignTop);
    QLabel* label = plain_label(this, description.isEmpty() ? code : description, "HaccpPermLabel");
    label->setWordWrap(true);
    label->setToolTip(code);
    row->addWidget(label, 1);
    // Sends the item's own code along with the new state, so one slot can serve every item.
    connect(box_, &QCheckBox::toggled, this, [this](bool on) { emit toggled(code_, on); });
}

bool PermItem::is_checked() const { return box_->isChecked(); }

void PermItem::set_enabled(bool on) {
    // Disables both the checkbox and the whole row, so the label greys out too.
    box_->setEnabled(on);
    setEnabled(on);
}

void PermItem::set_checked_silent(bool on) {
    // Blocks the checkbox's signals, so putting back a refused change does not send toggled again
    // and start another write.
    const QSignalBlocker block(box_);
    box_->setChecked(on);
}

// ---- the page ----------------------------------------------------------------------------

UsersAdminWidget::UsersAdminWidget(QWidget* parent, HaccpAuthManager* auth, std::function<void()> on_back)
    : QWidget(parent), auth_(auth), on_back_(std::move(on_back)) {
    setObjectName(QStringLiteral("UsersAdminWidget"));
    filter_ = new SilentDialogFilter(this);
    if (!auth_) throw std::runtime_error("auth_manager manquant (UsersAdminWidget)");
    // Order matters: the schema and the is_active column must exist before run_admin_rule and
    // reload_all read accounts, and build must come first because both use banner_ and list_.
    ensure_schema();
    ensure_is_active_column();
    build();
    run_admin_rule();
    reload_all();
}

void UsersAdminWidget::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);
    banner_ = plain_label(this, QString(), "HaccpAuthError");
    banner_->setWordWrap(true);
    banner_->hide();
    root->addWidget(banner_);

    auto* header = new QHBoxLayout;
    header->addWidget(plain_label(this, QCoreApplication::translate("UsersAdminWidget", "Utilisateurs HACCP"), "HaccpTitle"));
    header->addStretch(1);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("HaccpUsersSearch"));
    search_->setPlaceholderText(QCoreApplication::translate("UsersAdminWidget", "Rechercher… (nom, @username)"));
    search_->setMinimumWidth(260);
    // Every keystroke filters the existing items again without reading the database.
    connect(search_, &QLineEdit::textChanged, this, &UsersAdminWidget::apply_filter);
    header->addWidget(search_);
    // The back button exists only when a callback was given.
    if (on_back_) {
        auto* back = new QPushButton(QCoreApplication::translate("UsersAdminWidget", "Retour"), this);
        back->setObjectName(QStringLiteral("HaccpBtnSecondary"));
        back->setProperty("action", QStringLiteral("back"));
        back->setAutoDefault(false);
        connect(back, &QPushButton::clicked, this, [this] { on_back_(); });
        header->addWidget(back);
    }
    auto* create = new QPushButton(QCoreApplication::translate("UsersAdminWidget", "Nouvel utilisateur"), this);
    create->setObjectName(QStringLiteral("HaccpBtnPrimary"));
    create->setProperty("action", QStringLiteral("create"));
    create->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &UsersAdminWidget::create_user);
    header->addWidget(create);
    root->addLayout(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    auto* left = new QFrame(this);
    left->setObjectName(QStringLiteral("HaccpAuthCard"));
    auto* left_layout = new QVBoxLayout(left);
    left_layout->addWidget(plain_label(left, QCoreApplication::translate("UsersAdminWidget", "Liste des utilisateurs"), "HaccpAuthSubtitle"));
    list_ = new QListWidget(left);
    list_->setObjectName(QStringLiteral("HaccpUsersList"));
    list_->setSpacing(4);  // 8 pixels between two cards
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every selection change, whether from the keyboard or from a card click through
    // select_account, ends in on_selection.
    connect(list_, &QListWidget::currentItemChanged, this, [this] { on_selection(); });
    left_layout->addWidget(list_, 1);
    body->addWidget(left, 1);

    auto* right = new QFrame(this);
    right->setObjectName(QStringLiteral("HaccpAuthCard"));
    auto* right_layout = new QVBoxLayout(right);
    sel_title_ = plain_label(right, QCoreApplication::translate("UsersAdminWidget", "Sélectionnez un utilisateur"), "HaccpAuthTitle");
    sel_meta_ = plain_label(right, QString(), "HaccpAuthSubtitle");
    sel_meta_->setWordWrap(true);
    right_layout->addWidget(sel_title_);
    right_layout->addWidget(sel_meta_);
    auto* buttons = new QHBoxLayout;
    edit_btn_ = new QPushButton(QCoreApplication::translate("UsersAdminWidget", "Modifier"), right);
    edit_btn_->setObjectName(QStringLiteral("HaccpBtnSecondary"));
    edit_btn_->setProperty("action", QStringLiteral("edit"));
    state_btn_ = new QPushButton(QCoreApplication::translate("UsersAdminWidget", "Désactiver"), right);
    state_btn_->setObjectName(QStringLiteral("HaccpBtnSecondary"));
    state_btn_->setProperty("action", QStringLiteral("state"));
    for (QPushButton* b : {edit_btn_, state_btn_}) {
        b->setAutoDefault(false);
        // The edit and state buttons stay disabled until on_selection has an account.
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    connect(edit_btn_, &QPushButton::clicked, this, &UsersAdminWidget::edit_user);
    connect(state_btn_, &QPushButton::clicked, this, &UsersAdminWidget::toggle_active);
    right_layout->addLayout(buttons);
    QLabel* perms_title = plain_label(right, QCoreApplication::translate("UsersAdminWidget", "Permissions"), "HaccpPermsTitle");
    QFont f = perms_title->font();
    f.setWeight(QFont::DemiBold);
    perms_title->setFont(f);
    right_layout->addWidget(perms_title);
    auto* scroll = new QScrollArea(right);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* perms_host = new QWidget(scroll);
    perms_host->setObjectName(QStringLiteral("HaccpPermsHost"));
    perms_layout_ = new QVBoxLayout(perms_host);
    // The stretch stays last: rebuild_perm_items inserts items before it by index, which keeps
    // them at the top.
    perms_layout_->addStretch(1);
    scroll->setWidget(perms_host);
    right_layout->addWidget(scroll, 1);
    body->addWidget(right, 2);
    root->addLayout(body, 1);
}

void UsersAdminWidget::message(const QString& text, bool error) {
    const QString m = text.trimmed();
    // Blank text does nothing. Otherwise the message is logged and shown in the banner for 2.5
    // seconds, with each call starting its own timer; the QPointer keeps the timer from touching a
    // destroyed label.
    if (m.isEmpty()) return;
    const QString line = QStringLiteral("[HACCP][UsersAdmin] ") + m;
    if (error) log::warning(line);
    else log::info(line);
    banner_->setText(m);
    banner_->show();
    QPointer<QLabel> banner(banner_);
    QTimer::singleShot(2500, this, [banner] {
        if (banner) banner->hide();
    });
}

void UsersAdminWidget::run_admin_rule() {
    try {
        // ensure_active_admin restores an admin when none exists, and the banner reports which
        // repair happened; a failure is only logged, so the page still opens.
        switch (ensure_active_admin(*auth_)) {
        case AdminRepair::CreatedAdmin: message(QCoreApplication::translate("UsersAdminWidget", "Compte admin créé automatiquement (username: admin)."), false); break;
        case AdminRepair::PromotedFirst:
            message(QCoreApplication::translate("UsersAdminWidget", "Aucun admin détecté : permission Admin attribuée automatiquement au premier compte."), false);
            break;
        case AdminRepair::None: break;
        }
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] ensure admin failed: %1").arg(exception_message(std::current_exception())));
    }
}

// Linear search of the last loaded rows_; returns a copy, or nothing for an id that was not
// loaded.
std::optional<AdminUserRow> UsersAdminWidget::row(qint64 id) const {
    for (const AdminUserRow& r : rows_)
        if (r.id == id) return r;
    return std::nullopt;
}

bool UsersAdminWidget::holds_admin(qint64 id) const {
    try {
        // Any error while reading permissions counts as not admin.
        return auth_->get_user_permissions(id).contains(admin_code());
    } catch (...) {
        return false;
    }
}

void UsersAdminWidget::reload_all() {
    // read_admin_rows may throw: the constructor lets the error propagate, while safe_reload
    // catches it.
    rows_ = read_admin_rows();
    // The blocker lasts for the whole function, so clearing, refilling and setCurrentItem send no
    // currentItemChanged; on_selection is called by hand afterwards instead.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const AdminUserRow& r : rows_) {
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, r.id);
        // Each row has a fixed height of 72 pixels; the width follows the list.
        item->setSizeHint(QSize(0, 72));
        // The card is created without a parent; setItemWidget places it into the list.
        auto* card = new UserCard(r);
        connect(card, &UserCard::clicked, this, [this, id = r.id] { select_account(id); });
        list_->setItemWidget(item, card);
    }
    // Applies the current search to the new items.
    apply_filter();
    // Restores the previous selection by id. If that id is gone, the list has no current item
    // after clear, so on_selection returns early and selected_id_ keeps the old id.
    if (selected_id_) {
        for (int i = 0; i < list_->count(); ++i) {
            if (list_->item(i)->data(Qt::UserRole).toLongLong() == *selected_id_) {
                list_->setCurrentItem(list_->item(i));
                break;
            }
        }
        on_selection();
    }
}

void UsersAdminWidget::apply_filter() {
    const QString query = search_->text();
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const auto r = row(item->data(Qt::UserRole).toLongLong());
        // Items whose id is not in rows_ are hidden as well.
        item->setHidden(!r || !admin_search_matches(query, r->display_name, r->username));
    }
}

// Only moves the current item; the currentItemChanged that follows calls on_selection.
void UsersAdminWidget::select_account(qint64 user_id) {
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toLongLong() == user_id) {
            list_->setCurrentItem(list_->item(i));
            return;
        }
    }
}

void UsersAdminWidget::on_selection() {
    QListWidgetItem* current = list_->currentItem();
    // With no current item, the right side stays as it was.
    if (!current) return;
    const qint64 id = current->data(Qt::UserRole).toLongLong();
    selected_id_ = id;
    const auto r = row(id);
    if (!r) return;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* card = qobject_cast<UserCard*>(list_->itemWidget(list_->item(i)))) card->set_selected(card->user_id() == id);
    sel_title_->setText(r->display_name.isEmpty() ? r->username : r->display_name);
    sel_meta_->setText(QStringLiteral("@%1 • %2 • %3")
                           .arg(r->username, state_text(r->is_active),
                                QCoreApplication::translate("UsersAdminWidget", "Dernière connexion : ") + admin_last_login(r->last_login)));
    edit_btn_->setEnabled(true);
    state_btn_->setEnabled(true);
    // A failure while reading permissions keeps the details shown and is reported only through the
    // log and the banner.
    try {
        rebuild_perm_items(id);
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] read permissions failed"));
        message(QCoreApplication::translate("UsersAdminWidget", "Erreur interne lors de la lecture des permissions."), true);
    }

    // Admin status and the number of other active admins decide the state button. If
    // count_active_admins fails, others stays 0, so an admin then shows as protected.
    const bool admin = holds_admin(id);
    int others = 0;
    try {
        others = count_active_admins(id);
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] count admins failed"));
    }
    QString text;
    bool enabled = true;
    bool danger = false;
    // An inactive account gets "Réactiver"; an active admin with no other active admin gets a
    // disabled, protected button; anyone else gets "Désactiver" in the danger style.
    if (!r->is_active) {
        text = QCoreApplication::translate("UsersAdminWidget", "Réactiver");
    } else if (admin && others == 0) {
        text = QCoreApplication::translate("UsersAdminWidget", "Dernier admin (protégé)");
        enabled = false;
    } else {
        text = QCoreApplication::translate("UsersAdminWidget", "Désactiver");
        danger = true;
    }
    state_btn_->setText(text);
    state_btn_->setEnabled(enabled);
    // Changing the object name switches the button's style; repolish makes the change take effect.
    state_btn_->setObjectName(danger ? QStringLiteral("HaccpBtnDanger") : QStringLiteral("HaccpBtnSecondary"));
    repolish(state_btn_);
}

QVector<PermItem*> UsersAdminWidget::perm_items() const {
    QVector<PermItem*> out;
    // Null entries in perm_items_ are skipped.
    for (const auto& item : perm_items_)
        if (item) out.append(item);
    return out;
}

void UsersAdminWidget::rebuild_perm_items(qint64 user_id) {
    for (const auto& item : perm_items_) {
        if (!item) continue;
        // Old items are detached and hidden at once, but only deleted later.
        perms_layout_->removeWidget(item);
        item->hide();
        item->deleteLater();  // the toggle that asked for this rebuild is still running
    }
    perm_items_.clear();
    const auto codes = permission_rows();
    const QStringList held = auth_->get_user_permissions(user_id);
    // For an admin, every other permission is shown but locked; only the admin box stays usable.
    const bool admin = held.contains(admin_code());
    int index = 0;
    for (const auto& [code, description] : codes) {
        // The parent is the host widget inside the scroll area, which perms_layout_ lays out.
        auto* item = new PermItem(code, description, held.contains(code), perms_layout_->parentWidget());
        if (admin && code != admin_code()) item->set_enabled(false);
        connect(item, &PermItem::toggled, this, &UsersAdminWidget::on_perm_toggled);
        // index keeps the order of permission_rows, admin first, ahead of the trailing stretch.
        perms_layout_->insertWidget(index++, item);
        perm_items_.append(item);
    }
}

void UsersAdminWidget::on_perm_toggled(const QString& code, bool checked) {
    // Without a selected account the toggle is ignored. Otherwise the stored permissions are read
    // again instead of trusting the checkboxes, the one code is added or removed, and the whole
    // sorted list is written back.
    if (!selected_id_) return;
    const qint64 id = *selected_id_;
    PermItem* item = nullptr;
    for (PermItem* p : perm_items())
        if (p->code() == code) item = p;
    try {
        QStringList codes = auth_->get_user_permissions(id);
        // Removing admin from the only active admin is refused: the box is checked again without a
        // signal and nothing is written.
        if (code == admin_code() && !checked && codes.contains(code) && count_active_admins(id) == 0) {
            if (item) item->set_checked_silent(true);
            message(QCoreApplication::translate("UsersAdminWidget", "Impossible : il faut au moins 1 admin actif."), true);
            return;
        }
        // Adding a code already held does not duplicate it; removing a code drops every copy of
        // it.
        if (checked && !codes.contains(code)) codes.append(code);
        if (!checked) codes.removeAll(code);
        std::sort(codes.begin(), codes.end());
        SilenceScope quiet(filter_);
        auth_->set_user_permissions(id, codes);
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] set perms failed: %1").arg(exception_message(std::current_exception())));
        message(QCoreApplication::translate("UsersAdminWidget", "Erreur interne lors de la mise à jour des permissions."), true);
        // On failure the box goes back to its previous state without a signal.
        if (item) item->set_checked_silent(!checked);
        return;
    }
    // Only an admin change rebuilds the right side, because it locks or unlocks the other boxes
    // and changes the state button.
    if (code == admin_code()) on_selection();
}

void UsersAdminWidget::create_user() {
    // Creates the account with an empty password and a display name that defaults to the user
    // name. The previous selection is restored afterwards, so the new account is not selected.
    UserEditDialog dialog(this, QCoreApplication::translate("UsersAdminWidget", "Nouvel utilisateur"));
    if (dialog.exec() != QDialog::Accepted) return;
    const auto [username, display_name, icon] = dialog.values();
    if (username.isEmpty()) {
        message(QCoreApplication::translate("UsersAdminWidget", "Nom d'utilisateur requis."), true);
        return;
    }
    try {
        {
            SilenceScope quiet(filter_);
            auth_->create_user(username, QString(), icon, display_name.isEmpty() ? username : display_name);
        }
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] create user failed: %1").arg(exception_message(std::current_exception())));
        message(QCoreApplication::translate("UsersAdminWidget", "Impossible de créer l'utilisateur."), true);
        return;
    }
    safe_reload();
}

void UsersAdminWidget::edit_user() {
    if (!selected_id_) return;
    const auto r = row(*selected_id_);
    if (!r) return;
    UserEditDialog dialog(this, QCoreApplication::translate("UsersAdminWidget", "Modifier utilisateur"), r->username, r->display_name, r->icon);
    if (dialog.exec() != QDialog::Accepted) return;
    const auto [username, display_name, icon] = dialog.values();
    if (username.isEmpty()) {
        message(QCoreApplication::translate("UsersAdminWidget", "Nom d'utilisateur requis."), true);
        return;
    }
    try {
        {
            SilenceScope quiet(filter_);
            // The schema and the column are ensured again right before the direct write, so the
            // write finds them even if the database file changed under the page.
            ensure_schema();
            ensure_is_active_column();
            edit_account(r->id, username, display_name, icon);
        }
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] edit user failed: %1").arg(exception_message(std::current_exception())));
        message(QCoreApplication::translate("UsersAdminWidget", "Impossible de modifier l'utilisateur."), true);
        return;
    }
    safe_reload();
}

void UsersAdminWidget::toggle_active() {
    if (!selected_id_) return;
    const auto r = row(*selected_id_);
    if (!r) return;
    try {
        // The last-admin rule is checked again when the button is clicked, not only when the
        // button is drawn.
        if (r->is_active && holds_admin(r->id) && count_active_admins(r->id) == 0) {
            message(QCoreApplication::translate("UsersAdminWidget", "Impossible : dernier admin protégé."), true);
            return;
        }
        const bool wanted = !r->is_active;
        bool stored = false;
        {
            SilenceScope quiet(filter_);
            ensure_schema();
            ensure_is_active_column();
            stored = write_active_state(r->id, wanted);
        }
        // A mismatch means the update did not reach the row. For example, deactivating an id
        // missing from the database reads back as active, which gives this message.
        if (stored != wanted) {
            message(QCoreApplication::translate("UsersAdminWidget", "État non appliqué (DB inchangée). Vérifie que tu pointes le bon haccp.db."), true);
            return;
        }
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] toggle active failed: %1").arg(exception_message(std::current_exception())));
        message(QCoreApplication::translate("UsersAdminWidget", "Erreur interne lors du changement d'état."), true);
        return;
    }
    safe_reload();
}

void UsersAdminWidget::safe_reload() {
    // A database replaced or locked under the page: the list stays as it was.
    try {
        reload_all();
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] reload users failed"));
        // The page keeps the list it had before the failed reload.
        message(QCoreApplication::translate("BuiltInUsersAdminDialog", "Impossible de charger les utilisateurs."), true);
    }
}

}  // namespace cuivrane::haccp
