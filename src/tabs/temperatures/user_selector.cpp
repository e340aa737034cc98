/*
 * Builds the HACCP sign-in wall and runs its sign-in flow. build_page lays out a title, a subtitle
 * and a card with a scroll area around a UsersTilesGridView. build_tiles turns the ordered account
 * list into UserTileCards, which the view wraps in fixed-size slots and places in a grid whose
 * column count follows the scroll viewport's width. A tile click goes through queue_tile, which
 * defers the sign-in to the event loop and blocks a second flow until the first ends.
 * sign_in_from_tile then signs the account in directly, through the PIN keypad, or through the
 * old-password migration. The embedded widget hands the session out through logged_in; the dialog
 * keeps it and accepts, and ensure_authenticated runs that dialog modally.
 */
#include "tabs/temperatures/user_selector.h"
#include "ui/page_parts.h"

#include "tabs/temperatures/admin_guard.h"
#include "tabs/temperatures/builtin_users_dialog.h"
#include "tabs/temperatures/pin_keypad_dialog.h"
#include "tabs/temperatures/user_selector_avatar.h"
#include "tabs/temperatures/user_selector_guard.h"
#include "ui/dialogs.h"
#include "ui/plain_tooltip.h"
#include "ui/theme_look.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane::haccp {

namespace {

using ui::plain_label;
using ui::repolish;

// Uses the same "UserSelectorWidget" context as the direct translate calls in this file, so all of
// this file's texts share one translation context.
QString tr_(const char* text) { return QCoreApplication::translate("UserSelectorWidget", text); }

// The widget takes ownership of the effect, and a widget holds only one effect, so a second call
// replaces the first shadow; dy moves the shadow downward and alpha sets the black's opacity.
void add_shadow(QWidget* w, int blur, int dy, int alpha) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(QColor(0, 0, 0, alpha));
    w->setGraphicsEffect(shadow);
}

// Title, subtitle and the card that holds the scrolling tile view.
UsersTilesGridView* build_page(QWidget* self) {
    auto* root = new QVBoxLayout(self);
    root->setContentsMargins(22, 22, 22, 22);
    root->setSpacing(12);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(plain_label(self, QCoreApplication::translate("UserSelectorWidget", "👤 Sélectionnez un utilisateur"), "HaccpAuthTitle"));
    header->addWidget(
        plain_label(self, QCoreApplication::translate("UserSelectorWidget", "Vos actions seront enregistrées dans les rapports HACCP."), "HaccpAuthSubtitle"));
    root->addLayout(header);
    auto* card = new QFrame(self);
    card->setObjectName(QStringLiteral("HaccpAuthCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(16, 16, 16, 16);
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("HaccpAuthScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // widgetResizable stretches the view to the viewport's width; follow_viewport then ties the
    // column count to that visible width rather than to the tile area's own width.
    auto* view = new UsersTilesGridView(scroll);
    scroll->setWidget(view);
    view->follow_viewport(scroll->viewport());
    card_layout->addWidget(scroll);
    // Stretch 1 gives the card all the height left below the header.
    root->addWidget(card, 1);
    return view;
}

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* kDialogStyle = R"(
QDialog#HaccpAuthDialog {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${bg}, stop:1 ${surface_alt});
}
#HaccpAuthCard { background: ${surface}; border-radius: 22px; }
#HaccpUsersTilesView, #HaccpUsersWrap, #HaccpAuthScroll > QWidget > QWidget { background: transparent; }
#HaccpAuthHint { font-size: 12px; font-weight: 700; color: ${muted}; }
#HaccpUserSlot {
    border-radius: 28px; border: 1px solid ${line};
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 ${surface_alt}, stop:1 ${surface});
}
#HaccpUserSlot:hover { border: 1px solid rgba(99, 102, 241, 0.65); }
#HaccpUserTile { background: ${surface}; border-radius: 22px; border: 1px solid ${card_border}; }
#HaccpUserTile:hover { border: 1px solid rgba(99, 102, 241, 0.75); }
#HaccpUserTile #HaccpUserName { font-size: 15px; font-weight: 900; color: ${text}; }
#HaccpUserLast { font-size: 11px; color: ${muted}; }
#HaccpUserBadgeFree { background: rgba(16, 185, 129, 0.16); border-radius: 12px; padding: 2px 12px; }
#HaccpUserBadgeLocked { background: rgba(245, 158, 11, 0.18); border-radius: 12px; padding: 2px 12px; }
)";

}  // namespace

