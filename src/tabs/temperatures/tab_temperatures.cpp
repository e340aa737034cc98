/*
 * Builds the HACCP tab: a top bar with logo, session card and action buttons above a stack of
 * three pages, the user selector, the dashboard and a host for one module page. A sign-in in the
 * selector reaches on_logged_in, which sets the session and shows the dashboard; dashboard tiles
 * and the settings button go through _open_module, which checks the session and the tile's
 * permission before building the page. A session generation counter, raised on session changes and
 * on logout, lets a module being built notice a sign-out that happened meanwhile. Settings are
 * loaded once into a shared object handed to modules, and on_settings_changed saves only the keys
 * that differ from the last saved snapshot.
 */
#include "tabs/temperatures/tab_temperatures.h"
#include "ui/page_parts.h"
#include "utils/exception_report.h"

#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/builtin_users_dialog.h"
#include "tabs/temperatures/dashboard.h"
#include "tabs/temperatures/user_selector.h"
#include "tabs/temperatures/user_selector_avatar.h"
#include "tabs/temperatures/user_selector_guard.h"
#include "ui/dialogs.h"
#include "ui/resource_path.h"
#include "utils/log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <exception>

namespace cuivrane {

namespace haccp {

namespace {

using ui::plain_label;
using ui::repolish;

// Decides whether the primary auto-logout key counts as set: null, false, 0, an empty string and
// an empty array or object all count as empty. Example: "auto_logout_seconds": 0 lets the
// namespaced key decide.
bool setting_is_empty(const HaccpSettings& v) {
    if (v.is_null()) return true;
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number()) return v.get<double>() == 0.0;
    if (v.is_string()) return v.get<std::string>().empty();
    return v.empty();
}

// Saturates instead of overflowing: 3e9 gives INT_MAX and -3e9 gives INT_MIN.
int clamp_to_int(long double value) {
    if (value >= static_cast<long double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<long double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// Reads a delay in whole seconds. Integers are clamped to int, finite floats are truncated toward
// zero (-2.7 gives -2), NaN and infinity give 0. A string, once trimmed, may hold one sign and
// then only ASCII digits: " +45 " gives 45, while "1.5", "12s", "" and "-" give 0. Null, arrays
// and objects give 0.
int whole_seconds(const HaccpSettings& v) {
    if (v.is_boolean()) return 0;  // a yes/no is no delay
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) return clamp_to_int(static_cast<long double>(v.get<std::uint64_t>()));
        return clamp_to_int(static_cast<long double>(v.get<std::int64_t>()));
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? clamp_to_int(std::trunc(static_cast<long double>(d))) : 0;
    }
    if (v.is_string()) {
        const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
        int i = 0;
        bool negative = false;
        // The sign is consumed only when it is the first character; a second sign then fails the
        // digit check and gives 0.
        if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) negative = text[i++] == QLatin1Char('-');
        if (i >= text.size()) return 0;
        long double value = 0;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
            // Capping the running value at 1e12 keeps a long digit string finite; "99999999999999"
            // still ends as INT_MAX after clamping.
            value = std::min<long double>(value * 10 + (c.unicode() - '0'), 1e12L);
        }
        return clamp_to_int(negative ? -value : value);
    }
    return 0;
}

// Every top-bar button is built the same way: object name from `style_name`, an "action" property
// from `action`, a pointing-hand cursor, and no auto-default behaviour.
QPushButton* top_button(QWidget* parent, const QString& text, const char* style_name, const char* action) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(style_name));
    b->setProperty("action", QLatin1String(action));
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// The primary key wins when it holds a non-empty value; otherwise the namespaced key is taken as
// it is. Example: {"auto_logout_seconds": 0, "haccp.auth.auto_logout_seconds": "300"} gives 300.
// Neither key, or a non-object, gives 0.
int auto_logout_seconds_of(const HaccpSettings& settings) {
    if (!settings.is_object()) return 0;
    HaccpSettings value;
    const auto first = settings.find("auto_logout_seconds");
    if (first != settings.end() && !setting_is_empty(*first)) value = *first;
    else if (const auto second = settings.find("haccp.auth.auto_logout_seconds"); second != settings.end())
        value = *second;
    return whole_seconds(value);
}

