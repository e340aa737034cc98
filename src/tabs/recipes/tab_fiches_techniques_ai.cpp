/*
 * Turns the AI service's JSON answer into a FicheFill and runs the request behind the page's
 * fill-in button. The page emits ai_fill_requested, which reaches _ai_autofill_clicked: it reads
 * the name and hints, marks this object busy for that sheet id and starts a background request
 * through worker_. The answer returns to _on_ai_done, which converts it with
 * fiche_fill_from_answer and passes it to the page's fill_editor; fill_editor refuses it if
 * another sheet is open by then. busy_for_ is the shared state: while it holds an id the button
 * stays disabled, and a sheet change or closing the page stops the request and clears it.
 */
#include "tabs/recipes/tab_fiches_techniques_ai.h"

#include "tabs/recipes/fiche_ai.h"
#include "tabs/recipes/fiche_costing.h"
#include "ui/dialogs.h"
#include "utils/json_line.h"
#include "utils/log.h"

#include <QEvent>
#include <QPushButton>
#include <algorithm>

namespace cuivrane {
namespace {

using ai::Json;

// Title of every information and warning box this fill-in shows.
const QString kTitle = QStringLiteral("Remplissage IA");

// Pointer to the member `key`, or null when the key is absent or holds JSON null, so callers treat
// both cases alike and leave the field alone; the pointer is valid only while `object` lives.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The value's text: text as is, numbers and booleans in their JSON form, a
// list of plain values joined (", " on one line, line breaks in a text box),
// anything else as one-line JSON. Models often answer lists for allergens.
QString value_text(const Json& v, const QString& list_separator) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    // A list is joined only when no item is an object or array: ["gluten", "lait"] gives "gluten,
    // lait", while one nested object sends the whole list to one-line JSON below. Null items are
    // dropped from the join.
    if (v.is_array()) {
        QStringList parts;
        bool plain = true;
        for (const Json& item : v) {
            if (item.is_structured()) plain = false;
            if (!item.is_null()) parts << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                                                            : json_one_line_text(item));
        }
        if (plain) return parts.join(list_separator);
    }
    return json_one_line_text(v);
}

// For one-line fields list items are joined with ", "; an absent or null key gives nullopt, so the
// field keeps its value.
std::optional<QString> line_value(const Json& answer, const char* key) {
    const Json* v = member(answer, key);
    if (!v) return std::nullopt;
    return value_text(*v, QStringLiteral(", "));
}

// For text boxes list items go one per line instead.
std::optional<QString> text_value(const Json& answer, const char* key) {
    const Json* v = member(answer, key);
    if (!v) return std::nullopt;
    return value_text(*v, QStringLiteral("\n"));
}

// A JSON value as the number readers of the costing take it.
QVariant as_variant(const Json& v) {
    // Strings stay text so the costing reader can parse them, which makes "4" work like 4;
    // objects, arrays and null become an invalid QVariant and get the default passed to safe_int
    // or safe_float.
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>();
    return QVariant();
}

}  // namespace

