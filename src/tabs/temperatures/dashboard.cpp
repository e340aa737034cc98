/*
 * Builds the HACCP home screen and opens its modules. A fixed catalogue, filtered by the session's
 * permissions, becomes clickable tiles in a grid whose column count follows the width. A tile's
 * click or key emits activated, which reaches open_code through a queued connection. open_code
 * tries the on_open_ callback, then the openModule signal, and finally open_directly, which checks
 * the rights and shows the module in its own window. create_module_widget resolves a code against
 * the modules scanned at construction and tries the built-in factory, the library's exported
 * functions and then its Qt classes, falling back to ModulePlaceholder pages. A ContextKeeper ties
 * the context holder's lifetime to the module widget.
 */
#include "tabs/temperatures/dashboard.h"
#include "ui/page_parts.h"
#include "utils/exception_report.h"

#include "tabs/temperatures/admin_guard.h"
#include "ui/dialogs.h"
#include "ui/theme_look.h"
#include "ui/image_guard.h"
#include "ui/resource_path.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLibrary>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace cuivrane::haccp {

namespace {

using ui::plain_label;
using ui::repolish;


// The holder of what a module was handed lives as long as the module's page.
class ContextKeeper : public QObject {
public:
    // Parented to the module widget, so Qt destroys it, and with it the holder, when that widget
    // is destroyed.
    ContextKeeper(QObject* owner, std::unique_ptr<ModuleContextHolder> holder)
        : QObject(owner), holder_(std::move(holder)) {}

private:
    // The context handed to the module points into this holder, so the holder must outlive the
    // widget's use of it.
    std::unique_ptr<ModuleContextHolder> holder_;
};

// With a null widget no keeper is made, and the holder is destroyed when this function returns.
// The null widget is returned unchanged.
QWidget* adopt(QWidget* widget, std::unique_ptr<ModuleContextHolder> holder) {
    if (widget) new ContextKeeper(widget, std::move(holder));
    return widget;
}

// A type without its namespaces: "const a::b::Context*" → "const Context*",
// so a module may spell the interface's types with or without them.
QByteArray bare_type(const QByteArray& type) {
    // Strips only a leading "const " (six characters) and everything up to the last "::". For
    // example, in "a::b::Context*" the last "::" is at index 4, so mid(6) gives "Context*".
    const bool is_const = type.startsWith("const ");
    const QByteArray rest = is_const ? type.mid(6) : type;
    const int cut = rest.lastIndexOf("::");
    return (is_const ? QByteArrayLiteral("const ") : QByteArray()) + (cut < 0 ? rest : rest.mid(cut + 2));
}

// A constructor of `mo` whose parameters are `types` (namespaces aside); -1 when none.
int find_constructor(const QMetaObject* mo, const QList<QByteArray>& types) {
    // Constructors are compared in meta-object order, and the first one whose parameter list
    // matches wins.
    for (int i = 0; i < mo->constructorCount(); ++i) {
        const QList<QByteArray> params = mo->constructor(i).parameterTypes();
        if (params.size() != types.size()) continue;
        bool same = true;
        for (int k = 0; k < params.size() && same; ++k) same = bare_type(params[k]) == types[k];
        if (same) return i;
    }
    return -1;
}

// Builds one class of a module through the richer constructor it offers.
// Throws when it offers neither or its constructor fails.
QWidget* construct(const QMetaObject* mo, module_api::Context* context) {
    // Tries the single-argument (const Context*) constructor first and falls back to (QWidget*,
    // Session*). argv[0] receives the created object, and the remaining slots point at the
    // argument values.
    QObject* made = nullptr;
    int index = find_constructor(mo, {QByteArrayLiteral("const Context*")});
    if (index >= 0) {
        const module_api::Context* arg = context;
        void* argv[] = {&made, &arg};
        mo->static_metacall(QMetaObject::CreateInstance, index, argv);
    } else {
        index = find_constructor(mo, {QByteArrayLiteral("QWidget*"), QByteArrayLiteral("Session*")});
        // Neither signature is offered, so there is nothing to call.
        if (index < 0)
            throw std::runtime_error(QStringLiteral("%1 : aucun constructeur utilisable")
                                         .arg(QLatin1String(mo->className()))
                                         .toStdString());
        QWidget* parent = context->parent;
        module_api::Session* session = context->session;
        void* argv[] = {&made, &parent, &session};
        mo->static_metacall(QMetaObject::CreateInstance, index, argv);
    }
    // An object that is not a QWidget is deleted before throwing, so no orphan is left behind.
    auto* widget = qobject_cast<QWidget*>(made);
    if (!widget) {
        delete made;
        throw std::runtime_error("le module n'a pas construit de widget");
    }
    return widget;
}

// Keeps the part after the last "::", so "x::ModuleWidget" compares as "ModuleWidget".
QString short_class_name(const QMetaObject* mo) {
    const QString full = QLatin1String(mo->className());
    return full.section(QStringLiteral("::"), -1);
}

}  // namespace