// Draws the signed-out avatar from fractions of `size`. For 40: head radius 8 centred at (20, 15),
// body 20 by 12 at (10, 23) with corner radius 6.6, all over a translucent dark disc.
QPixmap guest_avatar_pixmap(int size) {
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 35));
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setBrush(QColor(255, 255, 255, 220));
    const int r = static_cast<int>(0.2 * size);
    p.drawEllipse(QPointF(size / 2.0, static_cast<int>(0.38 * size)), r, r);
    const int w = static_cast<int>(0.52 * size);
    const int h = static_cast<int>(0.32 * size);
    const QRectF body((size - w) / 2, static_cast<int>(0.58 * size), w, h);
    p.drawRoundedRect(body, 0.55 * h, 0.55 * h);
    return pix;
}

}  // namespace haccp

using namespace haccp;

TemperaturesTab::TemperaturesTab(QWidget* parent, const QString& module_folder)
    : QWidget(parent),
      auth_(std::make_shared<HaccpAuthManager>()),
      settings_(std::make_shared<HaccpSettings>(store_.load())) {
    setObjectName(QStringLiteral("TemperaturesTab"));
    // Registers the session pointer type so it can travel through queued signal connections.
    qRegisterMetaType<HaccpSessionPtr>("cuivrane::HaccpSessionPtr");
    // The snapshot is taken as loaded and is the baseline on_settings_changed compares against to
    // pick the keys to save.
    saved_settings_ = *settings_;
    if (!settings_->is_object()) *settings_ = HaccpSettings::object();

    // A new database has no account at all: make the first administrator so
    // that someone can sign in and create the others.
    try {
        // Runs only when no account is counted; any exception is logged and the tab is still
        // built, so the selector may then show no one.
        if (auth_->count_users(true) == 0 && ensure_active_admin(*auth_) == AdminRepair::CreatedAdmin)
            log::info(QStringLiteral("[HACCP] Compte admin créé automatiquement (username: admin)."));
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] ensure admin failed"));
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);
    build_top_bar(root);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("HaccpStack"));
    selector_ = new UserSelectorWidget(stack_, auth_.get());
    connect(selector_, &UserSelectorWidget::logged_in, this, &TemperaturesTab::on_logged_in);
    dashboard_ = new HaccpDashboard(
        stack_, [this](const QString& code) { _open_module(code); }, module_folder);
    module_host_ = new QWidget(stack_);
    module_host_->setObjectName(QStringLiteral("HaccpModuleHost"));
    module_layout_ = new QVBoxLayout(module_host_);
    module_layout_->setContentsMargins(0, 0, 0, 0);
    module_layout_->setSpacing(0);
    stack_->addWidget(selector_);
    stack_->addWidget(dashboard_);
    stack_->addWidget(module_host_);
    root->addWidget(stack_, 1);

    connect(switch_btn_, &QPushButton::clicked, this, &TemperaturesTab::change_user);
    connect(logout_btn_, &QPushButton::clicked, this, &TemperaturesTab::manual_logout);
    connect(settings_btn_, &QPushButton::clicked, this, [this] { _open_module(QStringLiteral("settings")); });
    connect(manage_btn_, &QPushButton::clicked, this, &TemperaturesTab::manage_users);
    // The tab always starts signed out, on the selector page.
    show_auth(true);
}

TemperaturesTab::~TemperaturesTab() {
    // Module pages go first, while the settings and accounts they were handed still exist.
    delete module_page_.data();
}

