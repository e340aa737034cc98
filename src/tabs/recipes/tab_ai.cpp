/*
 * Builds the kitchen assistant page. A scrolling column holds a gradient header and a card
 * containing the two sub-pages; a toast and a busy overlay float over that column. The constructor
 * reads settings and credentials once, derives the language and the AI configuration from them,
 * and only then creates the sub-pages. The sub-pages call back into this object for toasts, the
 * overlay and the shared busy flag. The floating frames are children of `content_` but are left
 * out of its layout. They are positioned by `place_floating`, which runs whenever `content_` is
 * resized. Background requests live in one slot per kind and are stopped on close and on
 * destruction.
 */
#include "tabs/recipes/tab_ai.h"

#include "tabs/recipes/tab_ai_grocery.h"
#include "tabs/recipes/tab_ai_recipes.h"
#include "ui/resource_path.h"
#include "ui/theme_look.h"
#include "utils/log.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace cuivrane {
namespace {

// Colours are the theme's roles (${...}), filled in for the sheet in force.
const char* const LOCAL_QSS = R"(
QWidget#AITab, QWidget#aiScrollContainer { font-family: "Segoe UI"; font-size: 10pt; background: ${bg}; }
QScrollArea#aiScroll { background: ${bg}; border: none; }
QFrame#aiCard, QTabWidget#aiSubPages, QStackedWidget#qt_tabwidget_stackedwidget, QWidget#aiGroceryPage,
QWidget#aiRecipesPage { background: ${bg}; color: ${text}; }
QHeaderView::section { background: ${surface_alt}; color: ${text}; font-weight: 900; padding: 8px 10px; border: none;
    border-bottom: 1px solid ${card_border}; }
QTableWidget::item { color: ${text}; }
QTableWidget::item:selected { background: ${info_bg}; color: ${info_text}; }
QGroupBox { background: ${surface}; border: 1px solid ${card_border}; border-radius: 18px; margin-top: 12px; margin-bottom: 12px;
    padding: 18px 12px 12px 12px; color: ${text}; font-size: 14pt; font-weight: 900; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 14px; padding: 2px 10px;
    background: ${surface}; border-radius: 8px; font-size: 14pt; font-weight: 900; color: ${text}; }
QLineEdit, QDateEdit, QSpinBox, QDoubleSpinBox, QListWidget, QTableWidget, QComboBox, QPlainTextEdit, QTextEdit {
    background: ${input_bg}; color: ${text}; border: 1px solid ${input_border}; border-radius: 14px; padding: 10px 12px; }
QLineEdit:focus, QDateEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QListWidget:focus, QTableWidget:focus,
QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid ${input_focus}; }
QTableWidget { alternate-background-color: ${alt_row}; gridline-color: ${line}; }
QPushButton { min-width: 150px; min-height: 38px; border-radius: 14px; font-weight: 900; color: ${info_text};
    background: ${info_bg}; border: none; padding: 0 14px; }
QPushButton:hover { background: rgba(0,120,215,0.18); }
QPushButton:pressed { background: rgba(0,120,215,0.26); }
QPushButton:checked { background: rgba(0,120,215,0.22); }
QPushButton:disabled { background: ${btn_disabled_bg}; color: ${btn_disabled_text}; }
QToolButton { border-radius: 12px; background: ${surface}; color: ${text}; border: 1px solid ${input_border}; padding: 6px 10px; }
QCheckBox, QLabel { color: ${text}; background: transparent; }
QLabel#mutedLabel { color: ${muted}; font-size: 9pt; }
QLabel#pageTitle { font-size: 14pt; font-weight: 900; }
QLabel#pill { color: white; background: rgba(2,6,23,0.22); border-radius: 12px; padding: 4px 10px; }
QFrame#aiHeader QLabel { background: transparent; }
QFrame#toast { border-radius: 14px; background: rgba(15,23,42,0.92); }
QLabel#toastText { color: white; font-weight: 700; background: transparent; }
QFrame#busyOverlay { background: ${overlay}; border-radius: 18px; }
QLabel#busyText { font-size: 12pt; font-weight: 900; color: ${text}; background: transparent; }
QTabWidget::pane { border: none; }
QTabBar::tab { border-radius: 12px; padding: 10px 14px; margin-right: 8px; font-weight: 800; color: ${text_2};
    background: ${chip_bg}; }
