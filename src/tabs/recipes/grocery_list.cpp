/*
 * Counts how many portions of each dish the reservations of a period need, then handles the table
 * the user edits from that count. count_portions finds the reservation table and its day, persons
 * and menu columns among fixed candidate names. It joins the "menu" table when that table has a
 * name column, then adds each booking's persons to every dish it names, merging names that differ
 * only in case. clean_rows and merge_duplicates work on the edited text rows. The AI tidy-up runs
 * rows_to_send, enhance_prompt, ai::request_json and parse_enhance_answer, and export_xlsx writes
 * the final rows; the functions share only the constants.
 */
#include "tabs/recipes/grocery_list.h"

#include "utils/background_request.h"
#include "utils/json_line.h"
#include "utils/number_format.h"
#include "utils/sqlite_db.h"
#include "utils/xlsx_writer.h"

#include <QRegularExpression>
#include <QVariant>
#include <cmath>
#include <map>
#include <set>

namespace cuivrane::grocery {
namespace {

// Upper bound, in code points, of a joined source text. Both count_portions and merge_duplicates
// cut to it with left_code_points.
constexpr int kMaxSourceChars = 800;
// Separator used both inside a source label ("Séminaire • Plat") and between joined sources.
// merge_duplicates strips stray bullets at the ends of a joined source.
const QString kBullet = QStringLiteral(" • ");

// The first of `candidates` present in `columns`; empty when none.
QString first_present(const QStringList& columns, const QStringList& candidates) {
    for (const QString& c : candidates)
        if (columns.contains(c)) return c;
    return QString();
}

// Makes a SQL identifier by wrapping it in double quotes and doubling any inner quote, so `a"b`
// becomes `"a""b"`.
QString quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Integer text is used as is. Otherwise decimal text is truncated toward zero ("3.9" gives 3,
// "-1.5" gives -1). Null, non-numeric or non-finite values give 0, and such bookings are skipped
// later.
int persons_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    if (ok) return i;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? static_cast<int>(std::trunc(d)) : 0;
}

// A NULL or invalid value reads as empty text, so a NULL course counts as no dish.
QString text_of(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// Text of a JSON value for a cell: text as is, numbers and booleans in their
// JSON form, nothing for null or a missing value.
QString json_text(const Json& object, const char* key) {
    if (!object.is_object()) return QString();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return json_one_line_text(*it);
}

// Accumulator for one dish, keyed by its lowercased name. `article` keeps the first spelling met,
// and the std::set keeps sources unique and sorted.
struct Dish {
    QString article;
    double quantity = 0;
    std::set<QString> sources;
};

}  // namespace

CountResult count_portions(const QString& db_path, const QDate& first, const QDate& last, bool round_up,
                           const StopToken* stop) {
    SqliteDb::Options options;
    options.read_only = true;
    SqliteDb db(db_path, options);

    QStringList tables;
    bool listed = true;
    // A failed listing does not throw here. When no candidate is among the names read, the error
    // below says "(impossible à lire)" instead of listing the tables.
    try {
        auto stmt = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
        while (stmt.step()) tables << stmt.value(0).toString();
    } catch (const std::exception&) {
        listed = false;
    }
    // Candidate order sets the priority: "seminar" is used even when a "reservation" table also
    // exists.
    const QString table = first_present(tables, {QStringLiteral("seminar"), QStringLiteral("reservation"),
                                                 QStringLiteral("reservations"), QStringLiteral("booking"),
                                                 QStringLiteral("bookings")});
    if (table.isEmpty()) {
        const QString found = listed ? tables.join(QStringLiteral(", ")) : QStringLiteral("(impossible à lire)");
        throw GroceryError(QStringLiteral("Tables trouvées: %1\n\nAucune table de réservation trouvée "
                                          "(seminar/reservation).")
                               .arg(found)
                               .toStdString());
    }
    const QStringList columns = db.column_names(table);
    const QString day = first_present(columns, {"date", "day", "event_date", "date_event", "reservation_date"});
    const QString persons = first_present(columns, {"person_count", "persons", "people", "nb_personnes", "guests"});
    const QString menu = first_present(columns, {"menu_id", "id_menu", "menu", "menuId"});
    // All three columns are required, even though the menu column is unused when no "menu" table
    // can be joined.
    if (day.isEmpty() || persons.isEmpty() || menu.isEmpty()) {
        QStringList names;
        for (const QString& c : columns) names << QLatin1Char('\'') + c + QLatin1Char('\'');
        throw GroceryError(QStringLiteral("Schéma non reconnu pour '%1'.\nColonnes: [%2]\nDB: %3")
                               .arg(table, names.join(QStringLiteral(", ")), db_path)
                               .toStdString());
    }

    // Identifiers come only from the fixed lists above; values are bound.
    QString sql;
    // date() reduces a stored date-time to its day before comparing. BETWEEN includes both ends,
    // and ?1/?2 are bound as yyyy-MM-dd text below.
    const QString where = QStringLiteral(" WHERE date(r.%1) BETWEEN ?1 AND ?2 ORDER BY r.%1").arg(quoted(day));
    QString name_col;
    QStringList course_cols;  // entree, plat, dessert, fromages, supplement
    // Each of the five course slots stays in place even when its column is missing. An empty slot
    // is selected as NULL, so result columns 3 to 7 always mean entree, plat, dessert, fromages,
    // supplement.
    if (tables.contains(QStringLiteral("menu"))) {
        const QStringList menu_columns = db.column_names(QStringLiteral("menu"));
        name_col = first_present(menu_columns, {"menu_name", "name", "title"});
        course_cols = QStringList{first_present(menu_columns, {"entree", "starter"}),
                       first_present(menu_columns, {"plat", "main"}), first_present(menu_columns, QStringList{QStringLiteral("dessert")}),
                       first_present(menu_columns, {"fromages", "cheese"}),
                       first_present(menu_columns, {"supplement", "extra"})};
    }
    if (!name_col.isEmpty()) {
        QStringList select = {QStringLiteral("r.") + quoted(day), QStringLiteral("r.") + quoted(persons),
                              QStringLiteral("m.") + quoted(name_col)};
        for (const QString& c : course_cols) select << (c.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("m.") + quoted(c));
        // The LEFT JOIN keeps reservations whose menu id matches nothing; their name and courses
        // come back NULL.
        sql = QStringLiteral("SELECT %1 FROM %2 r LEFT JOIN \"menu\" m ON m.\"id\" = r.%3")
                  .arg(select.join(QStringLiteral(", ")), quoted(table), quoted(menu)) +
              where;
    } else {
        // Without a usable menu table, six NULLs keep the same eight-column shape. The reading
        // loop works unchanged, and every booking then counts under the label "Menu".
        sql = QStringLiteral("SELECT r.%1, r.%2, NULL, NULL, NULL, NULL, NULL, NULL FROM %3 r")
                  .arg(quoted(day), quoted(persons), quoted(table)) +
              where;
    }

    struct Booking {
        int persons;
        QString menu_name;
        QVariant courses[5];
    };
    // All rows are read before counting, so the stop check below runs once, between reading and
    // counting.
    QList<Booking> bookings;
    {
        auto stmt = db.query(sql, first.toString(QStringLiteral("yyyy-MM-dd")), last.toString(QStringLiteral("yyyy-MM-dd")));
        while (stmt.step()) {
            Booking b;
            b.persons = persons_of(stmt.value(1));
            b.menu_name = text_of(stmt.value(2));
            for (int i = 0; i < 5; ++i) b.courses[i] = stmt.value(3 + i);
            bookings << b;
        }
    }
    if (stop) check_stop(*stop);

    CountResult result;
    result.table = table;
    result.db_path = db_path;
    std::map<QString, Dish> dishes;
    // Keys are the trimmed, lowercased name, so "Tarte " and "tarte" add up under one row spelled
    // as first seen. An empty name is ignored.
    auto add = [&dishes](const QString& dish, int count, const QString& source) {
        const QString trimmed = dish.trimmed();
        if (trimmed.isEmpty()) return;
        Dish& d = dishes[trimmed.toLower()];
        if (d.article.isEmpty()) d.article = trimmed;
        d.quantity += count;
        d.sources.insert(source);
    };
    static const QString kCourseWords[5] = {QStringLiteral("Entrée"), QStringLiteral("Plat"),
                                            QStringLiteral("Dessert"), QStringLiteral("Fromages"),
                                            QStringLiteral("Supplément")};
    // The query lists courses as entree, plat, dessert, fromages, supplement.
    for (const Booking& b : bookings) {
        if (b.persons <= 0) continue;
        const QString label = b.menu_name.isEmpty() ? QStringLiteral("Menu") : b.menu_name;
        bool all_empty = true;
        for (const QVariant& c : b.courses) all_empty = all_empty && text_of(c).isEmpty();
        // With no course text at all, the menu label itself becomes the dish. Example: menu
        // "Séminaire", 12 persons, no courses gives "Séminaire" 12 with source "Séminaire • Menu".
        if (all_empty) {
            add(label, b.persons, label + kBullet + QStringLiteral("Menu"));
            continue;
        }
        // Otherwise each non-empty course receives the booking's persons. Example: 10 persons,
        // plat "Boeuf" adds 10 to "Boeuf" with source "Séminaire • Plat".
        for (int i = 0; i < 5; ++i) add(text_of(b.courses[i]), b.persons, label + kBullet + kCourseWords[i]);
    }

    for (const auto& [key, dish] : dishes) {
        GroceryRow row;
        row.article = dish.article;
        // Sums come from whole person counts. Rounding up changes only the text, which is then
        // written as an integer.
        row.quantite = round_up ? std::ceil(dish.quantity) : dish.quantity;
        row.quantite_text = round_up ? QString::number(static_cast<qint64>(row.quantite)) : float_text(row.quantite);
        QStringList sources;
        for (const QString& s : dish.sources) sources << s;
        // Sources are joined in the set's sorted order, then cut to 800 code points.
        row.source = left_code_points(sources.join(kBullet), kMaxSourceChars);
        result.rows << row;
    }
    // Orders rows by article ignoring case; the stable sort keeps equal names in map order.
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const GroceryRow& a, const GroceryRow& b) {
        return a.article.toLower() < b.article.toLower();
    });
    return result;
}

