/*
 * Turns a HaccpUser into what the users lists show: a name, initials, a colour seeded by the name,
 * a round avatar pixmap and a readable last sign-in time. _avatar_pixmap is the hub. It reads the
 * icon value as a builtin disc or as a picture file found through resolve_icon_file, and otherwise
 * falls back to the name's initials on its pastel disc. UserRowCard builds one list row from these
 * helpers when it is constructed and keeps a copy of the user. After that it only restyles itself
 * on selection and reports left presses by id.
 */
#include "tabs/temperatures/user_selector_avatar.h"

#include "base/app_paths.h"
#include "base/db_init.h"
#include "tabs/temperatures/modules/users_admin_rules.h"
#include "ui/image_guard.h"
#include "utils/dt_local.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace cuivrane::haccp {

namespace {
}  // namespace

QString _display_name(const HaccpUser& user) {
    // The fallbacks trigger on empty strings only, so a username made of spaces still wins over
    // the display name.
    if (!user.username.isEmpty()) return user.username;
    if (!user.display_name.isEmpty()) return user.display_name;
    return QCoreApplication::translate("HaccpAvatar", "Utilisateur");
}

// Either source is enough; with the flag off, a stored hash of only whitespace counts as no code.
bool _has_code(const HaccpUser& user) { return user.has_password || !user.password_hash.trimmed().isEmpty(); }

bool _pw_is_required(const QVector<HaccpUser>& users, qint64 user_id) {
    // The id is looked up with _get_user, so when ids repeat only the first match decides.
    const auto user = _get_user(users, user_id);
    return user && _has_code(*user);
}

QString _user_role_label(const HaccpUser&) { return QString(); }

QString first_code_points(const QString& text, int n) {
    // Counting in UCS-4 keeps a character outside the Basic Multilingual Plane whole; an n past
    // the end gives the whole text, so "Jo" with n 5 is "Jo".
    const QVector<uint> points = text.toUcs4();
    return QString::fromUcs4(points.constData(), std::min<int>(n, points.size()));
}

QString _initials(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // Example: "marie_claire dupont" splits into marie, claire and dupont and gives "MD"; the
    // single word "Jo" gives "JO".
    QString spaced = trimmed;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QStringList pieces = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return QStringLiteral("?");  // only underscores
    if (pieces.size() == 1) return first_code_points(pieces.first(), 2).toUpper();
    return (first_code_points(pieces.first(), 1) + first_code_points(pieces.last(), 1)).toUpper();
}

QColor _random_pastel(const QString& seed) {
    int h = 0;
    // Each byte folds into a hue kept within 0..359: "A" gives 65, and "AB" gives (65*131+66) mod
    // 360 = 301, so the same name always gets the same colour.
    for (const char byte : seed.toUtf8()) h = (h * 131 + static_cast<unsigned char>(byte)) % 360;
    return QColor::fromHsv(h, 80, 230);
}

QString resolve_icon_file(const QString& icon) {
    // Only an absolute path, or one naming a folder, is taken as a path: a bare
    // file name must come from the icon folders, not from the working directory.
    if (QDir::isAbsolutePath(icon) || icon.contains(QLatin1Char('/'))) {
        // A path that does not name an existing file gives empty, and no icon folder is searched.
        return QFileInfo(icon).isFile() ? icon : QString();
    }
    if (icon == QLatin1String(".") || icon == QLatin1String("..")) return QString();
    // The icon folders are searched in order, then the import folder; the first existing file
    // wins.
    const QStringList folders = icon_folders() << icon_import_folder();
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + icon;
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}

namespace {

// Relative luminance, from 0 (black) to 1 (white), as contrast ratios count it.
double luminance(const QColor& colour) {
    // Each sRGB channel is made linear before weighting; a mid grey of 0.5, for example, becomes
    // about 0.214.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// White letters where they stand at 4.5:1 on the disc; on a lighter disc (every
// pastel one) black, which then always does.
QColor letters_ink(const QColor& disc) {
    // White on a disc of luminance L reaches 1.05/(L+0.05), which is 4.5 or more only for L up to
    // about 0.18: a black disc gives 21 and gets white, a mid grey gives about 3.98 and gets
    // black.
    const double white_ratio = 1.05 / (luminance(disc) + 0.05);
    return white_ratio >= 4.5 ? QColor(Qt::white) : QColor(Qt::black);
}

void draw_letters(QPainter& p, int size, const QString& letters, const QColor& disc) {
    QFont font = p.font();
    font.setBold(true);
    // Letters scale with the avatar, so 40 px gives 12 pt; the smallest sizes still get 1 pt.
    font.setPointSize(std::max(1, static_cast<int>(std::floor(0.3 * size))));
    p.setFont(font);
    p.setPen(letters_ink(disc));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letters);
}

void draw_disc(QPainter& p, int size, const QColor& colour, const QString& letters) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, size, size));
    draw_letters(p, size, letters, colour);
}

}  // namespace