// Every column takes SLOT_W plus one gap except the last, so one GRID_SPACING is added to the
// width before dividing by SLOT_W + GRID_SPACING. At width 730: (730+26)/378 = 2, since 2*352+26 =
// 730 fits exactly; at 729 the result is 1. A width of zero or less counts as 1, and at least one
// column is always returned.
int tile_capacity(int width) { return std::max(1, (std::max(1, width) + GRID_SPACING) / (SLOT_W + GRID_SPACING)); }

qint64 _sess_user_id(const HaccpSessionPtr& session) { return session ? session->user_id : 0; }

bool _sess_has_permission(const HaccpSessionPtr& session, const QString& code) {
    return session && session->has_permission(code);
}

// ---- tiles -----------------------------------------------------------------

UserTileCard::UserTileCard(const HaccpUser& user, QWidget* parent) : QFrame(parent), user_id_(user.id) {
    setObjectName(QStringLiteral("HaccpUserTile"));
    setFixedSize(TILE_W, TILE_H);
    setCursor(Qt::PointingHandCursor);
    add_shadow(this, 28, 10, 45);
    // The display name is computed once and feeds the avatar, the name label and nothing else.
    const QString name = _display_name(user);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(7);
    col->addStretch(1);
    auto* avatar = new QLabel(this);
    avatar->setObjectName(QStringLiteral("HaccpUserAvatar"));
    avatar->setFixedSize(62, 62);
    avatar->setPixmap(_avatar_pixmap(name, user.icon, 62));
    col->addWidget(avatar, 0, Qt::AlignHCenter);
    col->addSpacing(2);
    QLabel* name_label = plain_label(this, name, "HaccpUserName");
    name_label->setWordWrap(false);
    name_label->setAlignment(Qt::AlignCenter);
    col->addWidget(name_label);
    const QString last_text = QCoreApplication::translate("UserSelectorWidget", "Dernière connexion • ") + _format_last_login(user.last_login);
    QLabel* last = plain_label(this, last_text, "HaccpUserLast");
    last->setAlignment(Qt::AlignCenter);
    // Small type even without the dialog's rules (a sheet of its own: the
    // application's sheet wins over a font), so a long date fits the tile;
    // what still does not fit ends in "…", whole in the tooltip.
    last->setStyleSheet(QStringLiteral("font-size: 11px;"));
    // Polishing now applies the 11px sheet, so the fontMetrics below measure the font the label
    // will really draw with, not the default one.
    last->ensurePolished();
    // The usable text width is the tile less the column's 18px side margins: 320 - 36 = 284px.
    const int room = TILE_W - 2 * 18;
    const QString shown = last->fontMetrics().elidedText(last_text, Qt::ElideRight, room);
    if (shown != last_text) {
        last->setText(shown);
        last->setToolTip(ui::plain_tooltip(last_text));
    }
    col->addWidget(last);
    col->addStretch(1);
    // The same _has_code test decides in sign_in_from_tile whether the keypad opens.
    const bool locked = _has_code(user);
    QLabel* badge = plain_label(this, locked ? QStringLiteral("🔒") : QStringLiteral("🔓"),
                                locked ? "HaccpUserBadgeLocked" : "HaccpUserBadgeFree");
    badge->setToolTip(locked ? QCoreApplication::translate("UserSelectorWidget", "Compte protégé (code)") : QCoreApplication::translate("UserSelectorWidget", "Compte libre (sans code)"));
    badge->setAlignment(Qt::AlignCenter);
    col->addWidget(badge, 0, Qt::AlignHCenter);
}