// Every run of white space, tabs and line breaks included, becomes one space: "  Pommes\n de
// terre " gives "Pommes de terre".
QList<TableRow> clean_rows(const QList<TableRow>& rows) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    auto clean = [](const QString& s) { return QString(s).replace(spaces, QStringLiteral(" ")).trimmed(); };
    QList<TableRow> out;
    for (const TableRow& r : rows)
        out << TableRow{clean(r.category), clean(r.article), clean(r.quantite), clean(r.unite), clean(r.source)};
    return out;
}

// Rows are merged by article and unit, ignoring case. The first row's category and spelling are
// kept, and the result is sorted.
QList<TableRow> merge_duplicates(const QList<TableRow>& rows) {
    struct Merged {
        TableRow row;
        double quantity = 0;
    };
    QList<Merged> merged;
    QHash<QString, int> index;
    for (const TableRow& raw : rows) {
        const TableRow r{raw.category.trimmed(), raw.article.trimmed(), raw.quantite.trimmed(), raw.unite.trimmed(),
                         raw.source.trimmed()};
        // Quantity text that does not parse counts as 0 in the sum.
        const double q = safe_number(r.quantite).value_or(0.0);
        // The U+001F separator keeps "ab"+"c" and "a"+"bc" as different keys.
        const QString key = r.article.toLower() + QChar(0x1f) + r.unite.toLower();
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, merged.size());
            merged << Merged{r, q};
            continue;
        }
        Merged& m = merged[*it];
        m.quantity += q;
        // A source is appended only when it is not already a substring of the accumulated text.
        // With "A • B" already there, "B" adds nothing.
        if (!r.source.isEmpty() && !m.row.source.contains(r.source)) {
            QString joined = m.row.source + kBullet + r.source;
            // Spaces and bullets at either end go (a first row without source).
            int start = 0, end = joined.size();
            auto strip = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0x2022); };
            while (start < end && strip(joined.at(start))) ++start;
            while (end > start && strip(joined.at(end - 1))) --end;
            m.row.source = left_code_points(joined.mid(start, end - start), kMaxSourceChars);
        }
    }
    // Comparison is case-sensitive. The stable sort keeps first-seen order among equal category
    // and article.
    std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) {
        if (a.row.category != b.row.category) return a.row.category < b.row.category;
        return a.row.article < b.row.article;
    });
    QList<TableRow> out;
    for (Merged& m : merged) {
        // Every output row gets its quantity rewritten from the summed number, even a row that was
        // never merged.
        m.row.quantite = format_number(m.quantity);
        out << m.row;
    }
    return out;
}

