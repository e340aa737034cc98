/*
 * Builds the application's Qt style sheets for a light and a dark theme from one template and two
 * palettes of named values. build_sheet keeps or drops the "@light " lines, adds the resources
 * folder as ${res}, and has fill_roles put each palette value in place of its ${name}.
 * cached_sheet builds each result once under a mutex, and light_theme and dark_theme return it.
 * theme_values and fill_theme_roles give pages the same palettes for their own sheets, but without
 * ${res}.
 */
#include "base/themes.h"

#include "base/app_paths.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

namespace cuivrane {
namespace {

// One text for both sheets: ${name} takes the palette's value, and a line
// that starts with "@light " belongs to the light sheet only. Both sheets
// thus keep the same structure and sizes and differ only where intended.
const char kTemplate[] = R"QSS(
/* ---------- Global typography ---------- */
QWidget {
    background-color: ${bg};
    color: ${text};
    font-family: "Segoe UI", "Inter", sans-serif;
    font-size: 13px;
    font-weight: 400;
    selection-background-color: ${sel_bg};
    selection-color: ${sel_text};
}
*:focus { outline: none; }

/* ---------- No frames drawn by the toolkit ---------- */
QFrame { border: none; background: transparent; }
QFrame[frameShape="4"], QFrame[frameShape="5"], QFrame[frameShape="6"],
QFrame[frameShape="HLine"], QFrame[frameShape="VLine"], QFrame[frameShape="StyledPanel"] {
    border: none;
    background: transparent;
}
QScrollArea > #qt_scrollarea_viewport { background: transparent; }
QScrollArea > #qt_scrollarea_viewport > QWidget { background: transparent; }

/* ---------- Containers ---------- */
QMainWindow, QStackedWidget { background-color: ${bg}; }
QScrollArea { background: transparent; border: none; }
QSplitter::handle { background: transparent; border-radius: 6px; }
QSplitter::handle:hover { background: ${sel_bg}; }

/* ---------- Cards ---------- */
QGroupBox {
    background: ${card_bg};
    border: 1px solid ${card_border};
    border-radius: 18px;
    margin-top: 10px;
    padding: 14px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 14px;
    top: 6px;
    padding: 0 8px;
    color: ${card_title};
    font-weight: 650;
}
QGroupBox#paramsGroup, QGroupBox#infoGroup { margin: 10px; padding: 16px; }

/* ---------- Labels ---------- */
QLabel { background: transparent; }
@light QLabel { color: ${text}; }
@light QLabel[muted="true"] { color: ${muted}; }
#HaccpTitle { font-size: 18px; font-weight: 800; }
#HaccpHint { color: ${muted}; }

/* ---------- Page title bars ---------- */
#PageTitleBar, #AiTitle, #HelpTitle, #InventairesTitle {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${banner_a}, stop:1 ${banner_b});
    border: 1px solid rgba(255, 255, 255, 0.18);
    border-radius: 12px;
    padding: 16px 18px;
}
QLabel#PageTitleBar, QLabel#AiTitle, QLabel#HelpTitle, QLabel#InventairesTitle {
    color: #FFFFFF;
    font-size: 18px;
    font-weight: 800;
}

/* ---------- Inputs ---------- */
QLineEdit, QTextEdit, QPlainTextEdit {
    background: ${input_bg};
    border: 1px solid ${input_border};
    border-radius: 16px;
    padding: 10px 12px;
}
QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover { border: 1px solid ${input_hover}; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid ${input_focus}; }

/* ---------- Spin, time and date-time boxes ---------- */
QSpinBox, QDoubleSpinBox, QTimeEdit, QDateTimeEdit {
    background: ${input_bg};
    border: 1px solid ${input_border};
    border-radius: 16px;
    padding: 8px 36px 8px 12px;
}
QSpinBox:hover, QDoubleSpinBox:hover, QTimeEdit:hover, QDateTimeEdit:hover { border: 1px solid ${input_hover}; }
QSpinBox:focus, QDoubleSpinBox:focus, QTimeEdit:focus, QDateTimeEdit:focus { border: 1px solid ${input_focus}; }
QSpinBox::up-button, QDoubleSpinBox::up-button, QTimeEdit::up-button, QDateTimeEdit::up-button {
    subcontrol-origin: border;
    subcontrol-position: top right;
    width: 28px;
    border: none;
    border-left: 1px solid ${line};
    border-top-right-radius: 16px;
    background: transparent;
}
QSpinBox::down-button, QDoubleSpinBox::down-button, QTimeEdit::down-button, QDateTimeEdit::down-button {
    subcontrol-origin: border;
    subcontrol-position: bottom right;
    width: 28px;
    border: none;
    border-left: 1px solid ${line};
    border-top: 1px solid ${line};
    border-bottom-right-radius: 16px;
    background: transparent;
}
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, QTimeEdit::up-button:hover, QDateTimeEdit::up-button:hover,
QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover, QTimeEdit::down-button:hover,
QDateTimeEdit::down-button:hover { background: ${faint}; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow, QTimeEdit::up-arrow, QDateTimeEdit::up-arrow {
    image: url("${res}/spin_up.png");
    width: 10px;
    height: 10px;
}
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow, QTimeEdit::down-arrow, QDateTimeEdit::down-arrow {
    image: url("${res}/spin_down.png");
    width: 10px;
    height: 10px;
}

/* ---------- Date boxes ---------- */
QDateEdit {
    background: ${input_bg};
    border: 1px solid ${input_border};
    border-radius: 16px;
    padding: 8px 38px 8px 12px;
}
QDateEdit::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 34px;
    border: none;
}
QDateEdit::down-arrow { image: url("${res}/down_arrow.png"); width: 16px; height: 16px; }