FicheFill fiche_fill_from_answer(const Json& answer) {
    FicheFill fill;
    // Anything but an object gives an empty fill, which changes no field.
    if (!answer.is_object()) return fill;
    // A type or difficulte that is not a string is dropped, not converted.
    if (const Json* v = member(answer, "type"); v && v->is_string()) fill.type = QString::fromStdString(v->get<std::string>());
    if (const Json* v = member(answer, "difficulte"); v && v->is_string())
        fill.difficulte = QString::fromStdString(v->get<std::string>());
    fill.categorie = line_value(answer, "categorie");
    fill.chef = line_value(answer, "chef");
    fill.temperature_service = line_value(answer, "temperature_service");
    fill.description = text_value(answer, "description");
    fill.dressage = text_value(answer, "dressage");
    fill.materiel = text_value(answer, "materiel");
    fill.allergenes = text_value(answer, "allergenes");
    fill.conservation = text_value(answer, "conservation");
    fill.notes = text_value(answer, "notes");
    // Numbers are clamped to the editor's ranges after reading: portions 0 become 1 and 5000
    // become 999; an unreadable value takes the default given to safe_int (2 portions) and is then
    // clamped.
    if (const Json* v = member(answer, "portions")) fill.portions = std::clamp(fiches::safe_int(as_variant(*v), 2), 1, 999);
    if (const Json* v = member(answer, "prepa_min"))
        fill.temps_prepa_min = std::clamp(fiches::safe_int(as_variant(*v), 0), 0, 999);
    if (const Json* v = member(answer, "cuisson_min"))
        fill.temps_cuisson_min = std::clamp(fiches::safe_int(as_variant(*v), 0), 0, 999);
    // Price is held to 0–99999 and VAT to 0–100, with 10 % as the default for an unreadable VAT.
    if (const Json* v = member(answer, "prix_vente_ttc"))
        fill.prix_vente_ttc = std::clamp(fiches::safe_float(as_variant(*v), 0.0), 0.0, 99999.0);
    if (const Json* v = member(answer, "tva_pct")) fill.tva_pct = std::clamp(fiches::safe_float(as_variant(*v), 10.0), 0.0, 100.0);
    // An array of steps is taken even if it ends up empty, because blank and null items are
    // skipped: ["", null] gives an empty list. A non-array value is ignored.
    if (const Json* v = member(answer, "etapes"); v && v->is_array()) {
        QStringList steps;
        for (const Json& item : *v) {
            if (item.is_null()) continue;
            const QString text = item.is_string() ? QString::fromStdString(item.get<std::string>()) : json_one_line_text(item);
            if (!text.trimmed().isEmpty()) steps << text;
        }
        fill.etapes = steps;
    }
    // An empty or non-array ingredient list sets nothing, so the existing rows survive; items that
    // are not objects are skipped, so a list of plain strings yields an empty rows list.
    if (const Json* v = member(answer, "ingredients"); v && v->is_array() && !v->empty()) {
        QList<fiches::IngredientRow> rows;
        for (const Json& item : *v) {
            if (!item.is_object()) continue;
            fiches::IngredientRow row;
            auto text = [&item](const char* key) {
                const Json* t = member(item, key);
                return t ? value_text(*t, QStringLiteral(", ")).trimmed() : QString();
            };
            auto number = [&item](const char* key, double fallback) {
                const Json* n = member(item, key);
                return n ? fiches::safe_float(as_variant(*n), fallback) : fallback;
            };
            row.ingredient = text("ingredient");
            row.quantite = number("quantite", 0.0);
            // A missing unit becomes grams for the quantity and kilograms for the price.
            row.unite = text("unite").isEmpty() ? QStringLiteral("g") : text("unite");
            row.prix_unitaire = number("prix_unitaire", 0.0);
            row.unite_prix = text("unite_prix").isEmpty() ? QStringLiteral("kg") : text("unite_prix");
            // Yield is floored at MIN_RENDEMENT_PCT, the same floor PercentDelegate uses in the
            // table; a missing yield counts as 100 %.
            row.rendement_pct = std::max(number("rendement_pct", 100.0), fiches::MIN_RENDEMENT_PCT);
            row.fournisseur = text("fournisseur");
            row.notes = text("notes");
            rows << row;
        }
        fill.ingredients = rows;
    }
    return fill;
}

// Parented to the page, so it is destroyed with it; the configuration is read only here, and the
// event filter lets it see the page's Close event.
FicheAiFill::FicheAiFill(FichesTechniquesTab* page) : QObject(page), page_(page) {
    setObjectName(QStringLiteral("ficheAiFill"));
    cfg_ = ai::_get_openai_cfg(ai::_load_sftp_credentials_json());
    connect(page, &FichesTechniquesTab::ai_fill_requested, this, &FicheAiFill::_ai_autofill_clicked);
    connect(page, &FichesTechniquesTab::current_fiche_changed, this, &FicheAiFill::on_current_changed);
    page->installEventFilter(this);
}