// Normalises the goal, so " Short " gives "short" and anything else, the empty text included,
// gives "group".
QString goal_value(const QString& goal) {
    const QString g = goal.trimmed().toLower();
    if (g == QLatin1String("normalize") || g == QLatin1String("short") || g == QLatin1String("detailed")) return g;
    return QStringLiteral("group");
}

QString goal_description(const QString& goal) {
    const QString g = goal_value(goal);
    if (g == QLatin1String("normalize")) return QStringLiteral("Normaliser unités (g/ml/pcs/càs/càc) + libellés.");
    if (g == QLatin1String("short"))
        return QStringLiteral("Version courte (essentiel) : libellés très courts, regroupés.");
    if (g == QLatin1String("detailed"))
        return QStringLiteral("Version détaillée : catégorie + notes + regroupements.");
    return QStringLiteral("Classer & regrouper (propre, lisible, anti-doublons).");
}

// Builds a prefix of the table. An empty quantity becomes 0.0, a parsable one its number, and an
// unparsable one JSON null.
RowsToSend rows_to_send(const QList<TableRow>& rows) {
    RowsToSend out;
    // Length counts code points of the one-line JSON array. It starts at 2 for the brackets and
    // adds 2 per item after the first for its separator.
    int length = 2;  // "[" and "]"
    for (const TableRow& r : rows) {
        if (out.sent >= kMaxRowsSent) break;
        Json item = Json::object();
        item["article"] = r.article.trimmed().toStdString();
        const QString q = r.quantite.trimmed();
        if (q.isEmpty())
            item["quantite"] = 0.0;
        else if (const auto v = safe_number(q))
            item["quantite"] = *v;
        else
            item["quantite"] = nullptr;
        item["unite"] = r.unite.trimmed().toStdString();
        item["source"] = r.source.trimmed().toStdString();
        const int item_length = code_point_count(json_one_line_text(item)) + (out.sent > 0 ? 2 : 0);
        // Breaking rather than skipping keeps the sent rows a prefix, so `sent` names exactly the
        // first rows covered.
        if (length + item_length > kMaxRowsChars) break;  // a row is sent whole or not at all
        length += item_length;
        out.rows.push_back(item);
        ++out.sent;
    }
    return out;
}