/* ---------- Combo boxes and their pop-ups ---------- */
QComboBox {
    background: ${input_bg};
    border: 1px solid ${input_border};
    border-radius: 16px;
    padding: 8px 38px 8px 12px;
}
QComboBox:hover { border: 1px solid ${input_hover}; }
QComboBox:focus, QComboBox:on { border: 1px solid ${input_focus}; }
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 34px;
    border: none;
}
QComboBox::down-arrow { image: url("${res}/down_arrow.png"); width: 16px; height: 16px; }
QComboBoxPrivateContainer {
    background: ${popup_bg};
    border: 1px solid ${card_border};
    border-radius: 18px;
    padding: 6px;
}
QComboBox QAbstractItemView, QComboBox QListView {
    background: ${popup_bg};
    border: none;
    border-radius: 18px;
    padding: 6px;
    outline: none;
}
QComboBox QAbstractItemView::item, QComboBox QListView::item {
    padding: 11px 12px;
    border-radius: 12px;
    border-bottom: 1px solid ${line};
}
QComboBox QAbstractItemView::item:hover, QComboBox QListView::item:hover { background: ${faint}; }
QComboBox QAbstractItemView::item:selected, QComboBox QListView::item:selected {
    background: ${sel_bg};
    color: ${sel_text};
}

/* ---------- Calendar pop-up ---------- */
QCalendarWidget {
    background: ${popup_bg};
    border: 1px solid ${card_border};
    border-radius: 18px;
}
QCalendarWidget QWidget#qt_calendar_navigationbar {
    background: ${sel_bg};
    border-top-left-radius: 18px;
    border-top-right-radius: 18px;
    padding: 4px;
}
QCalendarWidget QToolButton {
    background: transparent;
    color: ${text};
    border: none;
    border-radius: 10px;
    padding: 6px 10px;
    font-weight: 600;
}
QCalendarWidget QToolButton:hover { background: ${faint}; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }
QCalendarWidget QComboBox, QCalendarWidget QSpinBox { padding: 4px 28px 4px 8px; border-radius: 10px; }
QCalendarWidget QTableView {
    background: ${popup_bg};
    border: none;
    border-radius: 0px;
    selection-background-color: ${sel_bg};
    selection-color: ${sel_text};
    outline: none;
}
QCalendarWidget QTableView::item:hover { background: ${faint}; border-radius: 10px; }
QCalendarWidget QTableView::item:selected { background: ${sel_bg}; color: ${sel_text}; border-radius: 10px; }
QCalendarWidget QHeaderView { background: transparent; }
QCalendarWidget QHeaderView::section { background: transparent; border: none; padding: 4px; }

/* ---------- Push buttons and dialog buttons ---------- */
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${btn_a}, stop:1 ${btn_b});
    color: ${on_accent};
    border: none;
    border-radius: 16px;
    padding: 10px 14px;
    font-weight: 500;
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${btn_hover_a}, stop:1 ${btn_hover_b});
}
QPushButton:pressed {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${btn_pressed_a}, stop:1 ${btn_pressed_b});
}
QPushButton:disabled { background: ${btn_disabled_bg}; color: ${btn_disabled_text}; }
@light QPushButton[flat="true"] { background: transparent; border: 1px solid ${input_border}; color: ${text}; }
@light QPushButton[flat="true"]:hover { background: ${faint}; border: 1px solid ${input_hover}; }
QDialogButtonBox QPushButton, QMessageBox QPushButton {
    padding: 10px 16px;
    min-width: 92px;
    font-weight: 600;
}
@light QDialogButtonBox QPushButton:pressed, QMessageBox QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${btn_pressed_a}, stop:1 ${btn_pressed_b}); }

/* ---------- Icon buttons of list rows ---------- */
QPushButton[rowAction="true"] {
    background: ${row_action_bg};
    color: ${row_action_glyph};
    border: 1px solid ${row_action_border};
    border-radius: 10px;
    padding: 0px;
    font-family: "Segoe UI Symbol", "Symbola", "Segoe UI", sans-serif;
    font-size: 20px;
    font-weight: 700;
}
QPushButton[rowAction="true"]:hover { background: ${row_action_hover}; border: 1px solid ${input_focus}; }
QPushButton[rowAction="true"]:pressed { background: ${row_action_hover}; border: 2px solid ${input_focus}; }
QPushButton[rowAction="true"]:disabled { background: ${btn_disabled_bg}; color: ${btn_disabled_text}; border: 1px solid ${line}; }

