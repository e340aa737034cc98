#pragma once
// Numbers, units and costing of the technical recipe sheets: how cell and
// stored values are read and shown, how quantities convert to the price's
// unit, and the material cost, cost per portion and margin of a recipe.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace cuivrane::fiches {

// Units offered by the unit pickers; a unit outside the list is accepted as typed.
extern const QStringList UNITES;

// The only unit pairs that convert.
struct UnitConversion {
    QString from;
    QString to;
    double multiplier;
    double divisor;
};
extern const QList<UnitConversion> UNIT_CONV;

// Reads a number from a cell, the database or an AI answer: the value as
// text, commas read as points, surrounding blanks and an exponent accepted.
// Anything unreadable (or not finite) gives the default.
double safe_float(const QVariant& x, double default_value = 0.0);
// The same, then the fraction dropped toward zero (2.9 gives 2).
int safe_int(const QVariant& x, int default_value = 0);

// The quantity expressed in `to_unit` (units trimmed, any case), or nothing
// when the two units neither match nor convert.
std::optional<double> convert_qty(double qty, const QString& from_unit, const QString& to_unit);

// One ingredient line, as it passes between the table, the store, the
// costing, the print and the AI fill-in.
struct IngredientRow {
    QString ingredient;
    double quantite = 0.0;
    QString unite = QStringLiteral("g");
    double prix_unitaire = 0.0;
    QString unite_prix = QStringLiteral("kg");
    double rendement_pct = 100.0;
    QString fournisseur;
    QString notes;
};

// The lowest yield a line can have, in percent.
constexpr double MIN_RENDEMENT_PCT = 0.01;

// An ingredient line from the eight cell texts of the table (ingredient,
// quantity, unit, unit price, price unit, yield, supplier, notes): name and
// units trimmed, empty units "g" and "kg", numbers read by safe_float,
// yield 100 when unreadable and at least MIN_RENDEMENT_PCT.
IngredientRow read_ingredient_cells(const QStringList& cells);

// Cost of one line: its quantity in the price's unit (0 when the units do
// not convert) times the unit price, divided by the yield. A line without a
// name costs nothing.
double line_cost(const IngredientRow& row);

struct CostSummary {
    double total = 0.0;        // material cost of the whole recipe
    double per_portion = 0.0;  // total / portions (at least 1)
    double prix_ht = 0.0;      // selling price without VAT
    double margin = 0.0;       // prix_ht - total (all portions, not one)
};
CostSummary compute_costs(const QList<IngredientRow>& rows, int portions, double prix_vente_ttc, double tva_pct);

// "—": what a result label shows before any computation.
extern const QString EMPTY_RESULT;
// "12.30 €", "6.15 € / portion", "7.70 € (HT approx)".
QString total_label(double total);
QString per_portion_label(double per_portion);
QString margin_label(double margin);

// A quantity, unit price or yield as a cell shows it: 6 significant digits,
// exponent form outside 1e-4..1e6, trailing zeros dropped (150, 0.125, 1e+06).
QString format_cell_number(double value);

}  // namespace cuivrane::fiches