void UserTileCard::mousePressEvent(QMouseEvent* event) {
    // Only a left click on a tile with a positive id emits clicked; any other press goes to
    // QFrame's normal handling.
    if (event->button() == Qt::LeftButton && user_id_ > 0) {
        event->accept();
        emit clicked(user_id_);
        return;
    }
    QFrame::mousePressEvent(event);
}

UserTileSlot::UserTileSlot(UserTileCard* tile, QWidget* parent) : QFrame(parent), tile_(tile) {
    setObjectName(QStringLiteral("HaccpUserSlot"));
    setFixedSize(SLOT_W, SLOT_H);
    add_shadow(this, 18, 6, 28);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PAD, PAD, PAD, PAD);
    // Reparenting makes the slot own its tile, so deleting a slot in clear_area deletes its tile
    // too. The slot's PAD margins plus TILE_W/TILE_H equal SLOT_W/SLOT_H exactly.
    tile->setParent(this);
    layout->addWidget(tile, 0, Qt::AlignCenter);
}

UsersWrap::UsersWrap(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("HaccpUsersWrap")); }

void UsersWrap::set_figures(int columns, int rows) {
    columns_ = std::max(1, columns);
    rows_ = std::max(1, rows);
    update();
}

void UsersWrap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Emitted after the base handler, so rebuild_if_needed reads the new width.
    emit resized();
}

void UsersWrap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    // A plain QWidget subclass with its own paintEvent must draw PE_Widget itself, or its
    // style-sheet background is not painted.
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    // A single cell has no lines between slots.
    if (columns_ <= 1 && rows_ <= 1) return;

    // For 3 columns: 3*352 + 2*26 = 1108px; the lines below are clipped to this content and to the
    // widget's inner margins.
    const int content_w = columns_ * SLOT_W + (columns_ - 1) * GRID_SPACING;
    const int content_h = rows_ * SLOT_H + (rows_ - 1) * GRID_SPACING;
    const int x0 = WRAP_LEFT;
    const int x1 = std::min(width() - WRAP_RIGHT, WRAP_LEFT + content_w);
    const int y0 = WRAP_TOP;
    const int y1 = std::min(height() - WRAP_BOTTOM, WRAP_TOP + content_h);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int c = 1; c < columns_; ++c) {
        // The line sits in the middle of the gap after column c. For c = 1: 18 + 352 + 0 + 13 =
        // 383, which is 13px into the 26px gap that follows the first slot (18..370). The strict
        // bounds drop lines that would fall on or past the edges.
        const int x = WRAP_LEFT + c * SLOT_W + (c - 1) * GRID_SPACING + GRID_SPACING / 2;
        if (x0 < x && x < x1) {
            p.setPen(QPen(QColor(0, 0, 0, 28), 1));
            p.drawLine(x, y0, x, y1);
        }
    }
    for (int r = 1; r < rows_; ++r) {
        // Same placement for rows, drawn lighter (alpha 16 against 28).
        const int y = WRAP_TOP + r * SLOT_H + (r - 1) * GRID_SPACING + GRID_SPACING / 2;
        if (y0 < y && y < y1) {
            p.setPen(QPen(QColor(0, 0, 0, 16), 1));
            p.drawLine(x0, y, x1, y);
        }
    }
}

UsersTilesGridView::UsersTilesGridView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HaccpUsersTilesView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    QLabel* hint = plain_label(this, QCoreApplication::translate("UserSelectorWidget", "Cliquez sur un profil pour continuer."), "HaccpAuthHint");
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    col->addWidget(hint);
    wrap_ = new UsersWrap(this);
    grid_ = new QGridLayout(wrap_);
    // These margins are the WRAP_ constants that paintEvent uses, so the painted lines line up
    // with the grid cells.
    grid_->setContentsMargins(WRAP_LEFT, WRAP_TOP, WRAP_RIGHT, WRAP_BOTTOM);
    grid_->setSpacing(GRID_SPACING);
    // Top-left alignment keeps the slots packed from the corner that paintEvent's offsets assume.
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    col->addWidget(wrap_);
    col->addStretch(1);
    connect(wrap_, &UsersWrap::resized, this, &UsersTilesGridView::rebuild_if_needed);
}