/* ---------- Tool buttons ---------- */
QToolButton {
    background: ${tool_bg};
    color: ${text};
    border: 1px solid ${card_border};
    border-radius: 14px;
    padding: 8px 10px;
    font-weight: 500;
}
QToolButton:hover { border: 1px solid ${input_hover}; }
QToolButton:checked { background: ${sel_bg}; border: 1px solid ${input_hover}; }
QToolButton::menu-indicator { image: none; width: 0px; }

/* ---------- Menu bar and menus ---------- */
QMenuBar { background: transparent; }
QMenuBar::item { background: transparent; padding: 6px 10px; border-radius: 10px; font-weight: 500; }
QMenuBar::item:selected { background: ${sel_bg}; }
QMenu {
    background: ${popup_bg};
    border: 1px solid ${card_border};
    border-radius: 16px;
    padding: 8px;
}
QMenu::item { padding: 10px 12px; border-radius: 12px; font-weight: 500; background: transparent; }
QMenu::item:selected { background: ${sel_bg}; color: ${sel_text}; }
QMenu::item:disabled { color: ${btn_disabled_text}; }
QMenu::separator { height: 1px; background: ${line}; margin: 6px 6px; }

/* ---------- Tabs ---------- */
QTabWidget::pane {
    background: ${pane_bg};
    border: 1px solid ${card_border};
    border-radius: 20px;
}
/* Tabs are measured with the bar's font: give it the selected tab's weight so
   no label is wider than its tab. */
QTabBar { qproperty-drawBase: 0; background: transparent; font-weight: 800; }
QTabBar::tab {
    background: ${tab_bg};
    color: ${text};
    border: 1px solid ${card_border};
    border-bottom: none;
    padding: 9px 20px;
    min-width: 120px;
    margin: 8px 8px 0px 8px;
    border-top-left-radius: 16px;
    border-top-right-radius: 16px;
    font-weight: 600;
}
QTabBar::tab:selected {
    background: ${pane_bg};
    border-bottom: 3px solid #6366F1;
    font-weight: 800;
}
QTabBar::tab:!selected { margin-top: 18px; }
QTabBar::tab:hover { background: ${faint}; }
@light QTabBar::tab:focus { outline: none; border-color: ${input_hover}; }

/* ---------- Tables and headers ---------- */
QTableWidget, QTableView {
    background: ${table_bg};
    alternate-background-color: ${alt_row};
    border: 1px solid ${card_border};
    border-radius: 16px;
    gridline-color: ${line};
    selection-background-color: ${sel_bg};
    selection-color: ${sel_text};
}
QHeaderView { background: transparent; }
QHeaderView::section {
    background: ${header_bg};
    color: ${text};
    padding: 10px;
    border: none;
    border-bottom: 1px solid ${line};
    font-weight: 600;
}
QTableCornerButton::section { background: ${header_bg}; border: none; }