QString enhance_instructions() {
    return QStringLiteral(
        "Tu es un assistant achats pour restauration. Tu normalises une liste de courses (unités, libellés), tu "
        "regroupes les doublons, tu proposes des catégories (épicerie, frais, boucherie, poissonnerie, légumes, "
        "produits laitiers, hygiène, divers). Tu ne rajoutes pas d'articles inutiles. Tu peux ajouter de courtes "
        "notes (ex: alternative, conservation) si pertinent.");
}

QString enhance_prompt(const QString& short_language, const QString& goal, const Json& rows) {
    Json example = Json::object();
    example["category"] = "Légumes";
    example["article"] = "Carottes";
    example["quantite"] = 12;
    example["unite"] = "pcs";
    example["source"] = "…";
    example["note"] = "";
    Json tpl = Json::object();
    tpl["items"] = Json::array({example});
    tpl["notes"] = Json::array({"…", "…"});
    // The prompt starts with an empty line and ends with a newline. The template is the example
    // object dumped with two-space indentation.
    const QStringList lines = {
        QString(),
        QStringLiteral("Langue: ") + short_language,
        QStringLiteral("Objectif: ") + goal_description(goal),
        QString(),
        QStringLiteral("Voici une liste brute (issue de réservations + menus)."),
        QStringLiteral("Réponds UNIQUEMENT en JSON strict, format EXACT :"),
        QString(),
        QString::fromStdString(tpl.dump(2, ' ', false)),
        QString(),
        QStringLiteral("Règles :"),
        QStringLiteral("- Conserve l'esprit des items, mais regroupe les doublons évidents (casse, accents, pluriel)."),
        QStringLiteral("- quantite doit rester numérique (int/float). Si inconnu, mets 0 et indique dans note."),
        QStringLiteral("- Ne crée pas d'articles “inventés” (pas de suggestions non demandées)."),
        QStringLiteral("- category doit être courte et utile (ex: Épicerie, Frais, Boucherie, Poissonnerie, Légumes, "
                       "Produits laitiers, Surgelés, Hygiène, Divers)."),
        QStringLiteral("- note optionnelle, courte."),
        QStringLiteral("- items max = 200"),
        QString(),
        QStringLiteral("Liste brute :"),
        // Whole rows only reach this point (rows_to_send), so the cut never bites.
        left_code_points(json_one_line_text(rows), kMaxRowsChars),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A non-object answer gives an empty result. Non-object items are skipped, a missing category
// becomes "Divers", and items with an empty article are kept.
Tidied parse_enhance_answer(const Json& answer) {
    Tidied out;
    if (!answer.is_object()) return out;
    const auto items = answer.find("items");
    if (items != answer.end() && items->is_array()) {
        for (const Json& item : *items) {
            if (!item.is_object()) continue;
            TidiedRow row;
            row.category = json_text(item, "category").trimmed();
            if (row.category.isEmpty()) row.category = QStringLiteral("Divers");
            row.article = json_text(item, "article").trimmed();
            row.unite = json_text(item, "unite").trimmed();
            row.source = json_text(item, "source").trimmed();
            row.note = json_text(item, "note").trimmed();
            const auto q = item.find("quantite");
            // A missing quantite becomes 0; any other value, null or text included, is kept as the
            // answer gave it.
            row.quantite = q == item.end() ? Json(0) : *q;
            out.items << row;
        }
    }
    const auto notes = answer.find("notes");
    if (notes != answer.end() && notes->is_array())
        for (const Json& n : *notes) {
            // Text notes are trimmed, null notes vanish, and other values keep their one-line JSON
            // form. Empty results are dropped.
            const QString text = n.is_string() ? QString::fromStdString(n.get<std::string>()).trimmed()
                                               : (n.is_null() ? QString() : json_one_line_text(n));
            if (!text.isEmpty()) out.notes << text;
        }
    return out;
}

QString quantity_text(const Json& quantite) {
    if (quantite.is_null()) return QString();
    if (quantite.is_string()) return QString::fromStdString(quantite.get<std::string>());
    return json_one_line_text(quantite);
}

Tidied enhance(const ai::AiConfig& cfg, const QList<TableRow>& rows, const QString& short_language,
               const QString& goal, const StopToken* stop) {
    // Only the rows that fit are sent. rows_sent reports how many leading table rows the answer
    // covers.
    const RowsToSend sending = rows_to_send(rows);
    ai::TextRequest request;
    request.instructions = enhance_instructions();
    request.prompt = enhance_prompt(short_language, goal, sending.rows);
    request.json_answer = true;
    request.temperature = 0.2;
    // A low temperature and a JSON answer are requested. Errors from ai::request_json are not
    // caught here.
    Tidied tidied = parse_enhance_answer(ai::request_json(cfg, request, stop));
    tidied.rows_sent = sending.sent;
    return tidied;
}

void export_xlsx(const QString& path, const QList<TableRow>& rows) {
    QVector<QVariantList> cells;
    // Cells are written from the row texts, so quantities stay text in the workbook.
    for (const TableRow& r : rows) cells << QVariantList{r.category, r.article, r.quantite, r.unite, r.source};
    xlsx::CellStyle header;
    header.bold = true;
    header.border = true;
    xlsx::write_table(path, QStringLiteral("Sheet1"),
                      {QStringLiteral("category"), QStringLiteral("article"), QStringLiteral("quantite"),
                       QStringLiteral("unite"), QStringLiteral("source")},
                      cells, header);
}

}  // namespace cuivrane::grocery
