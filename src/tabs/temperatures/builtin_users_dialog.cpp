/*
 * Shows the accounts from auth_->list_users() in a modal window. A search box filters them on the
 * left, and a right panel shows the selected account's role, last login and code status, with
 * buttons to create an account, set its code or delete it. load() replaces users_, picks the first
 * account when nothing is selected, rebuilds the row cards and refreshes the panel. Every action
 * that changes the store ends in reload(), which runs load() through guarded. The selection lives
 * in selected_id_ rather than in the cards, so it survives each rebuild of rows_ that the search
 * triggers.
 */
#include "tabs/temperatures/builtin_users_dialog.h"
#include "ui/page_parts.h"

#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "tabs/temperatures/user_selector_avatar.h"
#include "tabs/temperatures/user_selector_guard.h"
#include "ui/dialogs.h"
#include "ui/theme_look.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cuivrane::haccp {

namespace {

using ui::plain_label;
using ui::repolish;

// Uses the same translation context as the explicit translate calls, so both kinds of text are
// looked up in one catalogue.
QString tr_(const char* text) { return QCoreApplication::translate("BuiltInUsersAdminDialog", text); }

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* kStyle = R"(
QDialog#HaccpUsersAdminFallback {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${bg}, stop:1 ${surface_alt});
}
#HaccpAdminTitle { font-size: 20px; font-weight: 900; color: ${text}; }
#HaccpAdminSub, #HaccpAdminSelectedMeta, #HaccpAdminTip, #HaccpAdminUserSub, #HaccpAdminUserMeta { color: ${muted}; }
#HaccpAdminCard { background: ${card_bg}; border-radius: 22px; }
#HaccpAdminLeftPanel, #HaccpAdminRightPanel { background: ${surface}; border-radius: 18px; }
#HaccpAdminRightPanel { min-width: 320px; }
#HaccpAdminSelectedTitle { font-size: 18px; font-weight: 800; color: ${text}; }
QLineEdit#HaccpAdminSearch { border: 1px solid ${input_border}; border-radius: 12px; padding: 6px 12px; background: ${input_bg}; color: ${text}; }
QLineEdit#HaccpAdminSearch:focus { border: 2px solid rgba(99,102,241,0.85); }
QPushButton#HaccpAdminBtnPrimary { background: ${btn_a}; color: ${on_accent}; border: none; border-radius: 14px; padding: 10px 14px; font-weight: 800; }
QPushButton#HaccpAdminBtnPrimary:hover { background: ${btn_hover_a}; }
QPushButton#HaccpAdminBtnGhost { background: ${chip_bg}; color: ${text}; border: 1px solid ${line}; border-radius: 14px; padding: 10px 14px; font-weight: 700; }
QPushButton#HaccpAdminBtnDanger { background: ${danger_bg}; color: ${danger_strong}; border: 1px solid ${danger_border}; border-radius: 14px; padding: 10px 14px; font-weight: 800; }
#HaccpAdminUserRow { background: ${surface}; border: 1px solid ${card_border}; border-radius: 16px; }
#HaccpAdminUserRow:hover { border: 1px solid rgba(99,102,241,0.35); }
#HaccpAdminUserRow[selected="true"] { border: 2px solid rgba(99,102,241,0.75); background: rgba(99,102,241,0.10); }
#HaccpAdminUserName { font-size: 15px; font-weight: 800; color: ${text}; }
#HaccpAdminPillFree { color: ${ok_strong}; background: rgba(16,185,129,0.14); border-radius: 14px; font-size: 16px; min-width: 56px; padding: 4px 8px; }
#HaccpAdminPillLocked { color: ${warn_text}; background: rgba(245,158,11,0.16); border-radius: 14px; font-size: 16px; min-width: 56px; padding: 4px 8px; }
)";

