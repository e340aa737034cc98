/*
 * Builds the modal window for one recipe: a title, a photo row with the persons field and the
 * action buttons, a block of detail lines, and a body row with the recipe text beside a question
 * card for the AI. The dialog keeps the recipe JSON and its base portions. Each change of the
 * persons field re-renders the text for the wanted count against that base. The buttons only emit
 * signals for image search, save, favourite and ask; the page behind answers through
 * show_photo_text, _apply_pixmap, show_answer and the enable setters. Printing is the only action
 * the dialog performs itself.
 */
#include "tabs/recipes/recipe_dialog.h"

#include "tabs/recipes/recipe_text.h"
#include "tabs/recipes/tab_ai.h"
#include "ui/dialogs.h"
#include "ui/page_parts.h"
#include "ui/theme_look.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace cuivrane::ai_recipes {
namespace {

// Translates in the "AITab" context, so the dialog's strings are looked up with the assistant
// page's.
QString t(const char* text) { return QCoreApplication::translate("AITab", text); }

// QT_TRANSLATE_NOOP only marks the text for extraction. t() translates it each time it is shown:
// at first display and whenever a null pixmap arrives.
const char* const kNoPhoto = QT_TRANSLATE_NOOP("AITab", "Image");

}  // namespace

// base_ is computed in the initializer list from the recipe before any widget is built, because
// build_photo_row seeds the persons field from it.
RecipeDialog::RecipeDialog(const Json& recipe, int position, bool saved, const QString& store_key, QWidget* parent)
    : QDialog(parent), recipe_(recipe), position_(position), saved_(saved), store_key_(store_key),
      base_(base_portions(recipe)) {
    // The object name is what the QDialog#recipeDialog rule of local_rules matches.
    setObjectName(QStringLiteral("recipeDialog"));
    setModal(true);
    setWindowTitle(recipe_title(recipe_));
    resize(1060, 860);
    // The assistant page's look, then the dialog's own: styled before its
    // children exist, so each is matched once.
    ui::set_themed_style_sheet(this, AITab::local_style_sheet() + local_rules());

    auto* layout = new QVBoxLayout(this);
    // Plain text, so a title containing markup characters is shown literally.
    auto* heading = new QLabel(recipe_title(recipe_), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    layout->addLayout(build_photo_row());

    QStringList details;
    // Each line is HTML-escaped before the lines are joined with <br>, because the label below is
    // rich text and a "<" in the AI's text would otherwise be read as markup.
    for (const QString& line : detail_lines(recipe_, base_)) details << line.toHtmlEscaped();
    auto* muted = new QLabel(details.join(QStringLiteral("<br>")), this);
    muted->setObjectName(QStringLiteral("mutedLabel"));
    muted->setTextFormat(Qt::RichText);
    muted->setWordWrap(true);
    layout->addWidget(muted);
    // Stretch 1 gives all extra height to the text and question row.
    layout->addLayout(build_body_row(), 1);

    // Needed for the first display: the value set on the persons field came before its connection,
    // and the connection can only render once text_ exists.
    _render_recipe_text();
}

// Widgets are parented to the dialog itself. The returned layout has no parent until the
// constructor's addLayout adopts it.
QLayout* RecipeDialog::build_photo_row() {
    QWidget* row = this;
    auto* h = new QHBoxLayout;
    photo_ = new QLabel(row);
    photo_->setObjectName(QStringLiteral("recipePhoto"));
    photo_->setAlignment(Qt::AlignCenter);
    photo_->setTextFormat(Qt::PlainText);
    photo_->setMinimumHeight(280);
    photo_->setMinimumWidth(200);
    photo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::set_themed_style_sheet(photo_, QStringLiteral(
        "QLabel#recipePhoto { border: 1px solid ${input_border}; border-radius: 12px; background: ${surface}; }"));
    show_photo_text(t(kNoPhoto));
    h->addWidget(photo_, 1);

    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(t(QT_TRANSLATE_NOOP("AITab", "Personnes")), row));
    persons_ = new QSpinBox(row);
    persons_->setObjectName(QStringLiteral("recipePersons"));
    persons_->setRange(1, 200);
    // base_portions can return any whole number other than zero, so it is clamped into the field's
    // range: -3 shows 1 and 500 shows 200. The text then scales 200 against base 500, a factor of
    // 0.4.
    persons_->setValue(std::clamp(base_, 1, 200));
    // Connected after setValue, so the seeding does not fire it; text_ is not created until
    // build_body_row.
    connect(persons_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { _render_recipe_text(); });
    column->addWidget(persons_);

    auto* print = ui::named_button(row, t(QT_TRANSLATE_NOOP("AITab", "Imprimer")), QStringLiteral("recipePrint"));
    connect(print, &QPushButton::clicked, this, [this] { _print_current_recipe(); });
    column->addWidget(print);
    search_ = ui::named_button(row, t(QT_TRANSLATE_NOOP("AITab", "Rechercher l'image")), QStringLiteral("recipeSearchImage"));
    connect(search_, &QPushButton::clicked, this, &RecipeDialog::search_image_requested);
    column->addWidget(search_);
    // A saved recipe gets two buttons sending favorite_requested(true) and
    // favorite_requested(false). A generated one gets a save button instead.
    if (saved_) {
        auto* favorite = ui::named_button(row, t(QT_TRANSLATE_NOOP("AITab", "Favori")), QStringLiteral("recipeFavorite"));
        auto* unfavorite = ui::named_button(row, t(QT_TRANSLATE_NOOP("AITab", "Retirer favori")), QStringLiteral("recipeUnfavorite"));
        connect(favorite, &QPushButton::clicked, this, [this] { emit favorite_requested(true); });
        connect(unfavorite, &QPushButton::clicked, this, [this] { emit favorite_requested(false); });
        column->addWidget(favorite);
        column->addWidget(unfavorite);
    } else {
        auto* save = ui::named_button(row, t(QT_TRANSLATE_NOOP("AITab", "Sauvegarder")), QStringLiteral("recipeSave"));
        connect(save, &QPushButton::clicked, this, &RecipeDialog::save_requested);
        column->addWidget(save);
    }
    column->addStretch(1);
    h->addLayout(column);
    return h;
}