QTabBar::tab:selected { background: ${info_bg}; color: ${info_text}; }
)";

}  // namespace

QString AITab::local_style_sheet() { return QString::fromUtf8(LOCAL_QSS); }

AITab::AITab(QWidget* main_window) : QWidget(main_window) {
    setObjectName(QStringLiteral("AITab"));
    // Read once: a later change takes effect when the page is built again.
    settings_ = load_settings();
    // Loaded before `log_ai_status`, which builds `ai_config_` from these credentials.
    credentials_ = ai::_load_sftp_credentials_json();
    lang_code_ = ai::language_code(settings_);
    short_lang_ = ai::short_language(lang_code_);
    log_ai_status();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("aiScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    outer->addWidget(scroll_);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("aiScrollContainer"));
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // The header is created with `content_` as its parent, so `content_` must already exist at
    // this point.
    layout->addWidget(_build_tab_help_header());

    auto* card = new QFrame(content_);
    card->setObjectName(QStringLiteral("aiCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(16, 16, 16, 16);
    tabs_ = new QTabWidget(card);
    tabs_->setObjectName(QStringLiteral("aiSubPages"));
    tabs_->setDocumentMode(true);
    // The sub-pages receive `this` so they can reach the toast, the overlay, the settings and the
    // worker slots.
    grocery_ = new AIGroceryPage(this, tabs_);
    recipes_ = new AIRecipesPage(this, tabs_);
    tabs_->addTab(grocery_, QCoreApplication::translate("AITab", "Liste de courses"));
    tabs_->addTab(recipes_, QCoreApplication::translate("AITab", "Recettes"));
    card_layout->addWidget(tabs_);
    layout->addWidget(card);
    layout->addStretch();
    scroll_->setWidget(content_);

    // The toast and overlay have `content_` as parent but are not added to any layout, so they
    // float above it at the geometry set by `place_floating`.
    toast_ = new QFrame(content_);
    toast_->setObjectName(QStringLiteral("toast"));
    toast_->setFixedHeight(44);
    auto* toast_layout = new QHBoxLayout(toast_);
    toast_text_ = new QLabel(toast_);
    toast_text_->setObjectName(QStringLiteral("toastText"));
    toast_text_->setTextFormat(Qt::PlainText);
    toast_text_->setAlignment(Qt::AlignCenter);
    toast_layout->addWidget(toast_text_);
    toast_->hide();

    overlay_ = new QFrame(content_);
    overlay_->setObjectName(QStringLiteral("busyOverlay"));
    auto* overlay_layout = new QVBoxLayout(overlay_);
    overlay_layout->setContentsMargins(18, 18, 18, 18);
    busy_text_ = new QLabel(QStringLiteral("Chargement…"), overlay_);
    busy_text_->setObjectName(QStringLiteral("busyText"));
    busy_text_->setTextFormat(Qt::PlainText);
    busy_text_->setAlignment(Qt::AlignCenter);
    overlay_layout->addWidget(busy_text_, 0, Qt::AlignCenter);
    overlay_->hide();

    // Resizes of `content_` are watched so the floating frames follow its width and height.
    content_->installEventFilter(this);
    _apply_tab_help_styles();
    // Runs after both sub-pages exist, so each one receives the initial not-busy state and enables
    // its buttons.
    _set_busy(false);
    // Deferred to the event loop so `content_` has its laid-out size before the floating frames
    // are placed.
    QTimer::singleShot(0, this, [this] { place_floating(); });
}

AITab::~AITab() {
    // Closing the window only hides it, so this is where requests end at quit.
    stop_all_workers(350);
}

void AITab::log_ai_status() {
    try {
        // If reading the configuration throws, the catch below only logs, and `ai_config_` keeps
        // its default value.
        ai_config_ = ai::_get_openai_cfg(credentials_);
        if (ai_config_.available)
            log::info(QStringLiteral("AITab: OpenAI configuré (model=%1, image_model=%2).")
                          .arg(ai_config_.model, ai_config_.image_model));
        else
            log::warning(QStringLiteral("AITab: OpenAI NON configuré (tabs/sftp_credentials.json)."));
    } catch (...) {
        log::exception(QStringLiteral("AITab: impossible de lire le statut OpenAI."));
    }
}

QFrame* AITab::_build_tab_help_header() {
    auto* header = new QFrame(content_);
    header->setObjectName(QStringLiteral("aiHeader"));
    header->setFixedHeight(96);
    ui::set_themed_style_sheet(header, QStringLiteral(
        "QFrame#aiHeader { border-radius: 12px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 ${banner_a}, stop:1 ${banner_b}); }"));
    auto* shadow = new QGraphicsDropShadowEffect(header);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(0, 0, 0, 60));
    header->setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("aiLogo"));
    logo->setFixedSize(60, 60);
    const QPixmap pixmap(working_dir_resource(QStringLiteral("logo2.png")));
    // A missing logo file just leaves the label empty at 60×60.
    if (!pixmap.isNull()) logo->setPixmap(pixmap.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logo);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QCoreApplication::translate("AITab", "IA • Achats & Recettes"), header);
    title->setObjectName(QStringLiteral("aiHeaderTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18pt; font-weight: 900; margin: 0;"));
    auto* subtitle = new QLabel(QCoreApplication::translate("AITab", "Liste de courses + recettes IA, sans ouvrir de navigateur."), header);
    subtitle->setObjectName(QStringLiteral("aiHeaderSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.92); font-weight: 600;"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    pill_ = new QLabel(header);
    pill_->setObjectName(QStringLiteral("pill"));
    pill_->setTextFormat(Qt::PlainText);
    // The pill starts without text, so it starts hidden.
    pill_->setVisible(!pill_->text().isEmpty());
    row->addWidget(pill_, 0, Qt::AlignRight | Qt::AlignVCenter);
    return header;
}

void AITab::_apply_tab_help_styles() {
    // The theme name is trimmed and lower-cased. An absent setting gives an empty name.
    const QString theme = settings_string(settings_, "theme", QString()).trimmed().toLower();
    ui::set_themed_style_sheet(this, local_style_sheet(), true, theme);
}

void AITab::_show_toast(const QString& text, int ms) {
    if (!toast_) return;
    toast_text_->setText(text);
    // The frames are placed before showing, so the toast's first appearance already has the right
    // width.
    place_floating();
    toast_->show();
    toast_->raise();
    // The guarded pointer lets the timer skip a toast that has already been destroyed. Using
    // `this` as the timer's context drops the callback if the page is destroyed first. A negative
    // `ms` is clamped to 0.
    QPointer<QFrame> toast = toast_;
    QTimer::singleShot(std::max(0, ms), this, [toast] {
        if (toast) toast->hide();
    });
}

void AITab::_set_busy_overlay(bool on, const QString& text) {
    if (!overlay_) return;
    busy_text_->setText(text.isEmpty() ? QStringLiteral("Chargement…") : text);
    place_floating();
    overlay_->setVisible(on);
    // Raised only when shown, which puts it above the sub-pages that were created earlier.
    if (on) overlay_->raise();
}

void AITab::_set_busy(bool busy) {
    busy_ = busy;
    // Both sub-pages are null-checked, because `_set_busy` can run before either one exists.
    if (grocery_) grocery_->set_busy(busy);
    if (recipes_) recipes_->set_busy(busy);
}

void AITab::stop_all_workers(int wait_ms) {
    for (WorkerSlot& slot : worker_slots_)
        if (slot.current()) slot.stop(wait_ms);
}

void AITab::closeEvent(QCloseEvent* event) {
    stop_all_workers(350);
    QWidget::closeEvent(event);
}

bool AITab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) place_floating();
    // The event is passed on unconsumed, so `content_` still processes its own resize.
    return QWidget::eventFilter(watched, event);
}

void AITab::place_floating() {
    if (!content_ || !toast_ || !overlay_) return;
    const int width = content_->width();
    // The toast is 40 pixels narrower than the content, at most 640 and never negative. For
    // example, width 1000 gives 640 at x=180; width 300 gives 260 at x=20; width 20 gives 0.
    const int toast_width = std::max(0, std::min(640, width - 40));
    toast_->setGeometry((width - toast_width) / 2, 10, toast_width, 44);
    // The overlay covers the whole content rectangle, including the part scrolled out of view.
    overlay_->setGeometry(content_->rect());
}

}  // namespace cuivrane
