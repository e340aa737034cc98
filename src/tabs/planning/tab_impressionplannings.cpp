/*
 * Shows the planning sheet of one area for one ISO week in a web preview, and saves it as a PDF or
 * prints it through ui::ReportOutput. refresh reads the list of areas, then the stored weeks of
 * the chosen area into IsoWeekSpinBox, then rebuilds the HTML. The preview reloads only when that
 * HTML has changed. refresh runs at construction, on show, on focus and every five seconds while
 * the page is visible. Changes the user makes pass tell=true, so their failures open an error box.
 * Timer refreshes only log the first failure of a run, which tick_failing_ tracks. The zoom from
 * the buttons is multiplied by a fit factor taken from the width of the preview's viewport.
 */
#include "tabs/planning/tab_impressionplannings.h"

#include "tabs/planning/planning_sheet.h"
#include "tabs/planning/plannings_store.h"
#include "tabs/planning/tab_planning_errors.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/report_output.h"
#include "ui/top_window.h"
#include "utils/clock.h"
#include "utils/file_names.h"
#include "utils/log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cuivrane {

using namespace planning;

namespace {

// Interval of the refresh timer. Ticks that arrive while the page is hidden do nothing.
constexpr int kRefreshMs = 5000;
// Rendering starts this long after the document has loaded, so its fonts settle.
constexpr int kExportWaitMs = 5000;
// Weeks further than this from today are not offered (a stray year in a
// stored key would otherwise make the range run over centuries).
constexpr int kYearSpan = 100;

// Gives "week (year)"; for example, week 7 of 2025 reads "7 (2025)". valueFromText and validate
// compare typed text against this same form.
QString week_text(const IsoWeek& w) { return QStringLiteral("%1 (%2)").arg(w.week).arg(w.year); }

// Styled push button: white text on `colour`, changing to `hover` under the mouse.
QPushButton* action_button(QWidget* parent, const QString& text, const QString& name, const QString& colour,
                           const QString& hover) {
    QPushButton* b = ui::named_button(parent, text, name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                    " padding: 8px 16px; }"
                                    "QPushButton:hover { background-color: %2; }")
                         .arg(colour, hover));
    return b;
}

}  // namespace

// ---------------------------------------------------------------- week spin box

IsoWeekSpinBox::IsoWeekSpinBox(QWidget* parent) : QSpinBox(parent) {
    // Until set_weeks receives stored weeks, the box spans every week of the current year and
    // starts on today's week.
    const IsoWeek now = current_iso_week();
    set_weeks({1, now.year}, {iso_weeks_in_year(now.year), now.year}, now, now);
}

// Steps one week at a time from `first` until `last` is reached or passed. If `last` lies before
// `first`, the list holds `first` alone. For example, first 10 (2025) and last 12 (2025) give
// three entries, and the spin values run 0 to 2.
void IsoWeekSpinBox::set_weeks(const IsoWeek& first, const IsoWeek& last, const IsoWeek& keep,
                               const IsoWeek& fallback) {
    QList<IsoWeek> weeks{first};
    while (weeks.last() != last && (weeks.last().year < last.year
                                    || (weeks.last().year == last.year && weeks.last().week < last.week)))
        weeks.append(step_iso_week(weeks.last(), 1));
    weeks_ = weeks;
    int index = weeks_.indexOf(keep);
    // A `keep` outside the list falls back to `fallback`. If that is missing too, indexOf's -1
    // becomes index 0.
    if (index < 0) index = std::max(0, int(weeks_.indexOf(fallback)));
    // The spin box value is an index into weeks_, not a week number.
    setRange(0, weeks_.size() - 1);
    setValue(index);
    // The same index may now stand for another week: the text follows.
    lineEdit()->setText(textFromValue(value()));
}

// A value outside the list shows the first week.
QString IsoWeekSpinBox::textFromValue(int value) const { return week_text(weeks_.value(value, weeks_.value(0))); }

// Tries an exact "week (year)" match first. Failing that, it takes the leading digits as a week in
// the current value's year. Otherwise it keeps the current value. For example, with 12 (2025)
// shown, typing "15" selects 15 (2025) if that week is listed.
int IsoWeekSpinBox::valueFromText(const QString& text) const {
    for (int i = 0; i < weeks_.size(); ++i)
        if (week_text(weeks_.at(i)) == text.trimmed()) return i;
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    if (m.hasMatch()) {
        // A week number alone: that week in the year of the current value.
        const int year = week().year;
        const int i = weeks_.indexOf(IsoWeek{m.captured(1).toInt(), year});
        if (i >= 0) return i;
    }
    return value();
}