// Lays the bar out as two rows: the first holds logo, title, session card and actions; the second
// holds only a stretch until place_top_actions moves the actions there.
void TemperaturesTab::build_top_bar(QVBoxLayout* root) {
    top_bar_ = new QFrame(this);
    top_bar_->setObjectName(QStringLiteral("HaccpTopBar"));
    top_bar_->setFixedHeight(80);
    auto* rows = new QVBoxLayout(top_bar_);
    rows->setContentsMargins(20, 0, 20, 0);
    rows->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    rows->addLayout(row, 1);
    second_row_ = new QHBoxLayout;
    second_row_->setContentsMargins(0, 0, 0, 10);
    second_row_->setSpacing(12);
    second_row_->addStretch(1);
    rows->addLayout(second_row_);
    first_row_ = row;
    QFrame* bar = top_bar_;

    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("HaccpTopBarLogo"));
    logo->setFixedSize(60, 60);
    const QString logo_path = program_resource(QStringLiteral("logo2.png"));
    const QPixmap logo_pix(logo_path);
    if (logo_pix.isNull())
        log::warning(QStringLiteral("[HACCP] logo2.png introuvable au chemin: %1").arg(logo_path));
    else
        logo->setPixmap(logo_pix.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logo);
    row->addWidget(plain_label(bar, QStringLiteral("HACCP"), "HaccpTopBarTitle"));
    row->addStretch(1);

    auto* card = new QFrame(bar);
    card->setObjectName(QStringLiteral("HaccpSessionCard"));
    auto* card_row = new QHBoxLayout(card);
    card_row->setContentsMargins(12, 10, 12, 10);
    card_row->setSpacing(12);
    avatar_bubble_ = new QFrame(card);
    avatar_bubble_->setObjectName(QStringLiteral("HaccpAvatarBubble"));
    avatar_bubble_->setFixedSize(40, 40);
    auto* bubble_layout = new QVBoxLayout(avatar_bubble_);
    bubble_layout->setContentsMargins(0, 0, 0, 0);
    avatar_img_ = new QLabel(avatar_bubble_);
    avatar_img_->setObjectName(QStringLiteral("HaccpAvatarImg"));
    avatar_img_->setFixedSize(40, 40);
    bubble_layout->addWidget(avatar_img_);
    card_row->addWidget(avatar_bubble_);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    user_name_ = plain_label(card, QString(), "HaccpUserName");
    user_meta_ = plain_label(card, QString(), "HaccpUserMeta");
    // The detail line goes on two lines rather than widening the bar.
    user_meta_->setWordWrap(true);
    // Ignored horizontal size policies let the name labels shrink below their text width instead
    // of pushing the action buttons off the bar.
    user_meta_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    user_name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addStretch(1);
    names->addWidget(user_name_);
    names->addWidget(user_meta_);
    names->addStretch(1);
    card_row->addLayout(names, 1);
    status_chip_ = plain_label(card, QString(), "HaccpStatusChip");
    card_row->addWidget(status_chip_, 0, Qt::AlignVCenter);
    session_card_ = card;
    row->addWidget(card, 4);
    row->addStretch(1);

    actions_ = new QWidget(bar);
    actions_->setObjectName(QStringLiteral("HaccpTopActions"));
    // The light sheet paints plain widgets white; the buttons sit on the bar's blue.
    actions_->setAttribute(Qt::WA_StyledBackground, false);
    actions_->setStyleSheet(QStringLiteral("#HaccpTopActions { background: transparent; }"));
    auto* actions_row = new QHBoxLayout(actions_);
    actions_row->setContentsMargins(0, 0, 0, 0);
    actions_row->setSpacing(8);
    manage_btn_ = top_button(actions_, QCoreApplication::translate("TemperaturesTab", "Gérer les utilisateurs"), "HaccpBtnSecondary", "manage");
    switch_btn_ = top_button(actions_, QCoreApplication::translate("TemperaturesTab", "Changer d'utilisateur"), "HaccpBtnPrimary", "switch");
    logout_btn_ = top_button(actions_, QCoreApplication::translate("TemperaturesTab", "Déconnexion"), "HaccpBtnGhost", "logout");
    settings_btn_ = top_button(actions_, QCoreApplication::translate("TemperaturesTab", "Paramètres"), "HaccpBtnSecondary", "settings");
    for (QPushButton* b : {manage_btn_, switch_btn_, logout_btn_, settings_btn_}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        actions_row->addWidget(b);
    }
    actions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(actions_);
    root->addWidget(bar);
}

