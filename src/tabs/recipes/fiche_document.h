#pragma once
// The A4 document of a technical sheet: the HTML laid out by the toolkit's
// rich-text document, built from the editor's current values (saved or not)
// and the sheet's stored photos, and the file names of its PDF export.
#include "tabs/recipes/fiche_costing.h"
#include "tabs/recipes/fiches_store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace cuivrane::fiches {

// "GÉNÉRÉE PAR L'APPLICATION CUIVRANE", printed in every page's footer.
extern const QString FOOTER_TEXT;

// "&", "<", ">", '"' and "'" as entities; a null text gives "".
QString html_escape(const QString& text);
// The type's colour in the document (entrée green, plat blue, dessert amber, else grey).
QString badge_color(const QString& type);

struct FicheDocumentInput {
    qint64 id = 0;
    FicheData data;                   // texts as the editor holds them
    QList<IngredientRow> ingredients;  // lines without a name are left out
    QString cost_total;                // the three result labels, as shown
    QString cost_per_portion;
    QString margin;
    QList<PhotoEntry> photos;  // the stored photos, in their order
    QDateTime edited_at;       // "Édité le ": when the document is built
};

// A picture the document shows, and the box it fills (millimetres).
struct DocumentImage {
    QString path;
    QString url;  // as written in the HTML (percent-encoded file address)
    double width_mm = 0;
    double height_mm = 0;
};

struct FicheDocument {
    QString html;
    QList<DocumentImage> images;
};

// Photos for which `usable` answers false (missing, unreadable) are left out.
// Without a predicate a photo is usable when its file exists.
FicheDocument build_fiche_document(const FicheDocumentInput& input,
                                   const std::function<bool(const QString&)>& usable = {});

// "fiche_<id>_<name>.pdf": the name (or "recette") trimmed, each run of
// characters other than ASCII letters, digits, "_" and "-" made one "_".
QString proposed_pdf_name(qint64 id, const QString& name);
// The chosen file name with ".pdf" added unless it already ends so (any case).
QString with_pdf_extension(const QString& path);

}  // namespace cuivrane::fiches