QPixmap _avatar_pixmap(const QString& display_name, const QString& icon, int size) {
    // A zero or negative size still yields a 1×1 pixmap.
    size = std::max(1, size);
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    if (icon.startsWith(QLatin1String("builtin:"))) {
        // Example: "builtin:red:ab" gives the colour red and the letters "AB"; section keeps any
        // later colons inside the text.
        const QStringList parts = icon.split(QLatin1Char(':'));
        if (parts.size() >= 3) {
            const QColor colour(parts.at(1));
            const QString text = icon.section(QLatin1Char(':'), 2);
            // An unreadable colour, or fewer than three parts, falls through to the pastel
            // initials at the end and is never tried as a picture.
            if (colour.isValid()) {
                const QString letters =
                    text.isEmpty() ? _initials(display_name) : first_code_points(text, 2).toUpper();
                draw_disc(p, size, colour, letters);
                return pix;
            }
        }
    } else if (!icon.isEmpty()) {
        const QString path = resolve_icon_file(icon);
        // An icon that resolves nowhere, or an image that fails to load, also ends on the
        // initials.
        const QImage image = path.isEmpty() ? QImage() : ui::read_image_checked(path);
        if (!image.isNull()) {
            // Cover the square, anchored top-left, then clip to the disc.
            const QImage scaled =
                image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QPainterPath disc;
            disc.addEllipse(QRectF(0, 0, size, size));
            p.setClipPath(disc);
            // Only the top-left size×size part of the enlarged image is drawn, so overflow on the
            // right or at the bottom is cut off.
            p.drawImage(QPoint(0, 0), scaled, QRect(0, 0, size, size));
            return pix;
        }
    }
    draw_disc(p, size, _random_pastel(display_name), _initials(display_name));
    return pix;
}

QString _format_last_login(const QString& raw) {
    const QDateTime utc = parse_db_utc(raw);
    if (utc.isValid()) {
        const QString text = format_dt_local(utc_to_local(utc));
        if (!text.isEmpty()) return text;
    }
    // A value that cannot be parsed is shown as stored, trimmed and cut to 16 code points.
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("—");
    return first_code_points(trimmed, 16);
}

// Returns the list unchanged, in the order given.
QVector<HaccpUser> _ordered_users(const QVector<HaccpUser>& users) { return users; }

std::optional<HaccpUser> _get_user(const QVector<HaccpUser>& users, qint64 user_id) {
    // Returns a copy of the first user with that id, or nullopt when none has it.
    for (const HaccpUser& user : users)
        if (user.id == user_id) return user;
    return std::nullopt;
}

namespace {
QLabel* plain_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text, so a user name is never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QLatin1String(name));
    return label;
}
}  // namespace

UserRowCard::UserRowCard(const HaccpUser& user, QWidget* parent) : QFrame(parent), user_(user) {
    setObjectName(QStringLiteral("HaccpAdminUserRow"));
    setCursor(Qt::PointingHandCursor);
    // Set before the first paint so a style keyed on this property applies from the start.
    setProperty("selected", false);
    const QString name = _display_name(user);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto* avatar = new QLabel(this);
    avatar->setObjectName(QStringLiteral("HaccpAdminUserAvatar"));
    avatar->setFixedSize(40, 40);
    // The pixmap is drawn at the label's fixed 40 px, so no scaling is needed.
    avatar->setPixmap(_avatar_pixmap(name, user.icon, 40));
    row->addWidget(avatar);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(plain_label(name, "HaccpAdminUserName", this));
    const QString role = _user_role_label(user);
    // _user_role_label returns an empty string, so this line shows a dash.
    column->addWidget(plain_label(role.isEmpty() ? QStringLiteral("—") : role, "HaccpAdminUserSub", this));
    column->addWidget(plain_label(QCoreApplication::translate("HaccpAvatar", "Dernière connexion • ") + _format_last_login(user.last_login),
                                  "HaccpAdminUserMeta", this));
    row->addLayout(column, 1);

    const bool locked = _has_code(user);
    // An account with a code gets the closed lock and its own object name; any other gets the open
    // one.
    QLabel* pill = plain_label(locked ? QStringLiteral("🔒") : QStringLiteral("🔓"),
                               locked ? "HaccpAdminPillLocked" : "HaccpAdminPillFree", this);
    pill->setAlignment(Qt::AlignCenter);
    pill->setToolTip(locked ? QCoreApplication::translate("HaccpAvatar", "Compte protégé (code)") : QCoreApplication::translate("HaccpAvatar", "Compte libre (sans code)"));
    row->addWidget(pill);
}

void UserRowCard::set_selected(bool on) {
    setProperty("selected", on);
    // Qt style sheets do not re-read a dynamic property by themselves; unpolish then polish
    // applies them again with the new value.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void UserRowCard::mousePressEvent(QMouseEvent* event) {
    // Only a left press on an account whose id is above zero is reported; the base handler still
    // runs for every press.
    if (event->button() == Qt::LeftButton && user_.id > 0) emit clicked(user_.id);
    QFrame::mousePressEvent(event);
}

}  // namespace cuivrane::haccp