void UsersTilesGridView::follow_viewport(QWidget* viewport) {
    viewport_ = viewport;
    // viewport_ is a QPointer, so once the viewport is gone area_width falls back to the tile
    // area's width.
    viewport->installEventFilter(this);
}

bool UsersTilesGridView::eventFilter(QObject* watched, QEvent* event) {
    // The base filter is still returned, so the resize is not swallowed and still reaches the
    // viewport.
    if (watched == viewport_ && event->type() == QEvent::Resize) rebuild_if_needed();
    return QWidget::eventFilter(watched, event);
}

int UsersTilesGridView::area_width() const { return viewport_ ? viewport_->width() : wrap_->width(); }

void UsersTilesGridView::rebuild_if_needed() {
    // The grid is laid out again only when the column count changes, not on every resize.
    if (tile_capacity(area_width()) != capacity_) rebuild();
}

void UsersTilesGridView::clear_area() {
    // Empties the grid completely. The slot widgets and the empty label are hidden and queued for
    // deletion, and the QPointer lists are then cleared.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();  // a handler of this widget may still be running
        }
        delete item;
    }
    slots_.clear();
    empty_.clear();
}

void UsersTilesGridView::set_tiles(const QVector<UserTileCard*>& tiles) {
    clear_area();
    // Slots are parented to the tile area, so they outlive rebuild, which removes only layout
    // items.
    for (UserTileCard* tile : tiles) slots_.append(new UserTileSlot(tile, wrap_));
    rebuild();
}

void UsersTilesGridView::set_empty_text(const QString& text) {
    clear_area();
    if (!text.isEmpty()) {
        QLabel* label = plain_label(wrap_, text, "HaccpAuthEmpty");
        label->setWordWrap(true);
        empty_ = label;
    }
    rebuild();
}

QVector<UserTileCard*> UsersTilesGridView::tiles() const {
    QVector<UserTileCard*> out;
    // Slots already deleted show as null QPointers and are skipped.
    for (const auto& slot : slots_)
        if (slot) out.append(slot->tile());
    return out;
}