/* ---------- Scroll bars ---------- */
QScrollBar:vertical { background: transparent; width: 10px; margin: 12px 3px 12px 3px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 3px 12px 3px 12px; }
QScrollBar::handle:vertical { background: ${handle}; border-radius: 6px; min-height: 34px; }
QScrollBar::handle:horizontal { background: ${handle}; border-radius: 6px; min-width: 34px; }
QScrollBar::handle:hover { background: ${handle_hover}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

/* ---------- Tooltip ---------- */
QToolTip {
    background: rgba(15, 23, 42, 0.96);
    color: #FFFFFF;
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 12px;
    padding: 8px 10px;
}

/* ---------- Status bar ---------- */
QStatusBar { background: ${status_bg}; border-top: 1px solid ${status_line}; }
QStatusBar QLabel { padding: 0px 6px; font-weight: 500; }
QStatusBar::item { border: none; }

/* ---------- Progress bar and progress dialog ---------- */
QProgressBar {
    background: ${input_bg};
    border: 1px solid ${input_border};
    border-radius: 10px;
    height: 16px;
    text-align: center;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #6366F1, stop:1 #3B82F6);
    border-radius: 10px;
}
QProgressDialog { background: ${dialog_bg}; }

/* ---------- Check boxes: a switch ---------- */
QCheckBox { spacing: 10px; font-weight: 500; background: transparent; }
QCheckBox::indicator { width: 44px; height: 24px; image: url("${res}/toggle_off.png"); }
QCheckBox::indicator:checked { image: url("${res}/toggle_on.png"); }
QCheckBox::indicator:disabled { opacity: 0.45; }

/* ---------- Dialogs and message boxes ---------- */
QDialog { background: ${dialog_bg}; }
QMessageBox {
    background: ${dialog_bg};
    border: 1px solid ${card_border};
    border-radius: 18px;
}
QMessageBox QLabel#qt_msgbox_label { font-size: 13px; font-weight: 600; }
@light QMessageBox QLabel#qt_msgboxex_icon_label { padding-right: 8px; }

/* ---------- HACCP top bar ---------- */
#HaccpTopBar {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 ${banner_a}, stop:1 ${banner_b});
    border-radius: 10px;
}
#HaccpTopBar QLabel { color: #FFFFFF; background: transparent; }
#HaccpTopBar #HaccpTopBarTitle { color: #FFFFFF; font-size: 18px; font-weight: 800; }
#HaccpTopBar #HaccpSessionCard {
    background: rgba(2, 6, 23, 0.16);
    border: 1px solid rgba(255, 255, 255, 0.22);
    border-radius: 18px;
    min-width: 460px;
}
#HaccpTopBar #HaccpAvatarBubble {
    background: rgba(255, 255, 255, 0.18);
    border: 1px solid rgba(255, 255, 255, 0.28);
    border-radius: 20px;
}
#HaccpTopBar #HaccpAvatarBubble[state="on"] {
    background: rgba(255, 255, 255, 0.34);
    border: 1px solid rgba(255, 255, 255, 0.60);
}
#HaccpTopBar #HaccpAvatarText { color: #FFFFFF; font-weight: 900; }
#HaccpTopBar #HaccpUserName { color: #FFFFFF; font-weight: 750; }
#HaccpTopBar #HaccpUserMeta { color: rgba(255, 255, 255, 0.92); }
#HaccpStatusChip { border-radius: 999px; padding: 4px 10px; font-weight: 750; }
#HaccpTopBar #HaccpStatusChip {
    background: rgba(2, 6, 23, 0.22);
    color: #FFFFFF;
    border: 1px solid rgba(255, 255, 255, 0.28);
}
#HaccpTopBar #HaccpStatusChip[state="on"] {
    background: rgba(21, 128, 61, 0.55);
    color: #FFFFFF;
    border: 1px solid rgba(34, 197, 94, 0.60);
}
#HaccpStatusChip[state="ok"] { background: ${ok_bg}; color: ${ok_text}; border: 1px solid ${ok_border}; }
#HaccpStatusChip[state="danger"] { background: ${danger_bg}; color: ${danger_text}; border: 1px solid ${danger_border}; }
#HaccpTopBar QPushButton#HaccpBtnPrimary, #HaccpTopBar QPushButton#HaccpBtnSecondary,
#HaccpTopBar QPushButton#HaccpBtnGhost, #HaccpTopBar QPushButton#HaccpBtnDanger {
    border-radius: 16px;
    padding: 10px 14px;
    font-weight: 650;
}
#HaccpTopBar QPushButton#HaccpBtnPrimary { background: rgba(255, 255, 255, 0.92); color: #0F172A; border: none; }
#HaccpTopBar QPushButton#HaccpBtnPrimary:hover { background: #FFFFFF; }
#HaccpTopBar QPushButton#HaccpBtnSecondary { background: rgba(2, 6, 23, 0.22); color: #FFFFFF; border: none; }
#HaccpTopBar QPushButton#HaccpBtnSecondary:hover { background: rgba(2, 6, 23, 0.32); }
#HaccpTopBar QPushButton#HaccpBtnGhost {
    background: transparent;
    color: #FFFFFF;
    border: 1px solid rgba(255, 255, 255, 0.45);
}
#HaccpTopBar QPushButton#HaccpBtnGhost:hover { background: rgba(255, 255, 255, 0.12); }
#HaccpTopBar QPushButton#HaccpBtnDanger {
    background: rgba(239, 68, 68, 0.28);
    color: #FFFFFF;
    border: 1px solid rgba(239, 68, 68, 0.55);
}

/* ---------- HACCP dashboard tiles ---------- */
#DashboardTile {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${tile_a}, stop:1 ${tile_b});
    border: 1px solid ${card_border};
    border-radius: 22px;
}
#DashboardTile[hovered="true"] {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 ${tile_hover_a}, stop:1 ${tile_hover_b});
    border: 1px solid rgba(99, 102, 241, 0.55);
}
#HaccpTileAccent {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6366F1, stop:1 #3B82F6);
    border-radius: 3px;
}
#HaccpTileChevron, #DashboardIcon, #HaccpUserAvatarGlyph {
    font-family: "Segoe Fluent Icons", "Segoe MDL2 Assets", "Segoe UI Symbol";
    font-size: 18px;
}
#HaccpTileChevron { color: ${faint_glyph}; }
#DashboardTile[hovered="true"] #HaccpTileChevron { color: #6366F1; }
#DashboardIconBadge { background: ${badge_bg}; border-radius: 18px; padding: 7px; }
#DashboardIcon { color: ${glyph}; }
@light #DashboardIconPng { min-width: 22px; max-width: 22px; min-height: 22px; max-height: 22px; }
#DashboardKpiTitle { font-size: 12px; }
#DashboardKpiValue { font-size: 15px; font-weight: 800; }
#DashboardKpiSub { font-size: 12px; color: ${muted}; }
@light #DashboardTileGo { font-weight: 650; }