// Moves the actions between the two rows and sets the bar's height, 80 for one row and 128 for
// two.
void TemperaturesTab::place_top_actions() {
    if (!top_bar_) return;
    // The bar's own width counts, not the page's: a window too narrow for the
    // session card beside the four buttons puts the buttons under the card.
    const int card_min = std::max(session_card_->minimumWidth(), 300);
    // Example: with card_min 300 and an actions hint of 520, needed is 1046; a tab 1000 wide has
    // 976 once the root layout's 12 and 12 margins are taken off, so the actions go under the
    // card.
    const int needed = 40 + 60 + 12 + 90 + 12 + card_min + 12 + actions_->sizeHint().width();
    // Signed out, switch and manage are hidden, so the bar always keeps one row.
    const bool any_action = !switch_btn_->isHidden() || !manage_btn_->isHidden();
    const bool two_rows = any_action && width() - 24 < needed;
    const bool in_second = second_row_->indexOf(actions_) >= 0;
    // Already in the right row: nothing is moved and the height stays.
    if (two_rows == in_second) return;
    if (two_rows) {
        first_row_->removeWidget(actions_);
        second_row_->addWidget(actions_);
        top_bar_->setFixedHeight(128);
    } else {
        second_row_->removeWidget(actions_);
        first_row_->addWidget(actions_);
        top_bar_->setFixedHeight(80);
    }
}

void TemperaturesTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_top_actions();
}

int TemperaturesTab::haccp_auto_logout_seconds() const { return auto_logout_seconds_of(*settings_); }

// Fills the session card and shows only the buttons the session allows. The name falls back from
// display name to username to "Utilisateur"; the detail line adds the role and the formatted last
// login only when they are not empty.
void TemperaturesTab::update_top_bar() {
    const bool on = session_ != nullptr;
    const QString state = on ? QStringLiteral("on") : QStringLiteral("off");
    if (on) {
        QString name = session_->display_name;
        if (name.isEmpty()) name = session_->username;
        if (name.isEmpty()) name = QCoreApplication::translate("TemperaturesTab", "Utilisateur");
        user_name_->setText(name);
        QString meta = QCoreApplication::translate("TemperaturesTab", "Session active");
        if (!session_->role.isEmpty()) meta += QStringLiteral(" • ") + session_->role;
        if (!session_->last_login.isEmpty())
            meta += QCoreApplication::translate("TemperaturesTab", " • Dernière connexion : ") + _format_last_login(session_->last_login);
        user_meta_->setText(meta);
        status_chip_->setText(QCoreApplication::translate("TemperaturesTab", "Connecté"));
        avatar_img_->setPixmap(_avatar_pixmap(name, session_->icon, 40));
    } else {
        user_name_->setText(QCoreApplication::translate("TemperaturesTab", "Non connecté"));
        user_meta_->setText(QCoreApplication::translate("TemperaturesTab", "Sélectionnez un utilisateur pour enregistrer vos actions."));
        status_chip_->setText(QCoreApplication::translate("TemperaturesTab", "Non connecté"));
        avatar_img_->setPixmap(guest_avatar_pixmap(40));
    }
    const bool admin = is_haccp_admin(session_);
    logout_btn_->setVisible(on);
    logout_btn_->setEnabled(on);
    switch_btn_->setVisible(on);
    manage_btn_->setVisible(on && admin);
    settings_btn_->setVisible(on && admin);
    // The "state" property is set to "on" or "off" and the widgets repolished so the style sheet
    // picks up the new value.
    avatar_bubble_->setProperty("state", state);
    status_chip_->setProperty("state", state);
    repolish(avatar_bubble_);
    repolish(status_chip_);
    // Button visibility changed just above, and place_top_actions reads it to choose one or two
    // rows.
    place_top_actions();
}

// Installs a session and pushes it to the selector, the top bar and the dashboard, in that order.
void TemperaturesTab::set_session(HaccpSessionPtr session) {
    // The generation only moves when the pointer changes; setting the same session again keeps
    // module creation in progress valid.
    if (session != session_) ++session_generation_;
    session_ = std::move(session);
    if (session_) {
        try {
            // Empty fields of the session object itself are filled from the matching account, so
            // every holder of that pointer sees them.
            for (const HaccpUser& user : auth_->list_users()) {
                if (user.id != session_->user_id) continue;
                if (session_->display_name.isEmpty()) session_->display_name = user.display_name;
                if (session_->username.isEmpty()) session_->username = user.username;
                if (session_->last_login.isEmpty()) session_->last_login = user.last_login;
                if (session_->icon.isEmpty()) session_->icon = user.icon;
                break;
            }
        } catch (...) {
            // The session stays as the sign-in gave it.
        }
    }
    selector_->set_session(session_);
    update_top_bar();
    try {
        dashboard_->set_session(session_);
    } catch (...) {
        try {
            // A dashboard that rejects the session is reset to no session; a failure there too is
            // ignored so the tab stays usable.
            dashboard_->set_session(nullptr);
        } catch (...) {
        }
    }
}

