/*
 * Recipe-sheet arithmetic. read_number is the single parser behind safe_float and safe_int, which
 * read cells, stored values and AI answers. convert_qty converts only the pairs listed in
 * UNIT_CONV. line_cost combines the conversion, the unit price and the yield floor, compute_costs
 * sums the lines into a CostSummary, and the label helpers format its figures for display.
 */
#include "tabs/recipes/fiche_costing.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace cuivrane::fiches {

const QStringList UNITES = {
    QStringLiteral("g"),     QStringLiteral("kg"),    QStringLiteral("ml"),    QStringLiteral("l"),
    QStringLiteral("pièce"), QStringLiteral("unité"), QStringLiteral("c.à.s"), QStringLiteral("c.à.c"),
};

// Each entry gives qty * multiplier / divisor: 250 g to kg gives 250 * 1 / 1000 = 0.25.
const QList<UnitConversion> UNIT_CONV = {
    {QStringLiteral("g"), QStringLiteral("kg"), 1.0, 1000.0},
    {QStringLiteral("ml"), QStringLiteral("l"), 1.0, 1000.0},
    {QStringLiteral("kg"), QStringLiteral("g"), 1000.0, 1.0},
    {QStringLiteral("l"), QStringLiteral("ml"), 1000.0, 1.0},
};

const QString EMPTY_RESULT = QStringLiteral("—");

namespace {

// Anything QVariant can render as text is accepted; "1,5" reads as 1.5, while an empty cell or a
// non-finite result gives nothing.
std::optional<double> read_number(const QVariant& x) {
    if (x.isNull()) return std::nullopt;
    QString text = x.toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString normalised_unit(const QString& unit) { return unit.trimmed().toLower(); }

// Two decimals and a point; a value that is not a number (a VAT rate of
// -100 %) shows as no result.
QString money_label(double value, const char* suffix) {
    // A VAT rate of -100 % divides by zero in compute_costs, and the non-finite result lands here
    // and shows as "—".
    if (!std::isfinite(value)) return EMPTY_RESULT;
    return QString::number(value, 'f', 2) + QString::fromUtf8(suffix);
}

}  // namespace

double safe_float(const QVariant& x, double default_value) { return read_number(x).value_or(default_value); }

int safe_int(const QVariant& x, int default_value) {
    const std::optional<double> value = read_number(x);
    if (!value) return default_value;
    const double whole = std::trunc(*value);
    // The range check comes before the cast, since casting an out-of-range double to int is
    // undefined; 3e10 gives the default.
    if (whole < INT_MIN || whole > INT_MAX) return default_value;
    return static_cast<int>(whole);
}

std::optional<double> convert_qty(double qty, const QString& from_unit, const QString& to_unit) {
    const QString from = normalised_unit(from_unit);
    const QString to = normalised_unit(to_unit);
    // Matching units skip the table, so "G" and " g " need no entry; a pair such as pièce to kg
    // gives nothing.
    if (from == to) return qty;
    for (const UnitConversion& c : UNIT_CONV)
        if (c.from == from && c.to == to) return qty * c.multiplier / c.divisor;
    return std::nullopt;
}

IngredientRow read_ingredient_cells(const QStringList& cells) {
    // Missing cells read as empty, so a short list still gives a full row with the defaults.
    const auto cell = [&cells](int i) { return i < cells.size() ? cells.at(i) : QString(); };
    IngredientRow row;
    row.ingredient = cell(0).trimmed();
    row.quantite = safe_float(cell(1), 0.0);
    row.unite = cell(2).trimmed().isEmpty() ? QStringLiteral("g") : cell(2).trimmed();
    row.prix_unitaire = safe_float(cell(3), 0.0);
    row.unite_prix = cell(4).trimmed().isEmpty() ? QStringLiteral("kg") : cell(4).trimmed();
    row.rendement_pct = std::max(safe_float(cell(5), 100.0), MIN_RENDEMENT_PCT);
    row.fournisseur = cell(6);
    row.notes = cell(7);
    return row;
}

double line_cost(const IngredientRow& row) {
    if (row.ingredient.trimmed().isEmpty()) return 0.0;
    const QString unit = row.unite.trimmed().isEmpty() ? QStringLiteral("g") : row.unite;
    const QString price_unit = row.unite_prix.trimmed().isEmpty() ? QStringLiteral("kg") : row.unite_prix;
    // Units that do not convert make the line cost 0 instead of failing.
    const double quantity = convert_qty(row.quantite, unit, price_unit).value_or(0.0);
    const double yield = std::max(row.rendement_pct, MIN_RENDEMENT_PCT);
    // Example: 250 g at 12 per kg with yield 80 gives 0.25 * 12 / 0.8 = 3.75.
    return quantity * row.prix_unitaire / (yield / 100.0);
}

CostSummary compute_costs(const QList<IngredientRow>& rows, int portions, double prix_vente_ttc, double tva_pct) {
    CostSummary s;
    for (const IngredientRow& row : rows) s.total += line_cost(row);
    // Zero or negative portions divide by 1.
    s.per_portion = s.total / std::max(portions, 1);
    // Example: 11.00 TTC at 10 % VAT gives 11 / 1.1 = 10.00 HT.
    s.prix_ht = prix_vente_ttc / (1.0 + tva_pct / 100.0);
    s.margin = s.prix_ht - s.total;
    return s;
}

QString total_label(double total) { return money_label(total, " €"); }
QString per_portion_label(double per_portion) { return money_label(per_portion, " € / portion"); }
QString margin_label(double margin) { return money_label(margin, " € (HT approx)"); }

QString format_cell_number(double value) { return QString::number(value, 'g', 6); }

}  // namespace cuivrane::fiches
