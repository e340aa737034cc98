/*
 * Builds the administration page: a heading and two buttons. One opens the global notifications
 * editor against a GitHub repository; the other shows a decrypted log file in a read-only dialog.
 * The constructor installs translators for the saved language before building the widgets, and
 * retranslate sets every visible text, again on each LanguageChange. The free helpers give buttons
 * and tables a shared look, turn a log password into decrypted text, and gather the GitHub owner,
 * repository and token, warning the user about whichever is missing.
 */
#include "tabs/settings/tab_admin.h"

#include "base/app_paths.h"
#include "base/settings_manager.h"
#include "tabs/settings/notifications_admin_dialog.h"
#include "tabs/settings/notifications_store.h"
#include "ui/dialogs.h"
#include "base/encrypted_log.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QVBoxLayout>

namespace cuivrane {

// An empty tooltip sets none and min_w 0 leaves the width free; a min_h of 0 or less falls back to
// 34 pixels. The width may expand while the height stays fixed, and autoDefault is off so pressing
// Enter in a dialog does not press this button.
QPushButton* _mk_btn(const QString& text, const QString& tooltip, int min_w, int min_h, bool bold) {
    auto* b = new QPushButton(text);
    if (!tooltip.isEmpty()) b->setToolTip(tooltip);
    if (min_w) b->setMinimumWidth(min_w);
    b->setMinimumHeight(min_h > 0 ? min_h : 34);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAutoDefault(false);
    if (bold) {
        QFont f = b->font();
        // Black is the heaviest font weight.
        f.setWeight(QFont::Black);
        b->setFont(f);
    }
    return b;
}

// Read-only, sortable tables that select whole rows, several at a time, with no row numbers or
// grid, and long cells elided on the right.
void _table_common_setup(QTableWidget* t) {
    t->setAlternatingRowColors(true);
    t->setSortingEnabled(true);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->setShowGrid(false);
    t->setStyleSheet(QStringLiteral("QTableWidget { font-size: 13px; } "
                                    "QHeaderView::section { padding: 6px 8px; font-weight: 800; }"));
}

QString decrypt_log_text(const QString& path, const QString& password) {
    // derive_key turns the password into a key before the file is read.
    return decrypt_log_file(path, derive_key(password)).to_text();
}

// Owner and repository are trimmed and checked first; the token is looked up only when both are
// present. Each refusal shows its warning and returns ok false with whatever was filled in so far.
GithubAccess _require_gh_config_for_notifications(QWidget* parent) {
    const GithubConfig config = github_config();
    GithubAccess a;
    a.owner = config.owner.trimmed();
    a.repo = config.repo.trimmed();
    if (a.owner.isEmpty() || a.repo.isEmpty()) {
        ui::show_warning(parent, QCoreApplication::translate("AdminTab", "Configuration GitHub manquante"),
                         QCoreApplication::translate("AdminTab",
                                                     "Impossible d'accéder à GitHub car GITHUB_OWNER / GITHUB_REPO sont vides.\n"
                                                     "Vérifiez la configuration de l'installation."));
        return a;
    }
    a.token = _effective_github_token();
    if (a.token.isEmpty()) {
        ui::show_warning(parent, QCoreApplication::translate("AdminTab", "Token GitHub manquant"),
                         QCoreApplication::translate("AdminTab",
                                                     "Aucun token GitHub configuré.\n\n✅ Solutions:\n"
                                                     "• Mets CUIVRANE_GITHUB_TOKEN en variable d’environnement\n"
                                                     "• ou ajoute dans app_settings.ini:\n  [github]\n  token=xxxx"));
        return a;
    }
    a.ok = true;
    return a;
}

AdminTab::AdminTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdminTab"));
    // Translators are installed before any widget exists, and retranslate sets the texts once at
    // the end.
    load_translations();
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(10, 10, 10, 10);
    auto* top = new QHBoxLayout();
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("adminHeading"));
    heading_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 900;"));
    top->addWidget(heading_);
    top->addStretch(1);
    column->addLayout(top);

    auto* tools = new QHBoxLayout();
    // %1 is the background colour, which each button fills in.
    const QString look = QStringLiteral(
        "QPushButton { color: white; background: %1; border-radius: 3px; border: 2px solid transparent; padding: 4px 12px; }"
        " QPushButton:hover { border: 2px solid #FFD700; }");
    decrypt_button_ = _mk_btn(QString(), QString(), 200, 36);
    decrypt_button_->setObjectName(QStringLiteral("decryptLogsButton"));
    decrypt_button_->setStyleSheet(look.arg(QStringLiteral("#343a40")));
    connect(decrypt_button_, &QPushButton::clicked, this, &AdminTab::decrypt_logs);
    notifications_button_ = _mk_btn(QString(), QString(), 200, 36, true);
    notifications_button_->setObjectName(QStringLiteral("notificationsButton"));
    notifications_button_->setStyleSheet(look.arg(QStringLiteral("#0369a1")));  // dark enough for white text
    connect(notifications_button_, &QPushButton::clicked, this, &AdminTab::open_notifications_admin);
    tools->addWidget(decrypt_button_);
    tools->addWidget(notifications_button_);
    column->addLayout(tools);
    column->addStretch(1);
    retranslate();
}