// Helper for every button in this dialog. setAutoDefault(false) keeps a focused button from
// becoming the dialog's default, so Return in the search field does not click create, code or
// delete.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// Builds the header, the searchable list on the left and the action panel on the right, then
// loads. load() runs last because rebuild_list and refresh_panel need search_, list_layout_ and
// both panel labels to exist. It is not wrapped in guarded, so a store failure during construction
// propagates to the caller.
BuiltInUsersAdminDialog::BuiltInUsersAdminDialog(QWidget* parent, HaccpSessionPtr session, HaccpAuthManager* auth)
    : QDialog(parent), session_(std::move(session)), auth_(auth) {
    setObjectName(QStringLiteral("HaccpUsersAdminFallback"));
    setWindowTitle(QCoreApplication::translate("BuiltInUsersAdminDialog", "⚙️ Gestion des utilisateurs HACCP"));
    setModal(true);
    resize(1080, 720);
    ui::set_themed_style_sheet(this, QString::fromLatin1(kStyle));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 18, 18, 18);
    root->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plain_label(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "Gestion des utilisateurs"), "HaccpAdminTitle"));
    titles->addWidget(
        plain_label(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "Créer, sécuriser et supprimer des utilisateurs (fallback intégré)."), "HaccpAdminSub"));
    header->addLayout(titles, 1);
    QPushButton* refresh = button(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "↻ Actualiser"), "HaccpAdminBtnGhost");
    // The action property is a tag that does not depend on the translated label; this file never
    // reads it.
    refresh->setProperty("action", QStringLiteral("reload"));
    connect(refresh, &QPushButton::clicked, this, &BuiltInUsersAdminDialog::reload);
    header->addWidget(refresh, 0, Qt::AlignTop);
    root->addLayout(header);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("HaccpAdminCard"));
    auto* card_layout = new QHBoxLayout(card);
    card_layout->setContentsMargins(14, 14, 14, 14);
    card_layout->setSpacing(14);

    auto* left = new QFrame(card);
    left->setObjectName(QStringLiteral("HaccpAdminLeftPanel"));
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(12, 12, 12, 12);
    left_layout->setSpacing(10);
    search_ = new QLineEdit(left);
    search_->setObjectName(QStringLiteral("HaccpAdminSearch"));
    search_->setPlaceholderText(QCoreApplication::translate("BuiltInUsersAdminDialog", "Rechercher un utilisateur…"));
    search_->setMinimumHeight(40);
    // Each change to the text rebuilds the whole list from users_ without querying the store
    // again.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild_list(); });
    left_layout->addWidget(search_);
    auto* scroll = new QScrollArea(left);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list is the scroll area's content widget. Later, list_layout_->parentWidget() returns
    // this widget, and rebuilt rows and the empty label are parented to it.
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("HaccpAdminList"));
    list_layout_ = new QVBoxLayout(list);
    list_layout_->setContentsMargins(0, 0, 0, 0);
    list_layout_->setSpacing(10);
    scroll->setWidget(list);
    left_layout->addWidget(scroll, 1);
    card_layout->addWidget(left, 1);

    auto* right = new QFrame(card);
    right->setObjectName(QStringLiteral("HaccpAdminRightPanel"));
    right->setMinimumWidth(320);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(16, 16, 16, 16);
    right_layout->setSpacing(10);
    selected_title_ = plain_label(right, QString(), "HaccpAdminSelectedTitle", true);
    selected_meta_ = plain_label(right, QString(), "HaccpAdminSelectedMeta", true);
    right_layout->addWidget(selected_title_);
    right_layout->addWidget(selected_meta_);
    QPushButton* create = button(right, QCoreApplication::translate("BuiltInUsersAdminDialog", "➕ Créer un utilisateur"), "HaccpAdminBtnPrimary");
    QPushButton* code = button(right, QCoreApplication::translate("BuiltInUsersAdminDialog", "🔒 Définir / modifier le code"), "HaccpAdminBtnGhost");
    QPushButton* remove = button(right, QCoreApplication::translate("BuiltInUsersAdminDialog", "🗑️ Supprimer l'utilisateur"), "HaccpAdminBtnDanger");
    create->setProperty("action", QStringLiteral("create"));
    code->setProperty("action", QStringLiteral("code"));
    remove->setProperty("action", QStringLiteral("delete"));
    connect(create, &QPushButton::clicked, this, &BuiltInUsersAdminDialog::create_user);
    connect(code, &QPushButton::clicked, this, &BuiltInUsersAdminDialog::set_password);
    connect(remove, &QPushButton::clicked, this, &BuiltInUsersAdminDialog::delete_user);
    right_layout->addWidget(create);
    right_layout->addWidget(code);
    right_layout->addWidget(remove);
    right_layout->addStretch(1);
    // The bounds shown here are the same PIN_MIN_LEN and PIN_MAX_LEN that set_password checks, so
    // the tip and the validation cannot disagree.
    right_layout->addWidget(plain_label(right,
                                        tr_("Astuce : utilisez un compte protégé (code) pour éviter des accès non "
                                            "autorisés.\nCode requis : %1 à %2 chiffres.")
                                            .arg(PIN_MIN_LEN)
                                            .arg(PIN_MAX_LEN),
                                        "HaccpAdminTip", true));
    card_layout->addWidget(right);
    root->addWidget(card, 1);

    load();
}