// clear_session true signs out; false keeps the current session so the selector can show who is
// signed in while another user is chosen.
void TemperaturesTab::show_auth(bool clear_session) {
    log::debug(QStringLiteral("[HACCP] Auth flow (embedded) start — clear_session=%1")
                   .arg(clear_session ? QStringLiteral("True") : QStringLiteral("False")));
    try {
        if (clear_session) set_session(nullptr);
        else selector_->set_session(session_);
        selector_->reload_users();
        stack_->setCurrentWidget(selector_);
    } catch (...) {
        // Any failure in the sign-in screen ends signed out on the selector, after an error
        // message.
        log::exception(QStringLiteral("[HACCP] Erreur bootstrap auth"));
        ui::show_critical(this, QStringLiteral("HACCP"), auth_error_text());
        set_session(nullptr);
        stack_->setCurrentWidget(selector_);
    }
}

void TemperaturesTab::on_logged_in(HaccpSessionPtr session) {
    set_session(std::move(session));
    stack_->setCurrentWidget(dashboard_);
}

// The current session stays active until another sign-in replaces it.
void TemperaturesTab::change_user() { show_auth(false); }

// The reason only goes to the log, so it stays in French.
void TemperaturesTab::manual_logout() { haccp_logout(QStringLiteral("Déconnexion."), true); }

// The log line carries " (manual)" only when `silent` is false.
void TemperaturesTab::haccp_logout(const QString& reason, bool silent) {
    if (!reason.isEmpty())
        log::info(QStringLiteral("[HACCP] logout%1: %2").arg(silent ? QString() : QStringLiteral(" (manual)"), reason));
    // Raised before anything else, so a module still being built for this session is discarded
    // when it returns.
    ++session_generation_;
    // Nothing of the administration stays on a signed-out screen.
    close_admin_windows();
    drop_module_page();
    selector_->clear_session();
    show_auth(true);
}

// Closes the administration windows and any dialog left open by the module page.
void TemperaturesTab::close_admin_windows() {
    auto admin_open = [this] {
        for (QWidget* dialog : findChildren<BuiltInUsersAdminDialog*>())
            if (dialog->isVisible()) return true;
        if (module_page_)
            for (QWidget* dialog : module_page_->findChildren<QDialog*>())
                if (dialog->isVisible()) return true;
        return false;
    };
    auto close_one = [](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->done(QDialog::Rejected);
        else w->close();
        w->hide();
    };
    // Modal windows stack up: close them from the top down to the administration.
    for (int guard = 0; guard < 64 && admin_open(); ++guard) {
        QWidget* top = QApplication::activeModalWidget();
        if (!top) break;
        close_one(top);
    }
    // Administration dialogs that were open but not modal are closed here.
    for (QWidget* dialog : findChildren<BuiltInUsersAdminDialog*>())
        if (dialog->isVisible()) close_one(dialog);
}

// Removes the current module page; the pointer is cleared first, so a call made while this runs
// finds no page.
void TemperaturesTab::drop_module_page() {
    if (!module_page_) return;
    QWidget* page = module_page_;
    module_page_.clear();
    module_layout_->removeWidget(page);
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();  // a handler of the page may be running (its "Retour", a relay)
}

