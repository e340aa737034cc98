#pragma once
// The HACCP sign-in wall: one tile per active account; a click signs the user
// in (no code, PIN keypad, or the move from an old password to a PIN) and the
// session is handed over through `logged_in`. UserSelectorWidget lives in
// the HACCP page; UserSelectorDialog is the same wall as a modal dialog.
#include "tabs/temperatures/auth.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace cuivrane::haccp {

// Fixed tile geometry.
constexpr int TILE_W = 320;
constexpr int TILE_H = 178;
constexpr int PAD = 16;
constexpr int SLOT_W = TILE_W + 2 * PAD;  // 352
constexpr int SLOT_H = TILE_H + 2 * PAD;  // 210
constexpr int GRID_SPACING = 26;
constexpr int WRAP_LEFT = 18, WRAP_TOP = 18, WRAP_RIGHT = 18, WRAP_BOTTOM = 34;

// Columns that fit in a tile area `width` pixels wide (margins included).
int tile_capacity(int width);

class UserTileCard : public QFrame {
    Q_OBJECT
public:
    explicit UserTileCard(const HaccpUser& user, QWidget* parent = nullptr);
    qint64 user_id() const { return user_id_; }

signals:
    void clicked(qint64 user_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    qint64 user_id_;
};

class UserTileSlot : public QFrame {
    Q_OBJECT
public:
    explicit UserTileSlot(UserTileCard* tile, QWidget* parent = nullptr);
    UserTileCard* tile() const { return tile_; }

private:
    UserTileCard* tile_;
};

// The tile area: paints the grid lines between the slots.
class UsersWrap : public QWidget {
    Q_OBJECT
public:
    explicit UsersWrap(QWidget* parent = nullptr);
    void set_figures(int columns, int rows);
    int columns_used() const { return columns_; }
    int rows_used() const { return rows_; }

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int columns_ = 1;
    int rows_ = 1;
};

// Hint line over the tile area.
class UsersTilesGridView : public QWidget {
    Q_OBJECT
public:
    explicit UsersTilesGridView(QWidget* parent = nullptr);
    // Replaces every slot (old ones are deleted later, never under a running handler).
    void set_tiles(const QVector<UserTileCard*>& tiles);
    // Shows `text` in place of the tiles (an empty text removes it).
    void set_empty_text(const QString& text);
    void rebuild();
    // Inside a scroll area the columns follow its visible width: the tile
    // area itself never gets narrower than the columns it already holds.
    void follow_viewport(QWidget* viewport);
    UsersWrap* wrap() const { return wrap_; }
    QVector<UserTileCard*> tiles() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clear_area();
    int area_width() const;
    void rebuild_if_needed();
    UsersWrap* wrap_;
    QPointer<QWidget> viewport_;
    QGridLayout* grid_;
    QVector<QPointer<UserTileSlot>> slots_;
    QPointer<QLabel> empty_;
    int capacity_ = -1;
};

// Shared by the widget and the dialog: the cached accounts, the tile view and
// the tile sign-in flow. The flow runs queued from here with the account id,
// never inside a tile's own click handling, so rebuilding the tiles while a
// keypad is open frees nothing that is still running.
class UserSelectorBase {
protected:
    UserSelectorBase(QWidget* self, HaccpAuthManager* auth);
    virtual ~UserSelectorBase() = default;
    void build_tiles(UsersTilesGridView* view, const QString& empty_text);  // throws on store failure
    void queue_tile(qint64 user_id);
    // The sign-in for one tile; null when nobody signed in. Store failures
    // are reported here.
    HaccpSessionPtr sign_in_from_tile(qint64 user_id);
    virtual void run_tile(qint64 user_id) = 0;

    QWidget* self_;
    HaccpAuthManager* auth_;
    QVector<HaccpUser> users_;
    bool flow_busy_ = false;
};

class UserSelectorWidget : public QWidget, protected UserSelectorBase {
    Q_OBJECT
public:
    explicit UserSelectorWidget(QWidget* parent = nullptr, HaccpAuthManager* auth = nullptr);

    HaccpAuthManager* auth() const { return auth_; }
    HaccpSessionPtr session() const { return session_; }
    const QVector<HaccpUser>& cached_users() const { return users_; }
    UsersTilesGridView* tiles_view() const { return view_; }

public slots:
    void set_session(cuivrane::HaccpSessionPtr session) { session_ = std::move(session); }
    void clear_session() { session_.reset(); }
    void on_logout() { clear_session(); }
    // Rebuilds the tiles from the active accounts; a store failure is thrown.
    void reload_users();
    // Opens the users administration for the remembered session, if it may.
    void _open_admin();
    void force_hide_manage_button() {}
    // The tile sign-in, run queued after a tile click.
    void _on_tile(qint64 user_id);

signals:
    void logged_in(cuivrane::HaccpSessionPtr session);

protected:
    void run_tile(qint64 user_id) override { _on_tile(user_id); }

private:
    HaccpSessionPtr session_;
    UsersTilesGridView* view_;
};

class UserSelectorDialog : public QDialog, protected UserSelectorBase {
    Q_OBJECT
public:
    explicit UserSelectorDialog(QWidget* parent = nullptr, HaccpAuthManager* auth = nullptr);
    HaccpSessionPtr get_session() const { return result() == QDialog::Accepted ? session_ : nullptr; }
    UsersTilesGridView* tiles_view() const { return view_; }

public slots:
    void reload_users();
    void _login_from_tile(qint64 user_id);

protected:
    void run_tile(qint64 user_id) override { _login_from_tile(user_id); }

private:
    HaccpSessionPtr session_;
    UsersTilesGridView* view_;
};

// The session's user id, 0 without a session.
qint64 _sess_user_id(const HaccpSessionPtr& session);
// The session's has_permission; false without a session.
bool _sess_has_permission(const HaccpSessionPtr& session, const QString& code);

// Opens the sign-in dialog modally and returns the chosen session, or null.
// (The account manager lives in the widget-free library, so this is offered here.)
HaccpSessionPtr ensure_authenticated(HaccpAuthManager* auth, QWidget* parent = nullptr,
                                     bool force_choose_user = false);

}  // namespace cuivrane::haccp