QString BuiltInUsersAdminDialog::shown_name(const HaccpUser& user) const { return _display_name(user); }

void BuiltInUsersAdminDialog::load() {
    // selected_id_ is only chosen here when it is 0. A nonzero id that is no longer in the list is
    // kept as is, and _get_user in refresh_panel decides what to show for it.
    users_ = _ordered_users(auth_->list_users());
    if (!users_.isEmpty() && selected_id_ == 0) selected_id_ = users_.first().id;
    rebuild_list();
    refresh_panel();
}

void BuiltInUsersAdminDialog::reload() {
    // Unlike the constructor's direct call to load(), later loads go through guarded, so a failure
    // is reported in the dialog instead of escaping the slot.
    guarded(this, QStringLiteral("reload users (built-in dialog) failed"), QCoreApplication::translate("BuiltInUsersAdminDialog", "Impossible de charger les utilisateurs."),
            [this] { load(); });
}

void BuiltInUsersAdminDialog::rebuild_list() {
    // Empties the layout completely: row cards, the empty-state label and the trailing stretch,
    // which is an item without a widget and is freed by delete item. Widgets are hidden at once
    // but deleted later, from the event loop.
    while (QLayoutItem* item = list_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    // The query is matched case-insensitively against the username and the role label only. For
    // example, "chef" lists an account whose role label is "Chef" whatever its username.
    const QString query = search_->text().trimmed().toLower();
    for (const HaccpUser& user : users_) {
        const bool listed = query.isEmpty() || user.username.toLower().contains(query) ||
                            _user_role_label(user).toLower().contains(query);
        if (!listed) continue;
        auto* row = new UserRowCard(user, list_layout_->parentWidget());
        // The highlight follows selected_id_. If a filter hides the selected account, the panel
        // still shows it and the code and delete buttons still act on it.
        row->set_selected(user.id == selected_id_);
        connect(row, &UserRowCard::clicked, this, &BuiltInUsersAdminDialog::select);
        list_layout_->addWidget(row);
        rows_.append(row);
    }
    // Shown only when the filter leaves no rows, including when users_ itself is empty.
    if (rows_.isEmpty()) {
        list_layout_->addWidget(
            plain_label(list_layout_->parentWidget(), QCoreApplication::translate("BuiltInUsersAdminDialog", "Aucun utilisateur correspondant."), "HaccpAuthEmpty", true));
    }
    // The stretch keeps the cards packed at the top of the scroll area.
    list_layout_->addStretch(1);
}

// Changes the selection without rebuilding the list: only the highlight on each card and the panel
// text change. Null QPointers in rows_ are skipped.
void BuiltInUsersAdminDialog::select(qint64 user_id) {
    selected_id_ = user_id;
    for (const auto& row : rows_)
        if (row) row->set_selected(row->user_id() == user_id);
    refresh_panel();
}

void BuiltInUsersAdminDialog::refresh_panel() {
    // With no matching account, both labels fall back to a prompt and the action texts are left
    // empty.
    const auto user = _get_user(users_, selected_id_);
    if (!user) {
        selected_title_->setText(QCoreApplication::translate("BuiltInUsersAdminDialog", "Aucun utilisateur sélectionné"));
        selected_meta_->setText(QCoreApplication::translate("BuiltInUsersAdminDialog", "Sélectionnez un utilisateur à gauche pour afficher les actions."));
        return;
    }
    const QString role = _user_role_label(*user);
    selected_title_->setText(shown_name(*user));
    // An empty role label is shown as a dash, and the security line depends only on _has_code.
    selected_meta_->setText(QCoreApplication::translate("BuiltInUsersAdminDialog", "Rôle (restauration) : %1\nDernière connexion : %2\nSécurité : %3")
                                .arg(role.isEmpty() ? QStringLiteral("—") : role,
                                     _format_last_login(user->last_login),
                                     _has_code(*user) ? QCoreApplication::translate("BuiltInUsersAdminDialog", "Protégé (code)") : QCoreApplication::translate("BuiltInUsersAdminDialog", "Libre")));
}

// Asks for the name and then the role. Cancelling either prompt, or an empty trimmed name, stops
// before anything is written. An empty role is accepted and simply not stored.
void BuiltInUsersAdminDialog::create_user() {
    const QString title = QCoreApplication::translate("BuiltInUsersAdminDialog", "Créer un utilisateur");
    bool ok = false;
    const QString name = ui::get_text(this, title, QCoreApplication::translate("BuiltInUsersAdminDialog", "Nom de l'utilisateur :"), QString(), &ok).trimmed();
    if (!ok || name.isEmpty()) return;
    const QString role = ui::get_text(
        this, title, QCoreApplication::translate("BuiltInUsersAdminDialog", "Rôle (restauration) :\n(ex: Chef, Second, Serveur, Pizzaiolo, Plongeur, Manager…)"),
        QString(), &ok);
    if (!ok) return;
    qint64 new_id = 0;
    const bool created = guarded(this, QStringLiteral("create user failed"), QCoreApplication::translate("BuiltInUsersAdminDialog", "Impossible de créer l'utilisateur."),
                                 [&] { new_id = auth_->create_user(name, QString(), QString(), name); });
    if (!created) return;
    // The role is set only after creation succeeded and only when it is not blank, outside the
    // guarded block.
    if (!role.trimmed().isEmpty()) _set_user_role_if_possible(*auth_, new_id, role.trimmed());
    // Resetting to 0 makes load() select the first account in the ordered list rather than the new
    // one.
    selected_id_ = 0;
    reload();
}

void BuiltInUsersAdminDialog::delete_user() {
    // The name in the question falls back from username to display name to a generic phrase.
    const auto user = _get_user(users_, selected_id_);
    if (!user) return;
    QString name = user->username;
    if (name.isEmpty()) name = user->display_name;
    if (name.isEmpty()) name = QCoreApplication::translate("BuiltInUsersAdminDialog", "cet utilisateur");
    if (!ui::ask_yes_no(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "Supprimer"), QCoreApplication::translate("BuiltInUsersAdminDialog", "Supprimer %1 ?").arg(name))) return;

    // The refusal is signalled through this flag because the lambda returns normally, so guarded
    // reports success. Checking done first and refused second keeps a thrown error and the
    // last-administrator case apart.
    bool refused = false;
    const bool done = guarded(this, QStringLiteral("delete user failed"), QCoreApplication::translate("BuiltInUsersAdminDialog", "Impossible de supprimer l'utilisateur."),
                              [&] {
                                  // Administration must stay reachable: the last active
                                  // administrator cannot go.
                                  if (is_last_active_admin(*auth_, user->id)) {
                                      refused = true;
                                      return;
                                  }
                                  auth_->delete_user(user->id);
                              });
    if (!done) return;
    if (refused) {
        ui::show_warning(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "Supprimer"), QCoreApplication::translate("BuiltInUsersAdminDialog", "Impossible : dernier admin protégé."));
        return;
    }
    // The deleted id is gone from the next list, so the selection is reset and load() picks the
    // first remaining account.
    selected_id_ = 0;
    reload();
}