/* ---------- Temperature cards ---------- */
@light #FridgeCard, #temp_card { background: ${card_bg}; border: 1px solid ${card_border}; border-radius: 18px; }
@light #FridgeCardTitle { font-size: 14px; font-weight: 800; }
@light #FridgeCardSub, #FridgeCardInfo { color: ${muted}; }
@light #FridgeCardBadge, #temp_badge { background: ${badge_bg}; color: ${glyph}; border-radius: 999px; padding: 4px 10px; font-weight: 750; }
@light QPushButton#FridgeCardBtnPrimary, QPushButton#FridgeCardBtn { background: ${faint}; color: ${text}; border: 1px solid ${card_border}; border-radius: 14px; padding: 8px 12px; }
@light QPushButton#FridgeCardBtnPrimary { background: ${sel_bg}; border: 1px solid ${input_hover}; font-weight: 650; }
@light QPushButton#FridgeCardBtnPrimary:hover, QPushButton#FridgeCardBtn:hover { border: 1px solid ${input_focus}; }

/* ---------- HACCP sign-in, user selector and users administration ---------- */
QDialog#HaccpAuthDialog {
    background: ${dialog_bg};
    border: 1px solid ${card_border};
    border-radius: 20px;
}
#HaccpAuthTitle { font-size: 18px; font-weight: 800; }
#HaccpAuthSubtitle { font-size: 12px; color: ${muted}; }
#HaccpAuthCard {
    background: ${card_bg};
    border: 1px solid ${card_border};
    border-radius: 20px;
}
#HaccpUserBubble {
    background: ${card_bg};
    border: 1px solid ${card_border};
    border-radius: 22px;
}
#HaccpUserBubble:hover { background: ${faint}; border: 1px solid ${input_hover}; }
#HaccpUserBubble[selected="true"] { background: ${sel_bg}; border: 2px solid ${input_focus}; }
#HaccpUserBubble[inactive="true"] { opacity: ${inactive_opacity}; background: ${faint}; }
#HaccpUserAvatarBadge { background: ${badge_bg}; border-radius: 18px; padding: 6px; }
#HaccpUserAvatarGlyph { color: ${glyph}; }
#HaccpUserName { font-size: 14px; font-weight: 800; }
#HaccpUserMeta { font-size: 12px; color: ${muted}; }
#HaccpAuthError {
    color: ${danger_text};
    background: ${danger_bg};
    border: 1px solid ${danger_border};
    border-radius: 14px;
    padding: 8px 10px;
    font-weight: 700;
}
@light #HaccpAuthActions { background: ${faint}; border-radius: 18px; }
@light QPushButton#HaccpBtnSecondary { background: ${faint}; color: ${text}; border: 1px solid ${card_border}; border-radius: 16px; padding: 10px 14px; }
@light QPushButton#HaccpBtnSecondary:hover { border: 1px solid ${input_hover}; }
@light QPushButton#HaccpBtnDanger { background: ${danger_bg}; color: #B91C1C; border: 1px solid ${danger_border}; border-radius: 16px; padding: 10px 14px; }
@light QPushButton#HaccpBtnDanger:hover { background: rgba(239, 68, 68, 0.20); }

/* ---------- Side navigation buttons ---------- */
QPushButton[nav="true"] {
    background: transparent;
    color: ${text};
    text-align: left;
    border: none;
    border-radius: 14px;
    padding: 10px 12px;
    font-weight: 550;
}
QPushButton[nav="true"]:hover { background: ${faint}; }
QPushButton[nav="true"][active="true"] { background: ${sel_bg}; font-weight: 650; }
)QSS";

using Palette = QHash<QString, QString>;