// Stops any request still running before this object's members are destroyed.
FicheAiFill::~FicheAiFill() { worker_.stop(400); }

bool FicheAiFill::eventFilter(QObject* watched, QEvent* event) {
    // Closing the page stops the request; a late answer then changes nothing.
    if (watched == page_ && event->type() == QEvent::Close && busy()) {
        worker_.stop(400);
        set_busy(std::nullopt);
    }
    return QObject::eventFilter(watched, event);
}

// While it holds an id, the button is disabled and shows an ellipsis; if the page is already gone
// only the state changes.
void FicheAiFill::set_busy(std::optional<qint64> fiche_id) {
    busy_for_ = fiche_id;
    if (!page_) return;
    QPushButton* button = page_->ai_button();
    button->setEnabled(!fiche_id);
    button->setText(fiche_id ? QStringLiteral("✨ Remplissage IA…") : QStringLiteral("✨ Remplissage IA"));
}

void FicheAiFill::on_current_changed(std::optional<qint64> fiche_id) {
    // The answer belongs to the sheet it was asked for: leaving it stops the request.
    if (busy_for_ && busy_for_ != fiche_id) {
        worker_.stop(250);
        set_busy(std::nullopt);
    }
}

void FicheAiFill::_ai_autofill_clicked(qint64 fiche_id) {
    // A click while a request runs is ignored; the name is required because the request is built
    // from it.
    if (!page_ || busy()) return;
    const QString name = page_->editor_name();
    if (name.isEmpty()) {
        ui::show_information(page_, kTitle, QStringLiteral("Renseigne d'abord le nom de la recette."));
        return;
    }
    // Busy is set before the request starts, so a second click in the meantime is refused.
    set_busy(fiche_id);
    // Config and hints are copied into values the lambda captures, so the background work reads no
    // widget of the page and no member of this object.
    const ai::AiConfig cfg = cfg_;
    const QString type_hint = page_->editor_type();
    const QString cat_hint = page_->editor_category();
    auto* worker = new BackgroundRequest(QStringLiteral("FicheAIWorker"), [=](const StopToken& stop) {
        return QVariant::fromValue(fiches::request_fiche_fill(cfg, name, type_hint, cat_hint, &stop));
    });
    // fiche_id is captured so the answer is matched to the sheet it was asked for, not the one
    // open when it arrives.
    worker_.start(worker, this, [this, fiche_id](const QVariant& v) { _on_ai_done(fiche_id, v.value<ai::Json>()); },
                  [this](const QString& m) { _on_ai_failed(m); }, 250);
}

void FicheAiFill::_on_ai_done(qint64 fiche_id, const ai::Json& answer) {
    if (!page_) return;
    // Converting or filling may throw; the error is logged and shown, and the button is released
    // on every path.
    try {
        // False means another sheet is open now: the answer is logged, dropped, and busy is
        // cleared at the end.
        if (page_->fill_editor(fiche_id, fiche_fill_from_answer(answer))) {
            set_busy(std::nullopt);
            ui::show_information(page_, kTitle, QStringLiteral("Remplissage terminé ✅ (tu peux ajuster ensuite)."));
            return;
        }
        log::info(QStringLiteral("[FichesTechniques] réponse IA pour une autre fiche (%1) ignorée").arg(fiche_id));
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[FichesTechniques] remplissage IA"));
        set_busy(std::nullopt);
        ui::show_warning(page_, kTitle, QStringLiteral("Erreur : %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    set_busy(std::nullopt);
}

// An empty message is replaced so the warning never shows blank.
void FicheAiFill::_on_ai_failed(const QString& message) {
    set_busy(std::nullopt);
    if (page_) ui::show_warning(page_, kTitle, message.isEmpty() ? QStringLiteral("Erreur IA") : message);
}

}  // namespace cuivrane