// ---- catalogue -------------------------------------------------------------------

QVector<ModuleMeta> module_catalogue() {
    // Each entry lists the code, title, description, required permission and icon file. Titles are
    // translated on every call, so a refresh picks up the current language. "settings" has an
    // empty permission, so tile_allowed always shows it.
    return {
        {"planning", QCoreApplication::translate("HaccpDashboard", "Planning"), QCoreApplication::translate("HaccpDashboard", "Gestion des plannings HACCP (tâches / retards)."), "HACCP_PLANNING_VIEW", "planning.png"},
        {"analyses", QCoreApplication::translate("HaccpDashboard", "Analyses microbiologiques"), QCoreApplication::translate("HaccpDashboard", "Suivi des analyses et résultats (journal, pièces jointes)."), "HACCP_ANALYSES_VIEW", "analyses.png"},
        {"temperatures", QCoreApplication::translate("HaccpDashboard", "Températures frigos"), QCoreApplication::translate("HaccpDashboard", "Relevés frigos, alertes, historiques & export."), "HACCP_FRIGO_VIEW", "temperatures.png"},
        {"nettoyage", QCoreApplication::translate("HaccpDashboard", "Plan de nettoyage"), QCoreApplication::translate("HaccpDashboard", "Planification + journal nettoyage / désinfection."), "HACCP_NETTOYAGE_VIEW", "nettoyage.png"},
        {"service", QCoreApplication::translate("HaccpDashboard", "Température de service"), QCoreApplication::translate("HaccpDashboard", "Températures de service (chaud/froid) + actions correctives."), "HACCP_SERVICE_VIEW", "service.png"},
        {"reception", QCoreApplication::translate("HaccpDashboard", "Réception marchandises"), QCoreApplication::translate("HaccpDashboard", "Contrôles réception, DLC/DDM, température, non-conformités."), "HACCP_RECEPTION_VIEW", "reception.png"},
        {"tracabilite", QCoreApplication::translate("HaccpDashboard", "Traçabilité produits"), QCoreApplication::translate("HaccpDashboard", "Lots, origines, DLC, retraits/rappels."), "HACCP_TRACABILITE_VIEW", "tracabilite.png"},
        {"huile", QCoreApplication::translate("HaccpDashboard", "Changement huile"), QCoreApplication::translate("HaccpDashboard", "Suivi des changements d'huile (friteuses)."), "HACCP_HUILE_VIEW", "huile.png"},
        {"suivi", QCoreApplication::translate("HaccpDashboard", "Suivi de température"), QCoreApplication::translate("HaccpDashboard", "Suivis ponctuels (cellule, congélation, etc.)."), "HACCP_SUIVI_VIEW", "suivi.png"},
        {"livraison", QCoreApplication::translate("HaccpDashboard", "Livraison de plats"), QCoreApplication::translate("HaccpDashboard", "Contrôle livraisons, température, délais, signature."), "HACCP_LIVRAISON_VIEW", "livraison.png"},
        {"documents", QCoreApplication::translate("HaccpDashboard", "Documents"), QCoreApplication::translate("HaccpDashboard", "Tous vos documents HACCP (procédures, audits, PDF, preuves)."), "HACCP_DOCUMENTS_VIEW", "documents.png"},
        {"users", QCoreApplication::translate("HaccpDashboard", "Utilisateurs & permissions"), QCoreApplication::translate("HaccpDashboard", "Créer/modifier/supprimer des utilisateurs, droits, mots de passe."), "HACCP_ADMIN_USERS", "users.png"},
        {"settings", QCoreApplication::translate("HaccpDashboard", "Paramètres HACCP"), QCoreApplication::translate("HaccpDashboard", "Notifications, auto-déconnexion, options HACCP."), "", "settings.png"},
    };
}