// Values for the light sheet, keyed by the names the template writes as ${name}. Each value is
// pasted into the sheet as text, so it must be valid style-sheet syntax for the property using it:
// a colour, or a bare number for inactive_opacity. A name missing here stays as ${name} in the
// sheet.
Palette light_palette() {
    // Built anew on each call; theme_values keeps one copy in a static, and cached_sheet calls
    // this only when a sheet is first built. If a key were repeated in this list, only one of its
    // values would be kept.
    return {
        {"bg", "#F6F7FB"},
        {"text", "#0F172A"},
        {"sel_bg", "rgba(99, 102, 241, 0.22)"},
        {"sel_text", "#0F172A"},
        {"card_bg", "rgba(255, 255, 255, 0.98)"},
        {"card_border", "rgba(2, 6, 23, 0.10)"},
        {"card_title", "#334155"},
        {"input_bg", "rgba(255, 255, 255, 0.98)"},
        {"input_border", "rgba(2, 6, 23, 0.14)"},
        {"input_hover", "rgba(99, 102, 241, 0.35)"},
        {"input_focus", "rgba(99, 102, 241, 0.85)"},
        {"popup_bg", "#FFFFFF"},
        {"dialog_bg", "rgba(255, 255, 255, 0.98)"},
        {"pane_bg", "rgba(255, 255, 255, 0.86)"},
        {"tab_bg", "rgba(255, 255, 255, 0.60)"},
        {"table_bg", "rgba(255, 255, 255, 0.92)"},
        {"header_bg", "rgba(2, 6, 23, 0.03)"},
        {"alt_row", "rgba(2, 6, 23, 0.02)"},
        {"tool_bg", "rgba(255, 255, 255, 0.75)"},
        {"status_bg", "rgba(255, 255, 255, 0.75)"},
        {"status_line", "rgba(2, 6, 23, 0.08)"},
        {"handle", "rgba(2, 6, 23, 0.22)"},
        {"handle_hover", "rgba(2, 6, 23, 0.32)"},
        {"btn_a", "#4F46E5"},
        {"btn_b", "#2563EB"},
        {"btn_hover_a", "#4338CA"},
        {"btn_hover_b", "#1D4ED8"},
        {"btn_pressed_a", "#3730A3"},
        {"btn_pressed_b", "#1E40AF"},
        {"btn_disabled_bg", "rgba(2, 6, 23, 0.08)"},
        {"btn_disabled_text", "rgba(15, 23, 42, 0.35)"},
        {"line", "rgba(2, 6, 23, 0.08)"},
        {"faint", "rgba(99, 102, 241, 0.08)"},
        {"muted", "#5B6B82"},
        {"ok_bg", "rgba(34, 197, 94, 0.14)"},
        {"ok_border", "rgba(34, 197, 94, 0.35)"},
        {"ok_text", "#14532D"},
        {"danger_bg", "rgba(239, 68, 68, 0.12)"},
        {"danger_border", "rgba(239, 68, 68, 0.30)"},
        {"danger_text", "#7F1D1D"},
        {"tile_a", "rgba(255, 255, 255, 0.98)"},
        {"tile_b", "rgba(238, 242, 255, 0.90)"},
        {"tile_hover_a", "rgba(238, 242, 255, 1.0)"},
        {"tile_hover_b", "rgba(224, 231, 255, 0.95)"},
        {"badge_bg", "rgba(99, 102, 241, 0.12)"},
        {"glyph", "#4F46E5"},
        {"faint_glyph", "rgba(15, 23, 42, 0.30)"},
        {"inactive_opacity", "0.75"},
        // Colours for the pages' own sheets: the same names in both palettes.
        {"on_accent", "#FFFFFF"},
        {"accent", "#0070C9"},
        {"accent_hover", "#005EA6"},
        {"accent_pressed", "#004C87"},
        {"banner_a", "#0070C9"},
        {"banner_b", "#005EA6"},
        {"surface", "#FFFFFF"},
        {"surface_alt", "#F8FAFC"},
        {"text_2", "#4B5563"},
        {"link", "#005EA6"},
        {"soft_btn_bg", "#E8F1FB"},
        {"soft_btn_hover", "#D9E9FA"},
        {"soft_btn_border", "#CFE0F5"},
        {"chip_bg", "#EEF0F4"},
        {"info_bg", "#E0EFFF"},
        {"info_border", "rgba(0, 120, 215, 0.18)"},
        {"info_text", "#0B5CAB"},
        {"violet_bg", "rgba(124, 58, 237, 0.10)"},
        {"violet_border", "rgba(124, 58, 237, 0.18)"},
        {"violet_text", "#5B21B6"},
        {"warn_bg", "#FEF3C7"},
        {"warn_border", "rgba(217, 119, 6, 0.30)"},
        {"warn_text", "#92400E"},
        {"ok_strong", "#15803D"},
        {"danger_strong", "#B91C1C"},
        {"overlay", "rgba(255, 255, 255, 0.75)"},
        {"accent_ink", "#1E1B4B"},
        // The chosen one among choices side by side (a filled chip among outlined ones).
        {"choice_bg", "#4F46E5"},
        {"choice_text", "#FFFFFF"},
        {"stripe", "#F0F0F0"},
        {"group_row", "#ADD8E6"},
        {"name_row", "#D3D3D3"},
        {"row_action_bg", "#E0E7FF"},
        {"row_action_border", "rgba(67, 56, 202, 0.35)"},
        {"row_action_hover", "#C7D2FE"},
        {"row_action_glyph", "#312E81"},
    };
}