// Only listed weeks are Acceptable. Partial text such as "", "15", "15 (" or "15 (20" is
// Intermediate so typing can go on. A complete week that is not in the list, such as "60 (2025)",
// also stays Intermediate. Anything else is Invalid.
QValidator::State IsoWeekSpinBox::validate(QString& text, int& pos) const {
    Q_UNUSED(pos);
    for (const IsoWeek& w : weeks_)
        if (week_text(w) == text.trimmed()) return QValidator::Acceptable;
    static const QRegularExpression partial(QStringLiteral("^\\s*\\d*\\s*(\\(\\s*\\d*\\s*\\)?)?\\s*$"));
    return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

// ---------------------------------------------------------------- page

ImpressionExportTabWidget::ImpressionExportTabWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImpressionExportTabWidget"));
    // A store failure here only logs. build_html then throws, and the preview shows that error in
    // place of the sheet.
    try {
        init_plannings_db();
    } catch (const std::exception& e) {
        log::warning(QStringLiteral("[Plannings] préparation de la base pour l'impression : ")
                     + QString::fromUtf8(e.what()));
    }
    // The window is looked up each time it is needed rather than kept as a fixed pointer.
    output_ = new ui::ReportOutput(this, [] { return ui::get_main_window(); });
    output_->set_export_wait_ms(kExportWaitMs);
    // The sheet is an A4 landscape document; "Paysage" only turns the printed pages.
    output_->set_orientation(QPageLayout::Landscape);
    build_ui();
    // The first refresh runs before the timer starts, so the page opens with data.
    refresh();
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("refresh_timer"));
    timer_->setInterval(kRefreshMs);
    // A hidden page is brought up to date when it is shown again.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh();
    });
    timer_->start();
}