// A linear search of a freshly built catalogue; an unknown code gives nullopt.
std::optional<ModuleMeta> catalogue_entry(const QString& code) {
    for (const ModuleMeta& meta : module_catalogue())
        if (meta.code == code) return meta;
    return std::nullopt;
}

// A tile with no permission is shown even without a session. Otherwise, a null session is refused.
bool tile_allowed(const ModuleMeta& meta, const HaccpSessionPtr& session) {
    if (meta.permission.isEmpty()) return true;
    return session && session->has_permission(meta.permission);
}

// Role names are compared trimmed and lower-cased, so " Admin " counts. Failing that, any one of
// three permission strings grants the right.
bool is_haccp_admin(const HaccpSessionPtr& session) {
    if (!session) return false;
    const QString role = session->role.trimmed().toLower();
    if (role == QLatin1String("admin") || role == QLatin1String("superadmin") || role == QLatin1String("owner") ||
        role == QLatin1String("root"))
        return true;
    return session->has_permission(QString::fromLatin1(ADMIN_PERMISSION)) ||
           session->has_permission(QStringLiteral("*")) || session->has_permission(QStringLiteral("admin"));
}

// The width minus the 36 pixels of outer margins is floored at 320. For example, 1000 gives
// 964/380 = 2 columns, 1500 gives 1464/380 = 3, 1735 gives 1699/380 = 4, and 1736 reaches 1700 and
// gives 6. Very narrow widths clamp to 2.
int dashboard_columns(int width) {
    const int available = std::max(320, width - 36);
    if (available >= 1700) return 6;
    return std::clamp(available / 380, 2, 5);
}

// ---- tile -----------------------------------------------------------------------------