void AdminTab::retranslate() {
    heading_->setText(QCoreApplication::translate("AdminTab", "Administration"));
    decrypt_button_->setText(QStringLiteral("🔓 ") + QCoreApplication::translate("AdminTab", "Décrypter Logs"));
    notifications_button_->setText(QStringLiteral("📣 ") + QCoreApplication::translate("AdminTab", "Notifications"));
}

void AdminTab::changeEvent(QEvent* event) {
    // The heading check keeps a LanguageChange that arrives before the widgets exist from reaching
    // retranslate.
    if (event->type() == QEvent::LanguageChange && heading_) retranslate();
    QWidget::changeEvent(event);
}

void AdminTab::load_translations() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    // The stored language picks the locale: "en" gives en_US, "fr" (also the default) gives fr_FR,
    // and anything else follows the system locale.
    QString language = settings_string(load_settings(), "language", QStringLiteral("fr"));
    const QString locale_name = language == QLatin1String("en")   ? QStringLiteral("en_US")
                                : language == QLatin1String("fr") ? QStringLiteral("fr_FR")
                                                                  : QLocale::system().name();
    QLocale::setDefault(QLocale(locale_name));
    const QString qt_dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // Each slot is filled at most once, so calling again installs no duplicate translator; a file
    // that fails to load is deleted and its slot stays empty for a later try. Translators are
    // children of this tab.
    const auto install = [app, this](QTranslator*& slot, const QString& name, const QString& dir) {
        if (slot) return;
        auto* t = new QTranslator(this);
        if (t->load(name, dir)) {
            app->installTranslator(t);
            slot = t;
        } else {
            delete t;
        }
    };
    install(qt_translator_, QStringLiteral("qtbase_") + locale_name, qt_dir);
    install(locale_translator_, locale_name, qt_dir);
    // The application's own file is named by the first two letters of the language and read from
    // the locales folder next to the program.
    install(app_translator_, language.left(2), program_dir() + QStringLiteral("/locales"));
}

void AdminTab::open_notifications_admin() {
    const GithubAccess access = _require_gh_config_for_notifications(this);
    // The refusal has already been shown to the user.
    if (!access.ok) return;
    NotificationsAdminDialog dialog(this, access.owner, access.repo, access.token, QLatin1String(GITHUB_NOTIFS_PATH));
    dialog.exec();
}

void AdminTab::decrypt_logs() {
    const QString path = ui::get_open_file_name(this, QCoreApplication::translate("AdminTab", "Sélectionnez le fichier log"), QString(),
                                                QCoreApplication::translate("AdminTab", "Fichiers log (*.log);;Tous les fichiers (*)"));
    // Cancelling the file chooser does nothing.
    if (path.isEmpty()) return;
    // The password comes from log_password, and whatever decrypt_log_text returns is shown.
    const QString text = decrypt_log_text(path, log_password());
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("decryptedLogsDialog"));
    dialog.setWindowTitle(QCoreApplication::translate("AdminTab", "Logs Décryptés"));
    dialog.resize(760, 520);
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(&dialog);
    view->setObjectName(QStringLiteral("decryptedLogsView"));
    view->setReadOnly(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    view->setFont(mono);
    view->setPlainText(text);
    layout->addWidget(view);
    dialog.exec();
}

}  // namespace cuivrane
