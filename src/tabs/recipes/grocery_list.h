#pragma once
// The grocery list of the kitchen assistant, without widgets: portions per
// dish counted from the reservations of a period, the table's cleaning and
// merging, the AI tidy-up (request and answer) and the spreadsheet export.
#include "tabs/recipes/ai_client.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cuivrane {
class StopToken;
}

namespace cuivrane::grocery {

using Json = nlohmann::ordered_json;

class GroceryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One counted dish.
struct GroceryRow {
    QString article;
    double quantite = 0;
    QString quantite_text;  // "12" rounded up, "12.0" otherwise
    QString unite = QStringLiteral("portion(s)");
    QString source;
};

struct CountResult {
    QList<GroceryRow> rows;
    QString table;    // the reservation table read
    QString db_path;  // the database read
};

// Counts the portions of each dish for the reservations from `first` to
// `last` (both included) in the database at `db_path`, read only. Throws
// GroceryError with the French message when no reservation table or column
// is recognised, SqliteError on a database failure, StopRequested when asked
// to stop.
CountResult count_portions(const QString& db_path, const QDate& first, const QDate& last, bool round_up,
                           const StopToken* stop = nullptr);

// A row of the table as shown (every cell as text).
struct TableRow {
    QString category, article, quantite, unite, source;
    bool operator==(const TableRow& o) const {
        return category == o.category && article == o.article && quantite == o.quantite && unite == o.unite &&
               source == o.source;
    }
};

// Runs of white space become one space; cells trimmed.
QList<TableRow> clean_rows(const QList<TableRow>& rows);
// Rows of the same article and unit (case ignored) merged: quantities added,
// sources joined by " • " (cut at 800), first row's spelling kept; ordered by
// category, then article.
QList<TableRow> merge_duplicates(const QList<TableRow>& rows);

// ---- AI tidy-up ----
constexpr int kMaxRowsSent = 180;
constexpr int kMaxRowsChars = 120000;

QString goal_value(const QString& goal);        // "group" for an empty or unknown goal
QString goal_description(const QString& goal);  // the line sent after "Objectif: "

// The rows sent: whole rows only, at most 180, and only as many as fit in
// 120000 characters of one-line JSON, so a row is never cut in half.
struct RowsToSend {
    Json rows = Json::array();
    int sent = 0;  // the first `sent` table rows
};
RowsToSend rows_to_send(const QList<TableRow>& rows);

QString enhance_instructions();
QString enhance_prompt(const QString& short_language, const QString& goal, const Json& rows);

struct TidiedRow {
    QString category, article, unite, source, note;
    Json quantite;  // as the answer gave it
};
struct Tidied {
    QList<TidiedRow> items;
    QStringList notes;
    int rows_sent = 0;  // the first table rows the request carried
};
Tidied parse_enhance_answer(const Json& answer);
// A tidied quantity as shown: a number in its JSON form ("12", "12.5"),
// text as given, nothing for null.
QString quantity_text(const Json& quantite);

// AIGroceryEnhanceWorker's request: throws like ai::request_json.
Tidied enhance(const ai::AiConfig& cfg, const QList<TableRow>& rows, const QString& short_language,
               const QString& goal, const StopToken* stop = nullptr);

// The workbook: header row category, article, quantite, unite, source, then
// every row's cells as text. Throws xlsx::XlsxError on failure.
void export_xlsx(const QString& path, const QList<TableRow>& rows);

}  // namespace cuivrane::grocery

Q_DECLARE_METATYPE(cuivrane::grocery::CountResult)
Q_DECLARE_METATYPE(cuivrane::grocery::Tidied)