// Values for the dark sheet under the same names as light_palette; a name added to one palette
// must be added to the other, or the theme lacking it shows ${name} literally where it is used.
Palette dark_palette() {
    // Listed in the same order as light_palette, name by name, which makes a missing pair easy to
    // spot.
    return {
        {"bg", "#070B16"},
        {"text", "#E5E7EB"},
        {"sel_bg", "rgba(99, 102, 241, 0.30)"},
        {"sel_text", "#FFFFFF"},
        {"card_bg", "rgba(255, 255, 255, 0.04)"},
        {"card_border", "rgba(255, 255, 255, 0.08)"},
        {"card_title", "rgba(226, 232, 240, 0.90)"},
        {"input_bg", "rgba(255, 255, 255, 0.06)"},
        {"input_border", "rgba(255, 255, 255, 0.10)"},
        {"input_hover", "rgba(99, 102, 241, 0.30)"},
        {"input_focus", "rgba(99, 102, 241, 0.85)"},
        {"popup_bg", "#0B1220"},
        {"dialog_bg", "rgba(11, 18, 32, 0.98)"},
        {"pane_bg", "rgba(255, 255, 255, 0.05)"},
        {"tab_bg", "rgba(255, 255, 255, 0.06)"},
        {"table_bg", "rgba(255, 255, 255, 0.03)"},
        {"header_bg", "rgba(255, 255, 255, 0.05)"},
        {"alt_row", "rgba(255, 255, 255, 0.02)"},
        {"tool_bg", "rgba(255, 255, 255, 0.06)"},
        {"status_bg", "rgba(255, 255, 255, 0.03)"},
        {"status_line", "rgba(255, 255, 255, 0.08)"},
        {"handle", "rgba(255, 255, 255, 0.22)"},
        {"handle_hover", "rgba(255, 255, 255, 0.30)"},
        {"btn_a", "#4F46E5"},
        {"btn_b", "#2563EB"},
        {"btn_hover_a", "#7C3AED"},
        {"btn_hover_b", "#2563EB"},
        {"btn_pressed_a", "#6D28D9"},
        {"btn_pressed_b", "#1D4ED8"},
        {"btn_disabled_bg", "rgba(255, 255, 255, 0.08)"},
        {"btn_disabled_text", "rgba(226, 232, 240, 0.35)"},
        {"line", "rgba(255, 255, 255, 0.08)"},
        {"faint", "rgba(99, 102, 241, 0.12)"},
        {"muted", "rgba(226, 232, 240, 0.65)"},
        {"ok_bg", "rgba(34, 197, 94, 0.16)"},
        {"ok_border", "rgba(34, 197, 94, 0.35)"},
        {"ok_text", "rgba(187, 247, 208, 0.95)"},
        {"danger_bg", "rgba(239, 68, 68, 0.16)"},
        {"danger_border", "rgba(239, 68, 68, 0.35)"},
        {"danger_text", "rgba(254, 202, 202, 0.95)"},
        {"tile_a", "rgba(255, 255, 255, 0.05)"},
        {"tile_b", "rgba(99, 102, 241, 0.06)"},
        {"tile_hover_a", "rgba(99, 102, 241, 0.10)"},
        {"tile_hover_b", "rgba(59, 130, 246, 0.12)"},
        {"badge_bg", "rgba(99, 102, 241, 0.20)"},
        {"glyph", "#A5B4FC"},
        {"faint_glyph", "rgba(226, 232, 240, 0.35)"},
        {"inactive_opacity", "0.70"},
        // Colours for the pages' own sheets: the same names in both palettes.
        {"on_accent", "#FFFFFF"},
        {"accent", "#0070C9"},
        {"accent_hover", "#005EA6"},
        {"accent_pressed", "#004C87"},
        {"banner_a", "#0070C9"},
        {"banner_b", "#005EA6"},
        {"surface", "#11151F"},
        {"surface_alt", "#171C28"},
        {"text_2", "#CBD5E1"},
        {"link", "#93C5FD"},
        {"soft_btn_bg", "rgba(59, 130, 246, 0.18)"},
        {"soft_btn_hover", "rgba(59, 130, 246, 0.28)"},
        {"soft_btn_border", "rgba(59, 130, 246, 0.40)"},
        {"chip_bg", "rgba(255, 255, 255, 0.08)"},
        {"info_bg", "rgba(59, 130, 246, 0.18)"},
        {"info_border", "rgba(59, 130, 246, 0.35)"},
        {"info_text", "#BFDBFE"},
        {"violet_bg", "rgba(139, 92, 246, 0.18)"},
        {"violet_border", "rgba(139, 92, 246, 0.35)"},
        {"violet_text", "#DDD6FE"},
        {"warn_bg", "rgba(245, 158, 11, 0.16)"},
        {"warn_border", "rgba(245, 158, 11, 0.35)"},
        {"warn_text", "#FDE68A"},
        {"ok_strong", "#86EFAC"},
        {"danger_strong", "#FCA5A5"},
        {"overlay", "rgba(7, 11, 22, 0.80)"},
        {"accent_ink", "#C7D2FE"},
        {"choice_bg", "#A5B4FC"},
        {"choice_text", "#0B1220"},
        {"stripe", "#161B26"},
        {"group_row", "#1E3A5F"},
        {"name_row", "#252A36"},
        {"row_action_bg", "#312E81"},
        {"row_action_border", "rgba(165, 180, 252, 0.45)"},
        {"row_action_hover", "#3730A3"},
        {"row_action_glyph", "#E0E7FF"},
    };
}

// The sheets' images are looked up in the program folder, wherever the
// program was started from.
QString resources_dir() { return program_dir() + QStringLiteral("/ressources"); }