void ImpressionExportTabWidget::build_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("<h2>") + tr("IMPRESSION & EXPORT PLANNINGS").toHtmlEscaped()
                                   + QStringLiteral("</h2>"),
                               this);
    heading->setObjectName(QStringLiteral("impression_plannings_title"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(tr("PLANNING :"), this));
    area_combo_ = new QComboBox(this);
    area_combo_->setObjectName(QStringLiteral("area_combo"));
    area_combo_->setMinimumContentsLength(12);
    area_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choices->addWidget(area_combo_);
    choices->addWidget(new QLabel(tr("SEMAINE N° :"), this));
    week_spin_ = new IsoWeekSpinBox(this);
    week_spin_->setObjectName(QStringLiteral("week_spin"));
    // Wide enough for a two-digit week and a four-digit year, plus room for the arrows.
    week_spin_->setMinimumWidth(week_spin_->fontMetrics().horizontalAdvance(QStringLiteral("53 (2026)")) + 40);
    choices->addWidget(week_spin_);
    choices->addWidget(new QLabel(tr("Orientation :"), this));
    orientation_combo_ = new QComboBox(this);
    orientation_combo_->setObjectName(QStringLiteral("orientation_combo"));
    orientation_combo_->addItem(tr("Portrait"), QStringLiteral("Portrait"));
    orientation_combo_->addItem(tr("Paysage"), QStringLiteral("Paysage"));
    // Landscape is preselected. Only print_document reads this choice.
    orientation_combo_->setCurrentIndex(1);
    choices->addWidget(orientation_combo_);
    recap_check_ = new QCheckBox(tr("Afficher le récapitulatif"), this);
    recap_check_->setObjectName(QStringLiteral("recap_check"));
    recap_check_->setChecked(true);
    horaires_check_ = new QCheckBox(tr("Afficher les horaires"), this);
    horaires_check_->setObjectName(QStringLiteral("horaires_check"));
    horaires_check_->setChecked(true);
    choices->addStretch();
    layout->addLayout(choices);
    // The switches on a line of their own, so nothing is cut at 1200 pixels.
    auto* switches = new QHBoxLayout;
    switches->addWidget(recap_check_);
    switches->addWidget(horaires_check_);
    switches->addStretch();
    layout->addLayout(switches);

    auto* actions = new QHBoxLayout;
    QPushButton* pdf = action_button(this, tr("EXPORTER PDF"), QStringLiteral("export_pdf_button"),
                                     QStringLiteral("#2E7D32"), QStringLiteral("#1B5E20"));
    QPushButton* print = action_button(this, tr("IMPRIMER"), QStringLiteral("print_button"),
                                       QStringLiteral("#1565C0"), QStringLiteral("#0D47A1"));
    actions->addWidget(pdf);
    actions->addWidget(print);
    actions->addStretch();
    layout->addLayout(actions);

    preview_ = ui::add_preview_view(this, layout);
    // eventFilter reapplies the zoom when this viewport is resized, so the fit factor follows the
    // visible width.
    preview_->parentWidget()->installEventFilter(this);  // the scroll area's viewport

    auto* zoom = new QHBoxLayout;
    QPushButton* zoom_in_button = ui::named_button(this, tr("ZOOM +"), QStringLiteral("zoom_in_button"));
    QPushButton* zoom_out_button = ui::named_button(this, tr("ZOOM -"), QStringLiteral("zoom_out_button"));
    zoom->addWidget(zoom_in_button);
    zoom->addWidget(zoom_out_button);
    zoom->addStretch();
    layout->addLayout(zoom);

    // refresh blocks these widgets' signals while it fills them, so these handlers run for the
    // user's own changes and report failures with a box.
    connect(area_combo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ImpressionExportTabWidget::on_area_changed);
    connect(week_spin_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { update_preview(true); });
    connect(recap_check_, &QCheckBox::toggled, this, &ImpressionExportTabWidget::on_switch_toggled);
    connect(horaires_check_, &QCheckBox::toggled, this, &ImpressionExportTabWidget::on_switch_toggled);
    connect(pdf, &QPushButton::clicked, this, &ImpressionExportTabWidget::export_pdf);
    connect(print, &QPushButton::clicked, this, &ImpressionExportTabWidget::print_document);
    connect(zoom_in_button, &QPushButton::clicked, this, &ImpressionExportTabWidget::zoom_in);
    connect(zoom_out_button, &QPushButton::clicked, this, &ImpressionExportTabWidget::zoom_out);
}

// Empty when there are no areas.
QString ImpressionExportTabWidget::current_area() const { return area_combo_->currentText(); }

IsoWeek ImpressionExportTabWidget::current_week() const { return week_spin_->week(); }

void ImpressionExportTabWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void ImpressionExportTabWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    refresh();
}

// Must be called from inside a catch block: `throw;` rethrows the active exception to read its
// message. Without `tell`, only the first failure of a run is logged, until a successful preview
// clears tick_failing_. With `tell`, it always logs and also shows the message.
void ImpressionExportTabWidget::report_failure(const QString& context, bool tell) {
    // A refresh logs once while the failure lasts, not every five seconds.
    if (!tick_failing_ || tell) log::exception(QStringLiteral("[Plannings] ") + context);
    tick_failing_ = true;
    if (!tell) return;
    try {
        throw;
    } catch (const std::exception& e) {
        ui::show_critical(ui::get_main_window(), tr("Erreur"), QString::fromUtf8(e.what()));
    }
}

// Stops at the first step that fails, so a failed read of the areas leaves the week range and the
// preview as they were.
void ImpressionExportTabWidget::refresh() {
    bool area_changed = false;
    if (!refresh_areas(&area_changed)) return;
    if (!refresh_weeks(area_changed)) return;
    update_preview();
}

// Reports through area_changed whether the selection had to move away from the remembered area.
bool ImpressionExportTabWidget::refresh_areas(bool* area_changed) {
    QStringList areas;
    try {
        areas = sheet_areas();
    } catch (const std::exception&) {
        report_failure(QStringLiteral("lecture des plannings pour l'impression"), false);
        return false;
    }
    const QString remembered = current_area();
    // Blocked so that refilling the combo does not call on_area_changed, which would refresh with
    // tell and open error boxes.
    const QSignalBlocker blocker(area_combo_);
    // The combo is rebuilt only when the item texts differ from the new list.
    if (areas != [this] {
            QStringList shown;
            for (int i = 0; i < area_combo_->count(); ++i) shown << area_combo_->itemText(i);
            return shown;
        }()) {
        area_combo_->clear();
        area_combo_->addItems(areas);
    }
    const int index = areas.indexOf(remembered);
    // The remembered area is kept when it is still listed. Otherwise the first area is chosen, or
    // none when the list is empty. For example, if "Salle" disappears from ["Bar", "Cuisine"],
    // "Bar" becomes current and area_changed is true.
    area_combo_->setCurrentIndex(index >= 0 ? index : (areas.isEmpty() ? -1 : 0));
    *area_changed = current_area() != remembered;
    return true;
}

