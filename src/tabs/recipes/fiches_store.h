#pragma once
// The technical recipe sheets in the main database (`fiches_techniques`,
// `fiche_ingredients`, `fiche_photos`) and their photo copies in the
// `fiches_photos` folder beside it. Each operation opens its own connection
// with foreign keys on, writes in one transaction and closes it; database
// errors propagate.
#include "tabs/recipes/fiche_costing.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace cuivrane::fiches {

class FicheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The photo could not be copied; what() is the reason, shown after "Copie impossible : ".
class PhotoCopyError : public FicheError {
public:
    using FicheError::FicheError;
};

// Local time as "%Y-%m-%d %H:%M:%S" (sorts in time order).
QString now_iso();
// Creates a folder and its parents when missing; throws FicheError on failure.
void ensure_dir(const QString& path);

// The editable columns of a sheet, `type` to `tva_pct`.
struct FicheData {
    QString type = QStringLiteral("Plat");
    QString nom;
    QString categorie;
    int portions = 2;
    int temps_prepa_min = 0;
    int temps_cuisson_min = 0;
    int temps_total_min = 0;  // recomputed on load and save
    QString difficulte = QStringLiteral("Facile");
    QString chef;
    QString description;
    QString dressage;
    QStringList etapes;  // loaded: stored items, not renumbered; saved: numbered steps
    QString materiel;
    QString allergenes;
    QString conservation;
    QString temperature_service;
    QString notes;
    double prix_vente_ttc = 0.0;
    double tva_pct = 10.0;
};

struct PhotoEntry {
    QString path;
    QString caption;
    int ordre = 0;
};

struct LoadedFiche {
    qint64 id = 0;
    FicheData data;
    QList<IngredientRow> ingredients;  // ascending line id
    QList<PhotoEntry> photos;          // by position, then id
};

struct FicheCard {
    qint64 id = 0;
    QString nom;        // "Sans nom" when empty
    QString type;       // "Autre" when empty
    QString categorie;
    int portions = 1;   // stored portions, at least 1
    QString updated_at;
    std::optional<double> cost_per_portion;
    QString photo_path;  // first photo whose file exists, else empty
};

constexpr int MAX_TEMPS_TOTAL_MIN = 999;

class FichesStore {
public:
    // Makes sure the sheet tables exist in the main database (or in `db_path`).
    FichesStore();
    explicit FichesStore(const QString& db_path);

    const QString& db_path() const { return db_path_; }
    // `fiches_photos` beside the database; created when `create` is set.
    QString photos_dir(bool create = true) const;

    // A stored sheet "Nouvelle fiche" with the defaults; returns its id.
    qint64 new_fiche();
    // Nothing when the sheet is no longer stored.
    std::optional<LoadedFiche> load_fiche(qint64 id) const;
    // Writes the form back and replaces the ingredient lines (lines without
    // a name are dropped). Throws FicheError for an empty name or a sheet
    // that is no longer stored.
    void save_fiche(qint64 id, const FicheData& data, const QList<IngredientRow>& ingredients);
    // Removes the sheet, its lines and photo rows, then its photo files that
    // lie in the photo folder; files elsewhere are never touched.
    void delete_fiche(qint64 id);

    // The catalogue: every sheet, or those whose name, category or type
    // contains the search text (any case), most recently saved first.
    QList<FicheCard> load_cards(const QString& search);

    QList<PhotoEntry> get_photos(qint64 id) const;
    QString first_photo_path(qint64 id) const;
    // Copies the image into the photo folder ("fiche_<id>_<seconds>.<ext>",
    // never over an existing file) and records it after the sheet's last
    // photo. Returns the copy's path; throws PhotoCopyError.
    QString add_photo(qint64 id, const QString& source_path);
    // Removes the sheet's rows for that path, and the file when it lies in
    // the photo folder.
    void remove_photo(qint64 id, const QString& image_path);

    // The stored sheet's cost per portion, memoised until the next
    // load_cards; nothing when its lines cannot be read.
    std::optional<double> compute_cost_per_portion_for_fiche(qint64 id, int portions);

    // True when `path` is an existing file directly inside the photo folder
    // (links and ".." resolved).
    bool is_own_photo(const QString& path) const;

private:
    QString db_path_;
    QHash<qint64, std::optional<double>> cost_memo_;
};

}  // namespace cuivrane::fiches