// Replaces every ${name} in one left-to-right pass, copying the text between matches as it is. A
// value put in is never scanned again, so a value containing ${...} stays literal; "color:
// ${text};" with the light palette gives "color: #0F172A;".
QString fill_roles(const QString& text, const Palette& palette) {
    // Names are lower-case letters, digits and underscores only, so "${Text}" or "${ text }" do
    // not match and pass through unchanged; static so the pattern is compiled once for every call.
    static const QRegularExpression token(QStringLiteral("\\$\\{([a-z_0-9]+)\\}"));
    QString result;
    // Index just past the previous match; text before the first match and after the last one is
    // copied from here.
    int last = 0;
    // globalMatch yields matches in order and without overlap, so last only moves forward.
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the previous match and this one, e.g. "color: " before
        // ${text}.
        result += text.midRef(last, m.capturedStart() - last);
        // captured(1) is the bare name for the lookup, and captured(0), e.g. "${nope}", is what
        // value() returns when the name is absent.
        result += palette.value(m.captured(1), m.captured(0));  // a missing colour stays visible
        // The next copy starts right after this token's closing brace.
        last = m.capturedEnd();
    }
    // Tail after the last match; with no match at all this copies the whole text, so text without
    // tokens comes back equal.
    result += text.midRef(last);
    return result;
}

// Turns one palette into a finished sheet: the template is split on newlines, "@light " lines are
// kept without that prefix for the light sheet and dropped for the dark one, then the lines are
// joined and the tokens filled. The palette is taken by value, so adding "res" leaves the caller's
// hash untouched.
QString build_sheet(Palette palette, bool light) {
    // res is in neither palette; adding it here makes the template's url("${res}/…") images point
    // into the program folder's ressources directory, e.g. "${res}/toggle_on.png" becomes that
    // folder plus "/toggle_on.png".
    palette.insert(QStringLiteral("res"), resources_dir());
    QStringList lines;
    // Decoded as UTF-8 on each build, which happens once per cache key.
    const QString text = QString::fromUtf8(kTemplate);
    // Filtering works line by line, so an @light rule must fit on one line: the continuation lines
    // of a multi-line rule would stay in the dark sheet too.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The prefix must open the line, space included; an indented "@light" or one followed by a
        // tab is kept as it is in both sheets.
        if (line.startsWith(QLatin1String("@light "))) {
            // mid(7) drops exactly the seven characters of "@light ": "@light QLabel { color:
            // ${text}; }" becomes "QLabel { color: ${text}; }".
            if (light) lines << line.mid(7);
        } else {
            // Every other line, comments and blank lines included, goes into both sheets.
            lines << line;
        }
    }
    // Joining with '\n' restores the breaks removed by split; tokens are filled only after
    // filtering, so the dark sheet never carries values for the lines it dropped.
    return fill_roles(lines.join(QLatin1Char('\n')), palette);
}

// Built once per run and theme: start-up, the window and the settings page
// each ask for the sheet.
QString cached_sheet(bool light) {
    // Function-local statics are created once, on the first call; the mutex then serialises every
    // lookup and build, so two threads asking at once build a sheet only once.
    static QMutex mutex;
    // Key to finished sheet; entries are never removed, so it holds one sheet per theme and
    // resources folder seen during the run.
    static QHash<QString, QString> sheets;
    // The key is, e.g., "light:" followed by the folder path; if resources_dir() returned another
    // path, a new sheet with new image paths would be built instead of reusing the old one.
    const QString key = (light ? QStringLiteral("light:") : QStringLiteral("dark:")) + resources_dir();
    // Locked only after the key is computed, so resources_dir() runs outside the lock.
    QMutexLocker lock(&mutex);
    // A hit returns the stored sheet without rebuilding it.
    auto it = sheets.constFind(key);
    // Built while the lock is held, so a second caller waits for the first build instead of
    // starting its own; insert returns an iterator to the new entry, which the next line reads.
    if (it == sheets.constEnd()) it = sheets.insert(key, build_sheet(light ? light_palette() : dark_palette(), light));
    // Returned by value; the entry stays cached for the next call.
    return *it;
}

}  // namespace

// The full light sheet, built on the first call and cached after.
QString light_theme() { return cached_sheet(true); }
// The full dark sheet, without any of the @light lines.
QString dark_theme() { return cached_sheet(false); }

// Returns a theme's palette for pages that build their own sheets. Only the exact text "dark"
// selects the dark palette; "Dark", "" or any other name gives the light one. The result has no
// "res" entry, since only build_sheet adds it.
QHash<QString, QString> theme_values(const QString& theme) {
    // Static locals: each palette is built once, at the first call.
    static const Palette light = light_palette();
    static const Palette dark = dark_palette();
    // A copy of the stored hash is returned; changes the caller makes do not reach the static
    // palettes.
    return theme == QLatin1String("dark") ? dark : light;
}

// Uses the same fill_roles as the built-in sheets, so an unknown name, ${res} included, stays in
// the text.
QString fill_theme_roles(const QString& text, const QString& theme) {
    // Text without "${" cannot hold a token, so it is returned as it is, without fetching the
    // palette or running the pattern.
    if (!text.contains(QLatin1String("${"))) return text;
    return fill_roles(text, theme_values(theme));
}

}  // namespace cuivrane
