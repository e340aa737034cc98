#pragma once
// How HACCP accounts are drawn everywhere: displayed name, initials and
// pastel colour, the avatar picture, the last sign-in text, and the row card
// of the users lists.
#include "tabs/temperatures/auth.h"

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QVector>
#include <optional>

namespace cuivrane::haccp {

// The user name, else the display name, else "Utilisateur".
QString _display_name(const HaccpUser& user);
// The account has a code (a stored form or the has_password flag).
bool _has_code(const HaccpUser& user);
// The same for an id looked up in `users`; an unknown id has no code.
bool _pw_is_required(const QVector<HaccpUser>& users, qint64 user_id);
// Accounts keep no job role yet: always empty.
QString _user_role_label(const HaccpUser& user);

// "?" for a blank name; one word gives its first two characters, several
// words (underscores count as spaces) the first letters of the first and the
// last. Characters are Unicode code points, never halves of a pair.
QString _initials(const QString& name);
// Hue from the name's UTF-8 bytes (h = h*131 + byte mod 360), saturation 80, value 230.
QColor _random_pastel(const QString& seed);
// The first `n` code points of `text`.
QString first_code_points(const QString& text, int n);

// A size×size avatar on a transparent ground: a "builtin:<colour>:<text>"
// disc, a picture clipped to the disc, or the name's initials on its pastel
// disc. Letters are white where that reads at 4.5:1 on the disc, else black.
QPixmap _avatar_pixmap(const QString& display_name, const QString& icon, int size = 64);
// Where a picture icon value is found; empty when nowhere.
QString resolve_icon_file(const QString& icon);

// The stored UTC time in local time ("date • time"); an unreadable value
// shows as itself (at most 16 characters), an empty one as "—".
QString _format_last_login(const QString& raw);

QVector<HaccpUser> _ordered_users(const QVector<HaccpUser>& users);
std::optional<HaccpUser> _get_user(const QVector<HaccpUser>& users, qint64 user_id);

// One account in a users list: avatar, name, role line, last sign-in, lock pill.
class UserRowCard : public QFrame {
    Q_OBJECT
public:
    explicit UserRowCard(const HaccpUser& user, QWidget* parent = nullptr);
    qint64 user_id() const { return user_.id; }
    const HaccpUser& user() const { return user_; }
    // Sets the `selected` property and re-applies the style at once.
    void set_selected(bool on);

signals:
    void clicked(qint64 user_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    HaccpUser user_;
};

}  // namespace cuivrane::haccp
