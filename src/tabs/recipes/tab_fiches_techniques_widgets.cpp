/*
 * Widgets of the technical sheets page: the catalogue card, the editable step list, cell editors
 * for the ingredients table and a scroll area sized by its form. RecipeCardWidget draws a
 * fixed-size card with picture, type badge, title, category and cost per portion, switches border,
 * glow and an edit pill on hover, and emits clicked on a left release inside it. StepsEditor holds
 * editable steps and renumbers them after each change through its own changed signal. The
 * delegates open combo or spin editors on cell text and write back trimmed or formatted text, and
 * FormScrollArea reports its content's minimum size and holds the accordion's scroll area to it.
 */
#include "tabs/recipes/tab_fiches_techniques_widgets.h"

#include "tabs/recipes/fiche_costing.h"
#include "tabs/recipes/fiche_steps.h"
#include "ui/image_guard.h"
#include "ui/theme_look.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace cuivrane {
namespace {

// Card picture box of 290 × 140 px; photos are cut to cover it.
constexpr int kImageW = 290;
constexpr int kImageH = 140;

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // record text, never markup
    return label;
}

}  // namespace

// ---- RecipeCardWidget ----

QString RecipeCardWidget::_badge_color(const QString& type) {
    // Substring match on the lowercased type, first hit wins: "Plat du jour" is blue, "Entrée
    // froide" green, anything unmatched grey.
    const QString t = type.trimmed().toLower();
    if (t.contains(QStringLiteral("entrée")) || t.contains(QStringLiteral("entree")))
        return QStringLiteral("rgba(4,120,87,0.95)");
    if (t.contains(QStringLiteral("plat"))) return QStringLiteral("rgba(29,78,216,0.95)");
    if (t.contains(QStringLiteral("dessert"))) return QStringLiteral("rgba(180,83,9,0.95)");
    return QStringLiteral("rgba(75,85,99,0.95)");
}

RecipeCardWidget::RecipeCardWidget(const QString& title, const QString& ftype, const QString& cat,
                                   std::optional<double> cost_pp, const QString& photo_path, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("RecipeCard"));
    setFixedSize(CARD_W, CARD_H);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // glow_ and pill_ are not created yet; set_hovered checks both for null, so only the frame
    // style is applied here.
    set_hovered(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("cardImage"));
    image_->setFixedHeight(kImageH);
    image_->setAlignment(Qt::AlignCenter);
    ui::set_themed_style_sheet(image_, QStringLiteral(
        "QLabel#cardImage { border-radius: 14px; background: ${surface_alt}; color: ${muted}; font-weight: bold; }"));
    // An empty path or a picture that cannot be read shows the text instead.
    const QImage picture = photo_path.isEmpty() ? QImage() : ui::read_image_cover(photo_path, QSize(kImageW, kImageH));
    if (picture.isNull()) {
        image_->setTextFormat(Qt::PlainText);
        image_->setText(tr("Aucune photo"));
    } else {
        image_->setPixmap(QPixmap::fromImage(picture));
    }
    layout->addWidget(image_);

    const QString type = ftype.isEmpty() ? QStringLiteral("Autre") : ftype;
    // Badge and pill are children of the picture label, placed over it by hand rather than by the
    // layout.
    auto* badge = plain_label(type, image_);
    badge->setObjectName(QStringLiteral("cardBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; font-size: 9pt; padding: 5px 10px;"
                                        " border-radius: 13px; background: %1; }")
                             .arg(_badge_color(type)));
    badge->adjustSize();
    badge->move(10, 10);

    pill_ = new QLabel(tr("🖊 Modifier"), image_);
    pill_->setObjectName(QStringLiteral("cardModifier"));
    ui::set_themed_style_sheet(pill_, QStringLiteral("QLabel { font-weight: bold; background: ${surface}; color: ${text};"
                                                     " border: 1px solid ${card_border}; border-radius: 12px; padding: 4px 10px; }"));
    pill_->adjustSize();
    pill_->hide();

    // Title cut to 60 characters and category to 80.
    auto* name = plain_label((title.isEmpty() ? tr("Sans nom") : title).left(60), this);
    name->setObjectName(QStringLiteral("cardTitle"));
    name->setWordWrap(true);
    ui::set_themed_style_sheet(name, QStringLiteral("font-weight: bold; font-size: 11pt; color: ${text};"));
    layout->addWidget(name);

    auto* category = plain_label((cat.isEmpty() ? QStringLiteral("—") : cat).left(80), this);
    category->setObjectName(QStringLiteral("cardCategory"));
    ui::set_themed_style_sheet(category, QStringLiteral("font-size: 9pt; color: ${muted};"));
    layout->addWidget(category);

    auto* cost = plain_label(cost_pp ? tr("Coût / portion : %1 €").arg(QString::number(*cost_pp, 'f', 2))
                                     : tr("Coût / portion : —"),
                             this);
    cost->setObjectName(QStringLiteral("cardCost"));
    ui::set_themed_style_sheet(cost, QStringLiteral("font-weight: bold; font-size: 9pt; color: ${text_2};"));
    layout->addWidget(cost);
    layout->addStretch();

    // The glow is a white shadow kept fully transparent until hover.
    glow_ = new QGraphicsDropShadowEffect(this);
    glow_->setOffset(0, 0);
    glow_->setBlurRadius(26);
    glow_->setColor(QColor(255, 255, 255, 0));
    setGraphicsEffect(glow_);
}

