#pragma once
// The technical sheets page: a catalogue of cards and a full-page editor for
// one sheet (general information, ingredients with live costing, numbered
// steps, photos, kitchen notes), saved, deleted, printed or exported as PDF.
#include "tabs/recipes/fiche_costing.h"
#include "tabs/recipes/fiche_document.h"
#include "tabs/recipes/fiches_store.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolBox;

namespace cuivrane {

class StepsEditor;

// Values the AI fill-in hands to the editor; an absent value leaves its field
// as it is. Numbers are taken as given and kept within the fields' ranges.
struct FicheFill {
    std::optional<QString> type;        // set only when it is one of the choice's entries
    std::optional<QString> difficulte;  // likewise
    std::optional<QString> categorie, chef, temperature_service;
    std::optional<QString> description, dressage, materiel, allergenes, conservation, notes;
    std::optional<int> portions, temps_prepa_min, temps_cuisson_min;
    std::optional<double> prix_vente_ttc, tva_pct;
    std::optional<QStringList> etapes;                     // replaced and renumbered
    std::optional<QList<fiches::IngredientRow>> ingredients;  // replaces every row when not empty
};

class FichesTechniquesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROLE_FICHE_ID = Qt::UserRole;

    explicit FichesTechniquesTab(QWidget* parent = nullptr);
    ~FichesTechniquesTab() override;

    std::optional<qint64> current_fiche_id() const { return current_id_; }

    // ---- hook of the AI fill-in ----
    // Fills the editor, but only while `fiche_id` is still the sheet open in
    // it: an answer for a sheet the user has left is refused (false) and
    // changes nothing. Nothing is stored; a cost recalculation is scheduled.
    bool fill_editor(qint64 fiche_id, const FicheFill& fill);
    // The recipe name, type and category the fill-in sends as hints.
    QString editor_name() const;
    QString editor_type() const;
    QString editor_category() const;
    QPushButton* ai_button() const { return ai_button_; }

signals:
    // "✨ Remplissage IA" was pressed on the open sheet.
    void ai_fill_requested(qint64 fiche_id);
    // The open sheet changed (or the editor was left: nothing); a fill-in in
    // flight for another sheet must stop.
    void current_fiche_changed(std::optional<qint64> fiche_id);
    // Each cost computation of the open form.
    void costs_recalculated();

public slots:
    void _load_cards();
    void _new_fiche();
    void _load_fiche(qint64 id);
    void _save_fiche();
    void _delete_fiche();
    void _back_to_catalogue();
    void _add_photo();
    void _remove_photo();
    void _recalc_costs();
    void _export_pdf();
    void _print_fiche();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_catalogue();
    QWidget* build_editor();
    QWidget* build_general_section();
    QWidget* build_ingredients_section();
    QWidget* build_process_section();
    QWidget* build_photos_section();
    QWidget* build_kitchen_section();
    void style_accordion_buttons();
    void update_section_titles(int open_index);
    // Scrolls the editor so that the open section shows: its title at the
    // top, or the whole section where it fits. Done again as the accordion
    // takes its new height, until the user scrolls.
    void reveal_open_section();
    void schedule_reveal();
    void fit_ingredient_columns();
    void fit_ingredient_height();

    void empty_form();
    void fill_form(const fiches::LoadedFiche& fiche);
    void set_current(std::optional<qint64> id);
    fiches::FicheData form_data() const;
    QList<fiches::IngredientRow> table_rows() const;
    void append_ingredient_row(const fiches::IngredientRow& row);
    void set_ingredient_rows(const QList<fiches::IngredientRow>& rows);
    void request_recalc();
    void on_cell_changed();
    void update_total_time();
    void refill_photos();
    void show_selected_photo();
    fiches::FicheDocument build_document();

    // Runs a page action; a store failure (locked or replaced database) is
    // logged and shown, and the form with its edits stays. False on failure.
    bool guarded(const QString& title, const QString& context, const std::function<void()>& action);

    std::unique_ptr<fiches::FichesStore> store_;
    std::optional<qint64> current_id_;
    QTimer* recalc_timer_ = nullptr;
    bool recalc_running_ = false;
    bool recalc_wanted_ = false;
    QStringList section_titles_;

    QStackedWidget* stack_ = nullptr;
    QWidget* catalogue_ = nullptr;
    QWidget* editor_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* cards_ = nullptr;
    QLabel* count_ = nullptr;

    QToolBox* accordion_ = nullptr;
    QScrollArea* editor_scroll_ = nullptr;
    bool reveal_pending_ = false;
    bool reveal_scheduled_ = false;
    QPushButton* ai_button_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QLineEdit* categorie_ = nullptr;
    QLineEdit* chef_ = nullptr;
    QSpinBox* portions_ = nullptr;
    QComboBox* difficulte_ = nullptr;
    QSpinBox* prepa_ = nullptr;
    QSpinBox* cuisson_ = nullptr;
    QSpinBox* total_ = nullptr;
    QDoubleSpinBox* prix_ = nullptr;
    QDoubleSpinBox* tva_ = nullptr;
    QLabel* cout_total_ = nullptr;
    QLabel* marge_ = nullptr;
    QLabel* cout_portion_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    StepsEditor* steps_ = nullptr;
    QPlainTextEdit* dressage_ = nullptr;
    QLabel* preview_ = nullptr;
    QListWidget* photos_ = nullptr;
    QPlainTextEdit* materiel_ = nullptr;
    QPlainTextEdit* allergenes_ = nullptr;
    QPlainTextEdit* conservation_ = nullptr;
    QLineEdit* temperature_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
};

}  // namespace cuivrane