// With no areas, the spin box is left as it is. Weeks are dropped when iso_week_monday rejects
// them or when they lie more than kYearSpan years from this year. The range runs from the first to
// the last week area_weeks returns.
bool ImpressionExportTabWidget::refresh_weeks(bool area_changed, bool tell) {
    if (area_combo_->count() == 0) return true;
    QList<IsoWeek> stored;
    try {
        const int this_year = current_iso_week().year;
        for (const IsoWeek& w : area_weeks(current_area()))
            if (iso_week_monday(w.week, w.year) && std::abs(w.year - this_year) <= kYearSpan) stored << w;
    } catch (const std::exception&) {
        report_failure(QStringLiteral("semaines du planning '%1'").arg(current_area()), tell);
        return false;
    }
    const QSignalBlocker blocker(week_spin_);
    // An area with no valid weeks offers only week 1 of this year.
    if (stored.isEmpty()) {
        const IsoWeek one{1, current_iso_week().year};
        week_spin_->set_weeks(one, one, one, one);
        return true;
    }
    const IsoWeek chosen = week_spin_->week();
    // A new area starts on the chosen week when it holds rows, else on its
    // first week; a refresh keeps any week of the range.
    const IsoWeek keep = (!area_changed || stored.contains(chosen)) ? chosen : stored.first();
    week_spin_->set_weeks(stored.first(), stored.last(), keep, stored.first());
    return true;
}

// Builds the sheet from the current area and week and the two switches.
QString ImpressionExportTabWidget::build_html() const {
    return generate_planning_html(current_area(), current_week(), recap_check_->isChecked(),
                                  horaires_check_->isChecked());
}

bool ImpressionExportTabWidget::update_preview(bool tell) {
    QString html;
    try {
        html = build_html();
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("aperçu du planning '%1'").arg(current_area()), tell);
        // The error page appears only when nothing has been shown yet; otherwise the last good
        // sheet stays on screen.
        if (preview_html_.isEmpty()) {
            // Nothing shown yet: say why instead of an empty view.
            preview_html_ = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>%1</p><p>%2</p>"
                                           "</body></html>")
                                .arg(tr("Impossible de lire les plannings.").toHtmlEscaped(),
                                     QString::fromUtf8(e.what()).toHtmlEscaped());
            ui::load_html(preview_, preview_html_);
            ++preview_loads_;
        }
        return false;
    }
    // A success ends the failing run, so the next failure is logged again.
    tick_failing_ = false;
    // Reloading an unchanged document would throw the reader back to its top.
    if (html != preview_html_) {
        preview_html_ = html;
        ui::load_html(preview_, preview_html_);
        ++preview_loads_;
    }
    // Reapplied even when the document is unchanged.
    apply_zoom();
    return true;
}

// The preview is only rebuilt when the weeks of the new area were read.
void ImpressionExportTabWidget::on_area_changed() {
    if (refresh_weeks(true, true)) update_preview(true);
}

void ImpressionExportTabWidget::on_switch_toggled() {
    // At least one table must stay. The schedule switch is turned back on with its signal blocked,
    // so this handler does not run again, and the preview still updates once.
    if (!recap_check_->isChecked() && !horaires_check_->isChecked()) {
        ui::show_warning(ui::get_main_window(), tr("Attention"),
                         tr("Au moins un tableau (horaires ou récapitulatif) doit être affiché."));
        const QSignalBlocker blocker(horaires_check_);
        horaires_check_->setChecked(true);
    }
    update_preview(true);
}

