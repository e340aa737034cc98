#pragma once
// Pieces shared by the list pages: the row of buttons of an "Actions" cell,
// finding a row by the record id its cell holds, and the yes/no question whose
// buttons follow the language of the settings file.
#include <QList>
#include <QString>
#include <functional>

class QObject;
class QTableWidget;
class QWidget;

namespace cuivrane::ui {

struct RowButton {
    QString object_name;
    QString text;
    QString tooltip;
    std::function<void()> on_click;
};

// A row of buttons (margins 5, 2, 5, 2 px; spacing 10 px), optionally
// followed by a stretch. A click runs its action once the click itself is
// over (while `context` lives), so the action may rebuild the list that
// holds the button.
QWidget* make_row_buttons(QObject* context, const QList<RowButton>& buttons, bool trailing_stretch = false);

// The row whose cell in `column` holds `id` under Qt::UserRole; -1 when none.
int row_holding_id(const QTableWidget* table, int column, qint64 id);

// A question with "Oui" / "Non" when the settings' `language` is "fr" (also
// when it is missing), "Yes" / "No" otherwise; `translate` maps those four
// texts (none: shown as they are). True when the yes button was clicked.
bool confirm_in_settings_language(QWidget* parent, const QString& title, const QString& text,
                                  const std::function<QString(const char*)>& translate = {});

}  // namespace cuivrane::ui