void TemperaturesTab::_open_module(const QString& code) {
    const QString title = QStringLiteral("HACCP");
    if (code == QLatin1String("dashboard")) {
        stack_->setCurrentWidget(dashboard_);
        return;
    }
    // Settings are for administrators only and are refused before any session check.
    if (code == QLatin1String("settings") && !is_haccp_admin(session_)) {
        ui::show_warning(this, title, QCoreApplication::translate("TemperaturesTab", "Accès refusé : paramètres réservés aux administrateurs."));
        return;
    }
    if (!session_) {
        ui::show_warning(this, title, QCoreApplication::translate("TemperaturesTab", "Veuillez vous connecter pour accéder à ce module."));
        show_auth(true);
        return;
    }
    // The tile's own permission, whatever way the opening came: a stale tile
    // or a direct call opens nothing the session may not open.
    const auto meta = catalogue_entry(code);
    if (!meta || !tile_allowed(*meta, session_)) {
        ui::show_warning(this, title,
                         code == QLatin1String("users")
                             ? QCoreApplication::translate("UserSelectorWidget", "Accès refusé : droits administrateur requis.")
                             : QCoreApplication::translate("HaccpDashboard", "Accès refusé : ce module n'est pas autorisé pour cet utilisateur."));
        return;
    }

    // The generation and a guarded self pointer are captured before the page is built; the
    // callbacks given to the page do nothing once the tab is gone.
    const quint64 generation = session_generation_;
    QPointer<TemperaturesTab> self(this);
    auto on_back = [self] {
        if (self) self->_open_module(QStringLiteral("dashboard"));
    };
    auto relay = [self](const QVariantMap& changes) {
        if (self) self->on_settings_changed(changes);
    };
    QWidget* page = nullptr;
    try {
        page = dashboard_->create_module_widget(code, module_host_, session_, settings_, on_back, relay, auth_);
    } catch (...) {
        const QString e = exception_message(std::current_exception());
        log::exception(QStringLiteral("[HACCP] create_module_widget failed"));
        // The tab may have been destroyed while the page was built; then nothing is shown.
        if (!self) return;
        ui::show_critical(this, title, QCoreApplication::translate("TemperaturesTab", "Erreur lors de l'ouverture du module '%1' :\n%2").arg(code, e));
        stack_->setCurrentWidget(dashboard_);
        return;
    }
    if (!self) return;
    // A null page with no exception just returns to the dashboard, with no message.
    if (!page) {
        stack_->setCurrentWidget(dashboard_);
        return;
    }
    // Example: a logout during creation raised the generation from 4 to 5, so this page built for
    // generation 4 is deleted without being shown.
    if (generation != session_generation_ || !session_) {
        // Signed out (or another user signed in) while the page was built.
        page->hide();
        page->deleteLater();
        return;
    }
    drop_module_page();
    module_layout_->addWidget(page);
    page->show();
    module_page_ = page;
    stack_->setCurrentWidget(module_host_);
}

// Applies a module's changes to the shared settings and saves them along with every key that
// differs from the last saved snapshot. Example: snapshot {a: 1, b: 2}, a module set b to 3 in
// place and relays {c: 4}; {c: 4, b: 3} is saved and a is not written.
void TemperaturesTab::on_settings_changed(const QVariantMap& changes) {
    HaccpSettings to_save = HaccpSettings::object();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const HaccpSettings value = variant_to_json(it.value());
        (*settings_)[it.key().toStdString()] = value;
        to_save[it.key().toStdString()] = value;
    }
    // Keys a module changed in place are saved too; keys nobody touched are
    // not written back, so a newer value from another computer stays.
    for (auto it = settings_->begin(); it != settings_->end(); ++it) {
        const auto known = saved_settings_.find(it.key());
        if (known == saved_settings_.end() || *known != it.value()) to_save[it.key()] = it.value();
    }
    try {
        store_.save(to_save);
        // The snapshot moves only for keys actually saved; after a failure it stays, so the next
        // change tries those keys again.
        for (auto it = to_save.begin(); it != to_save.end(); ++it) saved_settings_[it.key()] = it.value();
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] settings save failed"));
        ui::show_warning(this, QStringLiteral("HACCP"), QCoreApplication::translate("TemperaturesTab", "Les paramètres HACCP n'ont pas pu être enregistrés."));
    }
    try {
        // A failing dashboard refresh is ignored; the settings are already applied.
        dashboard_->refresh();
    } catch (...) {
    }
}

// Opens user administration for an administrator; without a session it goes to sign-in, and a
// non-administrator gets a warning.
void TemperaturesTab::manage_users() {
    if (!session_) {
        show_auth(true);
        return;
    }
    if (!is_haccp_admin(session_)) {
        ui::show_warning(this, QStringLiteral("HACCP"),
                         QCoreApplication::translate("UserSelectorWidget", "Accès refusé : droits administrateur requis."));
        return;
    }
    selector_->set_session(session_);
    selector_->_open_admin();  // reports its own failures
    try {
        selector_->reload_users();
    } catch (...) {
    }
    // The selector is shown afterwards with a fresh user list, so accounts changed in
    // administration appear at once.
    stack_->setCurrentWidget(selector_);
}

}  // namespace cuivrane
