#pragma once
// One recipe of the assistant shown to the cook: photo, details, the text
// scaled to the persons asked for, printing, and a question box for the AI.
// The dialog only shows and asks; the page behind it runs the requests,
// the photo search and the store, and answers through the slots below.
#include "tabs/recipes/recipes_store.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>

class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace cuivrane::ai_recipes {

class RecipeDialog : public QDialog {
    Q_OBJECT
public:
    // `position` in the generated list, -1 for a saved recipe (then `store_key` is its key).
    RecipeDialog(const Json& recipe, int position, bool saved, const QString& store_key, QWidget* parent = nullptr);

    const Json& recipe() const { return recipe_; }
    int position() const { return position_; }
    bool is_saved() const { return saved_; }
    const QString& store_key() const { return store_key_; }
    int base() const { return base_; }
    int wanted() const;

    // The dialog's own rules, put after the assistant page's (the dialog is a
    // window of its own, styled in its constructor); written with the
    // theme's colour roles.
    static QString local_rules();

    // Photo area: a picture scaled into it, or a text ("Image" when none).
    void _apply_pixmap(const QPixmap& pixmap);
    void show_photo_text(const QString& text);
    bool has_photo() const { return has_photo_; }
    void set_search_enabled(bool enabled);
    void show_answer(const QString& text);
    void set_ask_enabled(bool enabled);
    QString question() const;

    // Renders the text for the persons field's value.
    void _render_recipe_text();
    // The print dialog, then the recipe laid out as rich text on the printer.
    void _print_current_recipe();

signals:
    void search_image_requested();
    void ask_requested(const QString& question);
    void save_requested();
    void favorite_requested(bool favorite);

private:
    QLayout* build_photo_row();
    QLayout* build_body_row();

    Json recipe_;
    int position_;
    bool saved_;
    QString store_key_;
    int base_;
    bool has_photo_ = false;

    QLabel* photo_ = nullptr;
    QSpinBox* persons_ = nullptr;
    QPushButton* search_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLineEdit* question_ = nullptr;
    QPushButton* ask_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
};

}  // namespace cuivrane::ai_recipes