// Steps kept on tenths, so repeated steps never drift past the 0.2 floor.
void ImpressionExportTabWidget::zoom_in() {
    // Example: 0.2 + 0.1 gives 0.30000000000000004, which rounds back to 0.3. There is no upper
    // bound here; apply_zoom clamps the factor given to the engine.
    zoom_ = std::round((zoom_ + 0.1) * 10) / 10;
    apply_zoom();
}

void ImpressionExportTabWidget::zoom_out() {
    // Stops at 0.2. The small tolerance makes a rounded 0.2 count as the floor: 0.3 steps down to
    // 0.2, then no further.
    if (zoom_ > 0.2 + 1e-9) zoom_ = std::round((zoom_ - 0.1) * 10) / 10;
    apply_zoom();
}

void ImpressionExportTabWidget::apply_zoom() {
    // The sheet's columns are as wide as its page; laid out narrower they
    // break their headings inside words. So a narrow preview scales the page
    // down, and a zoom beyond that widens the view, which the scroll area
    // around it then scrolls sideways.
    const int room = preview_->parentWidget()->width();
    // The ratio of visible width to sheet width, capped at 1. For example, a viewport half as wide
    // as the sheet gives 0.5, so zoom 1.0 shows at 0.5 and zoom 3.0 shows at 1.5.
    const double fit = room > 0 ? std::min(1.0, room / kSheetLayoutWidthPx) : 1.0;
    // The engine takes factors from 0.25 to 5 only.
    const double factor = std::clamp(zoom_ * fit, 0.25, 5.0);
    const int page_width = qRound(kSheetLayoutWidthPx * factor);
    // A minimum width is set only when the scaled page is wider than the viewport. Zero lets the
    // view shrink again.
    preview_->setMinimumWidth(page_width > room ? page_width : 0);
    preview_->setZoomFactor(factor);
}

bool ImpressionExportTabWidget::eventFilter(QObject* watched, QEvent* event) {
    if (preview_ && watched == preview_->parentWidget() && event->type() == QEvent::Resize) apply_zoom();
    return QWidget::eventFilter(watched, event);
}

// Returns false when building the sheet fails; run_guarded reports that failure.
bool ImpressionExportTabWidget::html_for_output(QString* html) {
    return planning_ui::run_guarded(ui::get_main_window(),
                                    QStringLiteral("feuille du planning '%1'").arg(current_area()),
                                    [&] { *html = build_html(); });
}

void ImpressionExportTabWidget::export_pdf() {
    QString html;
    if (!html_for_output(&html)) return;
    // The file name holds the area passed through safe_file_name, the week number without its
    // year, and today's date, not the week's date.
    const QString name = QStringLiteral("planning_") + safe_file_name(current_area(), QString())
                         + QStringLiteral("_semaine") + QString::number(current_week().week) + QLatin1Char('_')
                         + clock::today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
    const QString path = ui::get_save_file_name(ui::get_main_window(), tr("Exporter PDF"),
                                                QDir::current().filePath(name), QStringLiteral("PDF Files (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) return;
    ui::ReportTexts texts;
    texts.export_failed = tr("Erreur lors de l'enregistrement du PDF : %1");
    texts.loaded_trace = QStringLiteral("Export PDF - Chargement terminé, ok =");
    // The PDF uses the preview's zoom, while printing below always uses 1.0.
    output_->set_zoom(zoom_);
    output_->export_pdf(html, path, texts);
}

void ImpressionExportTabWidget::print_document() {
    QString html;
    if (!html_for_output(&html)) return;
    ui::ReportTexts texts;
    texts.load_failed = tr("Le chargement de la page a échoué pour l'impression.");
    texts.temp_failed = tr("Impossible d'enregistrer le PDF temporaire : %1");
    texts.rotate_failed = tr("Erreur lors de la rotation des pages en paysage : %1");
    texts.print_started.clear();
    texts.print_command_failed = tr("Erreur lors de l'impression via PDF : %1");
    texts.print_command_failed_is_warning = false;
    texts.fallback_to_print_dialog = false;
    texts.loaded_trace = QStringLiteral("Impression - Chargement terminé, ok =");
    output_->set_zoom(1.0);
    // The item's data is compared, not its translated text, so only "Paysage" turns the printed
    // pages by 90 degrees.
    output_->set_print_rotation(orientation_combo_->currentData().toString() == QLatin1String("Paysage") ? 90 : 0);
    output_->print(html, texts);
}

}  // namespace cuivrane