// The read-only recipe text takes two shares of the width and the question card takes one.
QLayout* RecipeDialog::build_body_row() {
    QWidget* row = this;
    auto* h = new QHBoxLayout;
    text_ = new QPlainTextEdit(row);
    text_->setObjectName(QStringLiteral("recipeText"));
    text_->setReadOnly(true);
    h->addWidget(text_, 2);

    auto* card = new QGroupBox(t(QT_TRANSLATE_NOOP("AITab", "Assistant IA")), row);
    auto* v = new QVBoxLayout(card);
    question_ = new QLineEdit(card);
    question_->setObjectName(QStringLiteral("recipeQuestion"));
    question_->setPlaceholderText(t(QT_TRANSLATE_NOOP("AITab", "Question (ex: variantes, substitution, allergènes, mise en place…)")));
    v->addWidget(question_);
    ask_ = ui::named_button(card, t(QT_TRANSLATE_NOOP("AITab", "Demander")), QStringLiteral("recipeAsk"));
    // Sends the trimmed question, even when it is empty; the page decides what to do with it.
    connect(ask_, &QPushButton::clicked, this, [this] { emit ask_requested(question()); });
    // Return goes through ask_'s click, so disabling ask_ also stops Return from sending a
    // question.
    connect(question_, &QLineEdit::returnPressed, ask_, &QPushButton::click);
    v->addWidget(ask_);
    answer_ = new QPlainTextEdit(card);
    answer_->setObjectName(QStringLiteral("recipeAnswer"));
    answer_->setReadOnly(true);
    answer_->setPlaceholderText(t(QT_TRANSLATE_NOOP("AITab", "Réponse…")));
    v->addWidget(answer_, 1);
    h->addWidget(card, 1);
    return h;
}

// The ${...} names are theme colour roles, filled in by set_themed_style_sheet.
QString RecipeDialog::local_rules() {
    return QStringLiteral(
        "QDialog#recipeDialog { background: ${bg}; }"
        "QPlainTextEdit#recipeText { background: ${surface}; color: ${text}; }");
}

int RecipeDialog::wanted() const { return persons_->value(); }

// A null pixmap falls back to the placeholder text. Otherwise the picture is fitted, keeping its
// aspect, into a box at least 720 wide and 320 high. For example, 1600x1200 becomes 426x320.
void RecipeDialog::_apply_pixmap(const QPixmap& pixmap) {
    if (pixmap.isNull()) {
        show_photo_text(t(kNoPhoto));
        return;
    }
    const QSize box(std::max(720, photo_->width()), 320);
    photo_->setText(QString());
    photo_->setPixmap(pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    has_photo_ = true;
}

// Clears the pixmap first so that the label shows the text.
void RecipeDialog::show_photo_text(const QString& text) {
    photo_->setPixmap(QPixmap());
    photo_->setText(text);
    has_photo_ = false;
}

void RecipeDialog::set_search_enabled(bool enabled) { search_->setEnabled(enabled); }

void RecipeDialog::show_answer(const QString& text) { answer_->setPlainText(text); }

void RecipeDialog::set_ask_enabled(bool enabled) { ask_->setEnabled(enabled); }

QString RecipeDialog::question() const { return question_->text().trimmed(); }

// The namespace is written out so that the call reaches the free function of the same name instead
// of this method.
void RecipeDialog::_render_recipe_text() { text_->setPlainText(ai_recipes::_render_recipe_text(recipe_, wanted(), base_)); }

void RecipeDialog::_print_current_recipe() {
    try {
        QPrinter printer(QPrinter::HighResolution);
        // Nothing happens when the print dialog is cancelled.
        if (!ui::exec_print_dialog(&printer, this)) return;
        QTextDocument document;
        document.setHtml(print_html(recipe_, wanted(), base_));
        document.print(&printer);
        bool failed = printer.printerState() == QPrinter::Error;
        // For PDF written to a file, the first bytes must read "%PDF". An unreadable or wrong file
        // counts as a failure, like a printer in the Error state.
        if (!failed && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            QFile pdf(printer.outputFileName());
            failed = !pdf.open(QIODevice::ReadOnly) || !pdf.read(5).startsWith("%PDF");
        }
        if (failed) throw std::runtime_error(t(QT_TRANSLATE_NOOP("AITab", "L'impression de la recette a échoué.")).toStdString());
    } catch (const std::exception& e) {
        // Every failure, thrown here or by the printing calls, is logged and then shown to the
        // cook with its message.
        log::exception(QStringLiteral("AITab: printing a recipe failed"));
        ui::show_critical(this, t(QT_TRANSLATE_NOOP("AITab", "Erreur")), QString::fromUtf8(e.what()));
    }
}

}  // namespace cuivrane::ai_recipes