void BuiltInUsersAdminDialog::set_password() {
    const auto user = _get_user(users_, selected_id_);
    if (!user) {
        ui::show_information(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "Code"), QCoreApplication::translate("BuiltInUsersAdminDialog", "Sélectionne d'abord un utilisateur."));
        return;
    }
    // The account must be selected before the keypad opens. A rejected keypad changes nothing.
    PinSetDialog dialog(this, shown_name(*user));
    if (dialog.exec() != QDialog::Accepted) return;
    const QString code = dialog.new_pin().trimmed();
    // The code is checked again after the keypad, with inclusive bounds. For example, "12a4" fails
    // the digits-only test, and a code one digit longer than PIN_MAX_LEN fails the length test.
    if (!_is_digits_only(code) || code.size() < PIN_MIN_LEN || code.size() > PIN_MAX_LEN) {
        ui::show_warning(this, QCoreApplication::translate("BuiltInUsersAdminDialog", "Code invalide"),
                         QCoreApplication::translate("BuiltInUsersAdminDialog", "Le code doit être composé de %1 à %2 chiffres.").arg(PIN_MIN_LEN).arg(PIN_MAX_LEN));
        return;
    }
    // A false result returns without reloading, leaving the list as loaded.
    if (!_save_pin_if_possible(this, *auth_, user->id, code)) return;
    reload();
}

// The dialog lives on the stack, and exec() blocks until it closes. The session is moved into the
// dialog, which stores it but never uses it.
void _open_users_admin(QWidget* parent, HaccpSessionPtr session, HaccpAuthManager* auth) {
    BuiltInUsersAdminDialog dialog(parent, std::move(session), auth);
    dialog.exec();
}

}  // namespace cuivrane::haccp
