#pragma once
// Pieces shared by the list pages: the row of buttons of an "Actions" cell,
// centred cells, finding a row by the record id its cell holds, the save /
// cancel row of their edit dialogs, and the yes/no question whose buttons
// follow the language of the settings file.
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

class QBoxLayout;
class QDialog;
class QObject;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace cuivrane::ui {

struct RowButton {
    QString object_name;
    QString text;
    QString tooltip;
    std::function<void()> on_click;
};

// An icon-only button of a list row ("📋", "🗑️"...): a large glyph in a
// strong colour on a tinted face of its own (the sheets' rowAction rule),
// so it reads at a glance in both themes. `tooltip` names it, also for
// assistive technologies.
QPushButton* row_action_button(QWidget* parent, const QString& glyph, const QString& tooltip,
                               const QString& object_name, const QSize& size = QSize(40, 34));

// A row of icon buttons (margins 5, 2, 5, 2 px; spacing 10 px), optionally
// followed by a stretch. A click runs its action once the click itself is
// over (while `context` lives), so the action may rebuild the list that
// holds the button.
QWidget* make_row_buttons(QObject* context, const QList<RowButton>& buttons, bool trailing_stretch = false);

// A cell whose text is centred.
QTableWidgetItem* centred_item(const QString& text);

// The row whose cell in `column` holds `id` under Qt::UserRole; -1 when none.
int row_holding_id(const QTableWidget* table, int column, qint64 id);

// Adds to `layout` the row of an edit dialog: the save button ("save_button",
// the default one, returned for the caller to connect) and the cancel button
// ("cancel_button"), which rejects `dialog`.
QPushButton* add_save_cancel_row(QDialog* dialog, QBoxLayout* layout, const QString& save_text,
                                 const QString& cancel_text);

// A question with "Oui" / "Non" when the settings' `language` is "fr" (also
// when it is missing), "Yes" / "No" otherwise; `translate` maps those four
// texts (none: shown as they are). True when the yes button was clicked.
bool confirm_in_settings_language(QWidget* parent, const QString& title, const QString& text,
                                  const std::function<QString(const char*)>& translate = {});

}  // namespace cuivrane::ui