void UsersTilesGridView::rebuild() {
    // The capacity is stored before layout, so rebuild_if_needed compares later widths against the
    // count in use.
    capacity_ = tile_capacity(area_width());
    while (QLayoutItem* item = grid_->takeAt(0)) delete item;  // widgets stay, only their places go
    int n = 0;
    for (const auto& slot : slots_) {
        if (!slot) continue;
        // Row-major placement: with capacity 3, the fifth slot (n = 4) goes to row 1, column 1.
        grid_->addWidget(slot, n / capacity_, n % capacity_);
        // Slots created after the area was shown stay hidden until shown explicitly.
        slot->show();
        ++n;
    }
    // The empty text is placed only when no live slot remains.
    if (n == 0 && empty_) {
        grid_->addWidget(empty_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
        empty_->show();
    }
    // This is the ceiling of n / capacity: 5 slots at capacity 3 give 2 rows and 3 columns. With
    // no slot the figures are 1x1, which paints no lines.
    const int rows = n == 0 ? 1 : (n + capacity_ - 1) / capacity_;
    const int cols = n == 0 ? 1 : std::min(capacity_, n);
    wrap_->set_figures(cols, rows);
}

// ---- the shared tile sign-in -------------------------------------------------

UserSelectorBase::UserSelectorBase(QWidget* self, HaccpAuthManager* auth)
    : self_(self), auth_(auth ? auth : new HaccpAuthManager(self)) {
    // The type is registered under both spellings, so queued connections whose signatures name the
    // session type either way can carry it.
    qRegisterMetaType<HaccpSessionPtr>("cuivrane::HaccpSessionPtr");
    qRegisterMetaType<HaccpSessionPtr>("HaccpSessionPtr");
}

void UserSelectorBase::build_tiles(UsersTilesGridView* view, const QString& empty_text) {
    QVector<HaccpUser> users = _ordered_users(auth_->list_users());
    // The cache is replaced before any tile exists, so sign_in_from_tile looks the clicked id up
    // in the same list the tiles came from.
    users_ = users;
    if (users_.isEmpty()) {
        view->set_empty_text(empty_text);
        return;
    }
    QVector<UserTileCard*> tiles;
    for (const HaccpUser& user : users_) {
        auto* tile = new UserTileCard(user);
        // The tile has no parent yet (set_tiles gives it one), and the connection lives on self_,
        // so it ends with the selector. The handler only queues the sign-in.
        QObject::connect(tile, &UserTileCard::clicked, self_, [this](qint64 id) { queue_tile(id); });
        tiles.append(tile);
    }
    view->set_tiles(tiles);
}

void UserSelectorBase::queue_tile(qint64 user_id) {
    // One flow at a time: a second click (or one queued behind a modal
    // keypad) is dropped, so a click hands over at most one session.
    if (flow_busy_) return;
    flow_busy_ = true;
    QPointer<QWidget> guard(self_);
    // The zero-delay timer runs the sign-in from the event loop after the tile's press handler has
    // returned. The guard makes sure self_ survived the modal flow before its flag is cleared.
    QTimer::singleShot(0, self_, [this, guard, user_id] {
        run_tile(user_id);
        if (guard) flow_busy_ = false;
    });
}

HaccpSessionPtr UserSelectorBase::sign_in_from_tile(qint64 user_id) {
    try {
        const auto user = _get_user(users_, user_id);
        // An id missing from the cache goes on with a default-built record.
        const HaccpUser record = user.value_or(HaccpUser{});
        const QString name = _display_name(record);
        if (!_has_code(record)) {
            // An account without a code authenticates with empty strings for both credential
            // arguments.
            const auto session = auth_->authenticate(user_id, QString(), QString());
            if (!session) {
                ui::show_warning(self_, QCoreApplication::translate("UserSelectorWidget", "Accès refusé"), QCoreApplication::translate("UserSelectorWidget", "Impossible de connecter cet utilisateur."));
                return nullptr;
            }
            // The result is copied into a new shared session.
            return std::make_shared<HaccpSession>(*session);
        }
        HaccpUser probe = record;
        // The probe carries the requested id, since the record may be a default one.
        probe.id = user_id;
        if (_user_needs_pin_migration(*auth_, probe)) {
            return _try_legacy_migration_flow(self_, *auth_, user_id, name);
        }
        PasswordDialog keypad(self_, name);
        // The keypad reopens after each wrong code. The loop ends only on cancel, on a correct
        // code, or on a migration that yields a session; the error set below shows at the next
        // exec.
        for (;;) {
            if (keypad.exec() != QDialog::Accepted) return nullptr;
            const auto session = auth_->authenticate(user_id, QString(), keypad.password());
            if (session) return std::make_shared<HaccpSession>(*session);
            const bool migrate = ui::ask_yes_no(
                self_, QCoreApplication::translate("UserSelectorWidget", "Code incorrect"),
                tr_("Le code est incorrect.\n\nSi ce compte utilise un ancien mot de passe (avec lettres), "
                    "voulez-vous le migrer vers un code numérique ?"));
            if (migrate) {
                HaccpSessionPtr migrated = _try_legacy_migration_flow(self_, *auth_, user_id, name);
                if (migrated) return migrated;
            }
            keypad.set_error(QCoreApplication::translate("UserSelectorWidget", "Code incorrect."));
        }
    } catch (...) {
        // Any exception thrown during the flow is reported here and treated as nobody signed in.
        report_store_failure(self_, QStringLiteral("tile sign-in failed (user %1)").arg(user_id), auth_error_text());
        return nullptr;
    }
}

// ---- embedded widget ---------------------------------------------------------

UserSelectorWidget::UserSelectorWidget(QWidget* parent, HaccpAuthManager* auth)
    : QWidget(parent), UserSelectorBase(this, auth) {
    setObjectName(QStringLiteral("HaccpAuthEmbedded"));
    setStyleSheet(QStringLiteral("#HaccpAuthEmbedded { background: transparent; }"));
    // The view must exist before reload_users fills it.
    view_ = build_page(this);
    try {
        reload_users();
    } catch (...) {
        // The page reloads (and reports) as soon as it shows the wall.
        log::exception(QStringLiteral("[HACCP] user tiles: first load failed"));
    }
}

void UserSelectorWidget::reload_users() { build_tiles(view_, QCoreApplication::translate("UserSelectorWidget", "Aucun utilisateur.")); }

void UserSelectorWidget::_on_tile(qint64 user_id) {
    // Clicking the remembered session's own tile hands that session back without asking for its
    // code.
    if (session_ && session_->user_id == user_id) {
        emit logged_in(session_);  // back to one's own session during a change of user
        return;
    }
    HaccpSessionPtr session = sign_in_from_tile(user_id);
    if (!session) return;
    session_ = session;
    emit logged_in(session);
}

void UserSelectorWidget::_open_admin() {
    if (!_sess_has_permission(session_, QString::fromLatin1(ADMIN_PERMISSION))) {
        ui::show_warning(this, QStringLiteral("HACCP"), QCoreApplication::translate("UserSelectorWidget", "Accès refusé : droits administrateur requis."));
        return;
    }
    // If opening the administration fails, the tiles are left as they were; otherwise they are
    // rebuilt afterwards so account changes show on the wall.
    if (!guarded(this, QStringLiteral("open users administration failed"),
                 QCoreApplication::translate("UserSelectorWidget", "Impossible d'ouvrir la gestion des utilisateurs."),
                 [this] { _open_users_admin(this, session_, auth_); }))
        return;
    guarded(this, QStringLiteral("reload user tiles failed"), auth_error_text(), [this] { reload_users(); });
}

// ---- modal dialog --------------------------------------------------------------

UserSelectorDialog::UserSelectorDialog(QWidget* parent, HaccpAuthManager* auth)
    : QDialog(parent), UserSelectorBase(this, auth) {
    setObjectName(QStringLiteral("HaccpAuthDialog"));
    setWindowTitle(QCoreApplication::translate("UserSelectorWidget", "Connexion HACCP"));
    setModal(true);
    resize(1180, 740);
    // The themed helper fills the ${...} roles in kDialogStyle before applying the sheet.
    ui::set_themed_style_sheet(this, QString::fromLatin1(kDialogStyle));
    view_ = build_page(this);
    // Unlike the widget, the dialog's reload goes through guarded, so a store failure is reported
    // instead of leaving the constructor by an exception.
    reload_users();
}

void UserSelectorDialog::reload_users() {
    guarded(this, QStringLiteral("reload user tiles failed"), auth_error_text(), [this] {
        build_tiles(view_, QCoreApplication::translate("UserSelectorWidget", "Aucun utilisateur. Veuillez créer un utilisateur via l'administration."));
    });
}

void UserSelectorDialog::_login_from_tile(qint64 user_id) {
    HaccpSessionPtr session = sign_in_from_tile(user_id);
    if (!session) return;
    session_ = session;
    // accept ends exec with Accepted, the only result for which get_session returns the session.
    accept();
}

HaccpSessionPtr ensure_authenticated(HaccpAuthManager* auth, QWidget* parent, bool /*force_choose_user*/) {
    log::debug(QStringLiteral("[HACCP] Auth flow start"));
    // Without a parent, the dialog takes the manager's parent when that parent is a widget;
    // otherwise qobject_cast gives null and the dialog has no parent.
    if (!parent && auth) parent = qobject_cast<QWidget*>(auth->parent());
    UserSelectorDialog dialog(parent, auth);
    // Closing or rejecting the dialog yields null.
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return dialog.get_session();
}

}  // namespace cuivrane::haccp