void RecipeCardWidget::set_hovered(bool hovered) {
    ui::set_themed_style_sheet(
        this, hovered ? QStringLiteral("QFrame#RecipeCard { background: ${surface}; border: 2px solid ${handle_hover};"
                                       " border-radius: 18px; }")
                      : QStringLiteral("QFrame#RecipeCard { background: ${surface}; border: 1px solid ${card_border};"
                                       " border-radius: 18px; }"));
    if (glow_) {
        glow_->setBlurRadius(hovered ? 34 : 26);
        glow_->setColor(QColor(255, 255, 255, hovered ? 210 : 0));
    }
    if (pill_) {
        pill_->setVisible(hovered);
        if (hovered) place_pill();
    }
}

void RecipeCardWidget::place_pill() {
    if (!image_ || !pill_) return;
    // Bottom-right of the picture with a 10 px inset, never closer than 10 px to the top or left
    // when the pill is larger than the picture.
    const int x = std::max(10, image_->width() - pill_->width() - 10);
    const int y = std::max(10, image_->height() - pill_->height() - 10);
    pill_->move(x, y);
}

void RecipeCardWidget::enterEvent(QEvent* event) {
    QFrame::enterEvent(event);
    set_hovered(true);
}

void RecipeCardWidget::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    set_hovered(false);
}

void RecipeCardWidget::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the card and released outside is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) emit clicked();
}

void RecipeCardWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A resize moves the pill back to the picture's corner.
    place_pill();
}

// ---- StepsEditor ----

StepsEditor::StepsEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("etapesList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    list_->setWordWrap(true);
    list_->setMinimumHeight(160);
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("➕ Ajouter"), this);
    add->setObjectName(QStringLiteral("etapeAjouter"));
    auto* remove = new QPushButton(tr("🗑️ Supprimer"), this);
    remove->setObjectName(QStringLiteral("etapeSupprimer"));
    auto* up = new QPushButton(tr("⬆ Monter"), this);
    up->setObjectName(QStringLiteral("etapeMonter"));
    auto* down = new QPushButton(tr("⬇ Descendre"), this);
    down->setObjectName(QStringLiteral("etapeDescendre"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(up);
    buttons->addWidget(down);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { add_step(); });
    connect(remove, &QPushButton::clicked, this, &StepsEditor::remove_step);
    connect(up, &QPushButton::clicked, this, [this] { move_step(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move_step(1); });
    // Edits made in the list itself go through changed too, and so get renumbered.
    connect(list_, &QListWidget::itemChanged, this, [this] { emit changed(); });
    // Every change is renumbered through changed, so each method only emits it; renumber blocks
    // the list's signals, so its own text updates do not loop back through itemChanged.
    connect(this, &StepsEditor::changed, this, &StepsEditor::renumber);
}

namespace {
QListWidgetItem* editable_item(const QString& text) {
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}
}  // namespace

void StepsEditor::add_step(const QString& text) {
    // Added with the list's signals blocked so no extra itemChanged fires; one changed follows,
    // and in-place editing starts only when the editor is visible.
    QListWidgetItem* item = editable_item(text.isEmpty() ? tr("Nouvelle étape…") : text);
    {
        const QSignalBlocker block(list_);
        list_->addItem(item);
    }
    list_->setCurrentItem(item);
    emit changed();
    if (isVisible()) list_->editItem(item);
}

void StepsEditor::remove_step() {
    const int row = list_->currentRow();
    // Acts only on a current item that is also selected; a current row without selection does
    // nothing.
    if (row < 0 || !list_->currentItem() || !list_->currentItem()->isSelected()) return;
    {
        const QSignalBlocker block(list_);
        delete list_->takeItem(row);
    }
    emit changed();
}

void StepsEditor::move_step(int delta) {
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem() || !list_->currentItem()->isSelected()) return;
    const int target = row + delta;
    // Moving past either end is ignored.
    if (target < 0 || target >= list_->count()) return;
    {
        const QSignalBlocker block(list_);
        // The same item is taken and reinserted, so its text and flags move with it.
        QListWidgetItem* item = list_->takeItem(row);
        list_->insertItem(target, item);
        list_->setCurrentItem(item);
    }
    emit changed();
}

void StepsEditor::set_steps(const QStringList& texts) {
    {
        const QSignalBlocker block(list_);
        list_->clear();
        // Signals blocked while the list is replaced, then one changed renumbers all the steps.
        for (const QString& t : texts) list_->addItem(editable_item(t));
    }
    emit changed();
}