DashboardTile::DashboardTile(const ModuleMeta& meta, QWidget* parent)
    : QFrame(parent), code_(meta.code), description_(meta.description) {
    // The hovered and code properties exist for style-sheet selectors. set_hovered toggles the
    // first one.
    setObjectName(QStringLiteral("DashboardTile"));
    setProperty("hovered", false);
    setProperty("code", meta.code);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(116);
    setMaximumHeight(136);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setColor(QColor(15, 23, 42, 40));
    shadow_->setBlurRadius(18);
    shadow_->setOffset(0, 7);
    setGraphicsEffect(shadow_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* accent = new QFrame(this);
    accent->setObjectName(QStringLiteral("HaccpTileAccent"));
    accent->setFixedWidth(6);
    row->addWidget(accent);

    auto* badge = new QFrame(this);
    badge->setObjectName(QStringLiteral("DashboardIconBadge"));
    badge->setFixedSize(54, 54);
    auto* badge_layout = new QVBoxLayout(badge);
    badge_layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(badge);
    icon->setAlignment(Qt::AlignCenter);
    // An absolute icon path is used as is; otherwise the name is looked up under haccp_icons among
    // the program's resources.
    const QString path = QDir::isAbsolutePath(meta.icon_png) ? meta.icon_png
                                                             : program_resource(QStringLiteral("haccp_icons/") + meta.icon_png);
    // An empty name or an unreadable image falls back to a bullet glyph with another object name,
    // and has_picture_ stays false.
    const QImage image = meta.icon_png.isEmpty() ? QImage() : ui::read_image_checked(path);
    if (!image.isNull()) {
        icon->setObjectName(QStringLiteral("DashboardIconPng"));
        icon->setPixmap(QPixmap::fromImage(image.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        has_picture_ = true;
    } else {
        icon->setObjectName(QStringLiteral("DashboardIcon"));
        icon->setText(QStringLiteral("•"));
    }
    badge_layout->addWidget(icon, 0, Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* title = plain_label(this, meta.title, "DashboardKpiValue");
    QLabel* sub = plain_label(this, meta.description, "DashboardKpiSub");
    sub->setWordWrap(true);
    sub->setMaximumHeight(38);
    // Six columns on a 1700-pixel dashboard leave each tile less room than a
    // long title on one line: the texts wrap instead of widening the page,
    // and the description keeps the whole lines that fit (fit_description).
    title->setWordWrap(true);
    // The Ignored horizontal policy stops the labels' text width from raising the tile's minimum
    // width.
    for (QLabel* text : {title, sub}) text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Set after the shared setup because fit_description inserts its own line breaks, and Qt's
    // wrapping would break them again.
    sub->setWordWrap(false);
    sub->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sub->setToolTip(meta.description);
    sub_ = sub;
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(sub);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    QLabel* chevron = plain_label(this, QStringLiteral("›"), "HaccpTileChevron");
    row->addWidget(chevron, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// The text is refitted on every resize, because the available width decides where lines break.
void DashboardTile::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fit_description();
}

void DashboardTile::fit_description() {
    // Polishing first applies the style sheet's font, so the measurements below use the size the
    // label will draw with.
    sub_->ensurePolished();
    const QFontMetrics fm(sub_->font());
    const int width = std::max(1, sub_->width());
    // The number of lines that fit in the fixed maximum height is at least 1. For example, 38
    // pixels with a 16-pixel line spacing gives 2 lines.
    const int max_lines = std::max(1, sub_->maximumHeight() / std::max(1, fm.lineSpacing()));
    const QStringList words = description_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    int i = 0;
    for (; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // The first word of a line is always taken, even if it alone is wider than the label; the
        // elision below shortens it.
        if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        // When only the last allowed line remains, the loop stops and the rest of the words go
        // onto that line. With max_lines 1, the whole description becomes one elided line.
        if (lines.size() + 1 == max_lines) break;  // the last line takes the rest, elided
        lines << line;
        line = words[i];
    }
    if (i < words.size()) line += QLatin1Char(' ') + QStringList(words.mid(i)).join(QLatin1Char(' '));
    // Only the final line is elided. The earlier lines already fit the width word by word.
    if (!line.isEmpty()) lines << fm.elidedText(line, Qt::ElideRight, width);
    sub_->setText(lines.join(QLatin1Char('\n')));
}

// Besides the property, the shadow grows and drops further. repolish makes the [hovered] selectors
// take effect.
void DashboardTile::set_hovered(bool on) {
    setProperty("hovered", on);
    shadow_->setBlurRadius(on ? 30 : 18);
    shadow_->setOffset(0, on ? 12 : 7);
    repolish(this);
}

void DashboardTile::enterEvent(QEvent* event) {
    set_hovered(true);
    QFrame::enterEvent(event);
}

void DashboardTile::leaveEvent(QEvent* event) {
    set_hovered(false);
    QFrame::leaveEvent(event);
}

// Only the left button opens. The event is accepted so it does not propagate to the grid's parent.
void DashboardTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit activated(code_);
        return;
    }
    QFrame::mousePressEvent(event);
}

// The keyboard equivalents of a click work because the tile takes strong focus.
void DashboardTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        emit activated(code_);
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- placeholder ------------------------------------------------------------------------

ModulePlaceholder::ModulePlaceholder(QWidget* parent, const QString& title, const QString& text,
                                     std::function<void()> on_back)
    : QWidget(parent), title_(title), text_(text) {
    // A static page with a title, selectable text and a Back button. on_back may be empty, in
    // which case the button does nothing.
    setObjectName(QStringLiteral("HaccpModulePlaceholder"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    QLabel* heading = plain_label(this, title, "HaccpPlaceholderTitle");
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is scaled to 1.3 times the label's own font instead of using a fixed size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    col->addWidget(heading);
    QLabel* body = plain_label(this, text, "HaccpPlaceholderText");
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(body);
    col->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* back = new QPushButton(QCoreApplication::translate("HaccpDashboard", "Retour"), this);
    back->setObjectName(QStringLiteral("HaccpBtnSecondary"));
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, [on_back] {
        if (on_back) on_back();
    });
    row->addWidget(back);
    col->addLayout(row);
}

// ---- dashboard ---------------------------------------------------------------------------

HaccpDashboard::HaccpDashboard(QWidget* parent, OpenCallback on_open, const QString& module_folder)
    : QWidget(parent), on_open_(std::move(on_open)) {
    setObjectName(QStringLiteral("HaccpDashboard"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 18, 18, 18);
    root->setSpacing(14);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    // The application's sheets have no rule for the header: its own, readable in both themes.
    QLabel* title = plain_label(this, QStringLiteral("HACCP"), "HaccpDashTitle");
    // Only size and weight are set, with no colour, so the header keeps the palette's text colour
    // in both themes.
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    header->addWidget(title);
    QLabel* hint = plain_label(this, QCoreApplication::translate("HaccpDashboard", "Sélectionnez un module pour commencer."), "HaccpDashHint");
    // Unlike the title, the hint needs a theme role (muted), so it goes through the themed sheet.
    ui::set_themed_style_sheet(hint, QStringLiteral("font-size: 13px; color: ${muted};"));
    header->addWidget(hint);
    root->addLayout(header);
    auto* wrap = new QWidget(this);
    wrap->setObjectName(QStringLiteral("HaccpDashGridWrap"));
    grid_ = new QGridLayout(wrap);
    grid_->setContentsMargins(0, 8, 0, 0);
    grid_->setHorizontalSpacing(18);
    grid_->setVerticalSpacing(18);
    root->addWidget(wrap, 1);

    // A single-shot timer that restarts on each resize, so tiles are placed once, 120 ms after
    // resizing stops, rather than on every intermediate size.
    relayout_ = new QTimer(this);
    relayout_->setSingleShot(true);
    relayout_->setInterval(120);
    connect(relayout_, &QTimer::timeout, this, &HaccpDashboard::place_tiles);

    // Modules are scanned only here. A module file added later is not seen until a new dashboard
    // is built.
    modules_ = scan_modules(module_folder.isEmpty() ? default_module_folder() : module_folder);
    refresh();
}

// Tiles depend on the session's permissions, so a new session rebuilds them.
void HaccpDashboard::set_session(HaccpSessionPtr session) {
    session_ = std::move(session);
    refresh();
}

void HaccpDashboard::refresh() {
    for (const auto& tile : tiles_) {
        if (!tile) continue;
        grid_->removeWidget(tile);
        tile->hide();
        tile->deleteLater();  // its own key or click handler may be running
    }
    tiles_.clear();
    for (const ModuleMeta& meta : module_catalogue()) {
        // Tiles are rebuilt in catalogue order, skipping those the session may not see.
        if (!tile_allowed(meta, session_)) continue;
        auto* tile = new DashboardTile(meta, grid_->parentWidget());
        // Queued so that open_code runs from the event loop after the tile's own event handler has
        // returned.
        connect(tile, &DashboardTile::activated, this, &HaccpDashboard::open_code, Qt::QueuedConnection);
        tiles_.append(tile);
    }
    place_tiles();
}

// Returns only the tiles still alive, skipping QPointers cleared by deletion.
QVector<DashboardTile*> HaccpDashboard::tiles() const {
    QVector<DashboardTile*> out;
    for (const auto& tile : tiles_)
        if (tile) out.append(tile);
    return out;
}

void HaccpDashboard::place_tiles() {
    // Tiles are taken out before stretches are reset, so the grid is refilled from position 0.
    for (const auto& tile : tiles_)
        if (tile) grid_->removeWidget(tile);
    // Rows and columns of an earlier layout keep their stretch: reset them.
    for (int r = 0; r < grid_->rowCount(); ++r) grid_->setRowStretch(r, 0);
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    // placed_width_ records the width this layout was made for, and showEvent compares against it.
    columns_ = dashboard_columns(width());
    placed_width_ = width();
    int n = 0;
    for (const auto& tile : tiles_) {
        if (!tile) continue;
        // Tiles fill row by row. For example, with 4 columns the sixth tile (n = 5) goes to row 1,
        // column 1.
        grid_->addWidget(tile, n / columns_, n % columns_);
        tile->show();
        ++n;
    }
    for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
    // A rounded-up division. With 10 tiles and 4 columns this gives 3 rows, so row 3 gets the
    // stretch.
    const int rows = (n + columns_ - 1) / columns_;
    grid_->setRowStretch(rows, 1);  // the spare height goes below the tiles
}

void HaccpDashboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes while hidden are not timed; showEvent catches them instead.
    if (isVisible()) relayout_->start();
}

void HaccpDashboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Resized while a module was shown: place the same tiles for the new width.
    if (width() != placed_width_) place_tiles();
}

// The exact code wins, then the aliases in their order. An empty string means nothing matched.
QString HaccpDashboard::resolve(const QString& code) const {
    if (modules_.contains(code)) return code;
    for (const QString& alias : module_aliases(code))
        if (modules_.contains(alias)) return alias;
    return QString();
}

// A callback that succeeds ends the open. A callback that throws is logged and falls through to
// the signal path.
void HaccpDashboard::open_code(const QString& code) {
    if (on_open_) {
        try {
            on_open_(code);
            return;
        } catch (...) {
            log::exception(QStringLiteral("[HACCP] on_open callback failed"));
        }
    }
    emit openModule(code);
    // The signal is emitted first. Only when no receiver is connected does the dashboard open the
    // module itself.
    if (!isSignalConnected(QMetaMethod::fromSignal(&HaccpDashboard::openModule))) open_directly(code);
}

void HaccpDashboard::open_directly(const QString& code) {
    const QString title = QStringLiteral("HACCP");
    // Without the page, the dashboard itself keeps the permission rules.
    const auto meta = catalogue_entry(code);
    // Refuses unknown codes and tiles the session may not see. Settings additionally needs
    // is_haccp_admin, even though its tile has no permission.
    if (!meta || !tile_allowed(*meta, session_) || (code == QLatin1String("settings") && !is_haccp_admin(session_))) {
        ui::show_warning(this, title, QCoreApplication::translate("HaccpDashboard", "Accès refusé : ce module n'est pas autorisé pour cet utilisateur."));
        return;
    }
    const QString extension = QCoreApplication::translate("HaccpDashboard", "Module en cours d’extension (UI + DB + exports à venir).") + QStringLiteral("\n\n") +
                              QCoreApplication::translate("HaccpDashboard", "Module : %1").arg(code);
    // An unresolved code gets the "under extension" message instead of a placeholder page.
    const QString name = resolve(code);
    if (name.isEmpty()) {
        ui::show_information(this, title, extension);
        return;
    }
    const ModuleSource source = modules_.value(name);
    // An external library is loaded here first, so a load failure is shown as a warning with its
    // message rather than as a placeholder page.
    if (!source.builtin) {
        try {
            load_module_library(source.path);
        } catch (...) {
            const QString e = exception_message(std::current_exception());
            log::error(QStringLiteral("[HACCP] import module failed: %1").arg(module_import_name(name)));
            ui::show_warning(this, title, QCoreApplication::translate("HaccpDashboard", "Impossible de charger le module '%1' : %2").arg(code, e));
            return;
        }
    }
    QWidget* widget = nullptr;
    try {
        // Built without a parent, settings, callbacks or account manager. Only the session is
        // passed to the module.
        widget = create_module_widget(code, nullptr, session_, nullptr, {}, {}, nullptr);
    } catch (...) {
        const QString e = exception_message(std::current_exception());
        log::exception(QStringLiteral("[HACCP] module entrypoint error"));
        ui::show_warning(this, title, QCoreApplication::translate("HaccpDashboard", "Erreur d'initialisation du module '%1' : %2").arg(code, e));
        return;
    }
    // A null widget here comes from a module factory that returned null.
    if (!widget) {
        ui::show_information(this, title, extension);
        return;
    }
    // Reparenting with Qt::Window makes it a separate window owned by the dashboard's window, and
    // WA_DeleteOnClose frees it when it is closed.
    widget->setParent(window(), Qt::Window);
    widget->setWindowTitle(QStringLiteral("HACCP — %1").arg(code));
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->resize(1100, 700);
    widget->show();
}

// Tries, in order: the built-in factory, the exported create_widget, the exported
// create_widget_for, a class named ModuleWidget, and then the best *Module or *Widget class.
// Loading failures, failures of the last attempt and the no-entry-point case return a
// ModulePlaceholder. Exceptions from the earlier attempts propagate to the caller.
QWidget* HaccpDashboard::create_module_widget(const QString& module_code, QWidget* parent, HaccpSessionPtr session,
                                              std::shared_ptr<HaccpSettings> settings, std::function<void()> on_back,
                                              std::function<void(const QVariantMap&)> on_settings_changed,
                                              std::shared_ptr<HaccpAuthManager> auth_manager) {
    const QString name = resolve(module_code);
    if (name.isEmpty()) {
        // The placeholder's text names the folder where the module file is expected.
        return new ModulePlaceholder(
            parent, QCoreApplication::translate("HaccpDashboard", "Module indisponible"),
            QCoreApplication::translate("HaccpDashboard", "Aucun fichier correspondant pour le module : %1\n\nAstuce : vérifie le nom du fichier dans "
                "tabs/temperatures/modules (ex: frigos).")
                .arg(module_code),
            on_back);
    }
    // The holder owns the parent, session, settings and callbacks. Every entry point sees them
    // through holder->context.
    auto holder = std::make_unique<ModuleContextHolder>(parent, std::move(session), std::move(settings), on_back,
                                                        std::move(on_settings_changed), std::move(auth_manager));
    const ModuleSource source = modules_.value(name);
    if (source.builtin) {
        QWidget* widget = source.builtin(&holder->context);
        return adopt(widget, std::move(holder));
    }

    // Import failures become an in-page placeholder that shows the import name and the error.
    QLibrary* library = nullptr;
    try {
        library = load_module_library(source.path);
    } catch (...) {
        const QString e = exception_message(std::current_exception());
        log::exception(QStringLiteral("[HACCP] import module failed"));
        return new ModulePlaceholder(parent, QCoreApplication::translate("HaccpDashboard", "Erreur d'import du module"),
                                     QCoreApplication::translate("HaccpDashboard", "Module : %1\nFichier : %2\n\n%3").arg(module_code, module_import_name(name), e),
                                     on_back);
    }
    // Each entry point is called once, in the form it offers: a failure
    // inside it is never followed by a second call.
    if (auto create = reinterpret_cast<module_api::CreateWidgetFn>(library->resolve("create_widget"))) {
        // The module receives a pointer into the holder, which adopt then keeps alive with the
        // widget.
        QWidget* widget = create(&holder->context);
        return adopt(widget, std::move(holder));
    }
    if (auto create_for = reinterpret_cast<module_api::CreateWidgetForFn>(library->resolve("create_widget_for"))) {
        // The older form receives only the parent and the session from the context.
        QWidget* widget = create_for(holder->context.parent, holder->context.session);
        return adopt(widget, std::move(holder));
    }

    QVector<const QMetaObject*> classes;
    // The list is read up to its first null entry; a null list gives no classes. Only QWidget
    // subclasses are kept.
    if (auto list = reinterpret_cast<module_api::ModuleClassesFn>(library->resolve("module_classes"))) {
        for (const QMetaObject* const* it = list(); it && *it; ++it)
            if ((*it)->inherits(&QWidget::staticMetaObject)) classes.append(*it);
    }
    // A class whose short name is exactly ModuleWidget is preferred over every other name.
    const auto named = std::find_if(classes.begin(), classes.end(), [](const QMetaObject* mo) {
        return short_class_name(mo) == QLatin1String("ModuleWidget");
    });
    if (named != classes.end()) {
        QWidget* widget = construct(*named, &holder->context);
        return adopt(widget, std::move(holder));
    }

    QVector<const QMetaObject*> candidates;
    for (const QMetaObject* mo : classes) {
        const QString n = short_class_name(mo);
        if (n.endsWith(QLatin1String("Module")) || n.endsWith(QLatin1String("Widget"))) candidates.append(mo);
    }
    // Names ending in Module sort before those ending in Widget, then alphabetically. For example,
    // {TempWidget, FrigoModule, AModule} becomes AModule, FrigoModule, TempWidget.
    std::sort(candidates.begin(), candidates.end(), [](const QMetaObject* a, const QMetaObject* b) {
        const QString na = short_class_name(a), nb = short_class_name(b);
        const bool ma = na.endsWith(QLatin1String("Module")), mb = nb.endsWith(QLatin1String("Module"));
        if (ma != mb) return ma;
        return na < nb;
    });
    if (!candidates.isEmpty()) {
        try {
            // Only the first candidate is tried. If its construction fails, a placeholder is
            // returned rather than trying the next one.
            QWidget* widget = construct(candidates.first(), &holder->context);
            return adopt(widget, std::move(holder));
        } catch (...) {
            const QString e = exception_message(std::current_exception());
            log::exception(QStringLiteral("[HACCP] module class init failed"));
            return new ModulePlaceholder(parent, QCoreApplication::translate("HaccpDashboard", "Erreur d'initialisation"),
                                         QStringLiteral("%1\n\n%2").arg(module_code, e), on_back);
        }
    }
    // The library exposes none of the entry points listed in the message.
    return new ModulePlaceholder(parent, QCoreApplication::translate("HaccpDashboard", "Module en cours d’extension"),
                                 QCoreApplication::translate("HaccpDashboard", "Module : %1\n\nAucun point d'entrée trouvé (create_widget / ModuleWidget / "
                                     "*Module).")
                                     .arg(module_code),
                                 on_back);
}

}  // namespace cuivrane::haccp