QStringList StepsEditor::get_steps() const {
    QStringList texts;
    for (int i = 0; i < list_->count(); ++i) texts << list_->item(i)->text();
    // Callers get the texts after fiches::steps_for_saving, not the raw list texts.
    return fiches::steps_for_saving(texts);
}

void StepsEditor::renumber() {
    const QSignalBlocker block(list_);
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // Only items whose numbered text differs are set, so a list already numbered changes
        // nothing.
        const QString numbered = fiches::renumber_step(i + 1, item->text());
        if (item->text() != numbered) item->setText(numbered);
    }
}

// ---- cell editors ----

ComboDelegate::ComboDelegate(const QStringList& items, QObject* parent) : QStyledItemDelegate(parent), items_(items) {}

QWidget* ComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);  // typed units never join the list
    combo->addItems(items_);
    return combo;
}

void ComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString().trimmed();
    // A unit in the list is selected; any other text is kept as typed.
    const int found = combo->findText(text);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else
        combo->setEditText(text);
}

void ComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    const QString text = static_cast<QComboBox*>(editor)->currentText().trimmed();
    model->setData(index, text, Qt::EditRole);
    // The text is also the tooltip, so a long entry can be read in full.
    model->setData(index, text, Qt::ToolTipRole);
}

DoubleDelegate::DoubleDelegate(double min, double max, int decimals, double step, QObject* parent)
    : QStyledItemDelegate(parent), min_(min), max_(max), decimals_(decimals), step_(step) {}

QWidget* DoubleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setFrame(false);
    spin->setRange(min_, max_);
    spin->setDecimals(decimals_);
    spin->setSingleStep(step_);
    spin->setSuffix(suffix_);
    return spin;
}

// A cell that cannot be read starts the editor at 0.
double DoubleDelegate::initial_value(const QString& cell) const { return fiches::safe_float(cell, 0.0); }

void DoubleDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<QDoubleSpinBox*>(editor)->setValue(initial_value(index.data(Qt::EditRole).toString()));
}

void DoubleDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* spin = static_cast<QDoubleSpinBox*>(editor);
    // Takes typed text not yet committed into the value before it is read.
    spin->interpretText();
    // Stored as text in the form format_cell_number gives.
    const QString text = fiches::format_cell_number(spin->value());
    model->setData(index, text, Qt::EditRole);
    model->setData(index, text, Qt::ToolTipRole);
}

// Yield editor: 0.01 to 1000 %, two decimals, steps of 1.
PercentDelegate::PercentDelegate(QObject* parent) : DoubleDelegate(0.01, 1000, 2, 1, parent) {
    suffix_ = QStringLiteral(" %");
}

double PercentDelegate::initial_value(const QString& cell) const {
    // An empty or unreadable cell starts at 100 %, and never below MIN_RENDEMENT_PCT.
    return std::max(fiches::safe_float(cell, 100.0), fiches::MIN_RENDEMENT_PCT);
}

FormScrollArea::FormScrollArea(QWidget* content, bool whole_height, QWidget* parent)
    : QScrollArea(parent), whole_height_(whole_height) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
}

QSize FormScrollArea::minimumSizeHint() const {
    // Width always covers the content's minimum plus frames; the height only in whole-height mode.
    QSize hint = QScrollArea::minimumSizeHint();
    if (!widget()) return hint;
    const QSize content = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
    const int frames = 2 * frameWidth();
    // Room for the vertical bar too, where it may show.
    const int bar = whole_height_ ? 0 : verticalScrollBar()->sizeHint().width();
    // Content 400 px wide, frames 2 × 1 and a 12 px bar give a minimum width of 414 px.
    hint.setWidth(std::max(hint.width(), content.width() + frames + bar));
    if (whole_height_) hint.setHeight(std::max(hint.height(), content.height() + frames));
    return hint;
}

bool FormScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The content rearranged itself (a form's rows follow its width, the
    // accordion's height its open section): the layout above asks again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        // The changed hint is announced to the parent layout, then the enclosing area is held to
        // it.
        updateGeometry();
        hold_enclosing_area();
        // And this area sizes its content again, never below its new
        // minimum (setting the mode lays the content out anew).
        QMetaObject::invokeMethod(this, [this] { setWidgetResizable(true); }, Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

void FormScrollArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    hold_enclosing_area();  // its section opened: the content may have changed while hidden
}

void FormScrollArea::hold_enclosing_area() {
    // The accordion puts each section in a scroll area of its own, which
    // would cut it in turn: that one is held to the section's size too.
    auto* enclosing = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    // parentWidget is the enclosing area's viewport and its parent the area itself; only in
    // whole-height mode and only when this area is that area's widget.
    if (!whole_height_ || !enclosing || enclosing->widget() != this) return;
    enclosing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The enclosing area's minimum follows this area's hint, so it cannot cut the section.
    enclosing->setMinimumSize(minimumSizeHint());
}

}  // namespace cuivrane
