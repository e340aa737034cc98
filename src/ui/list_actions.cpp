/*
 * Builds the widgets that list pages share: icon buttons for a row's Actions cell, whose clicks
 * run their actions later, and the save and cancel pair of edit dialogs. It also provides a yes/no
 * question labelled in the settings' language, and finds a table row by the record id stored under
 * Qt::UserRole.
 */
#include "ui/list_actions.h"

#include "base/settings_manager.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace cuivrane::ui {

QPushButton* row_action_button(QWidget* parent, const QString& glyph, const QString& tooltip,
                               const QString& object_name, const QSize& size) {
    auto* button = new QPushButton(glyph, parent);
    button->setObjectName(object_name);
    // The style sheets' rowAction rule matches this property to give the button its own face.
    button->setProperty("rowAction", true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    // Without autoDefault the button never becomes a dialog's default, so Enter does not press it.
    button->setAutoDefault(false);
    button->setFixedSize(size);
    return button;
}

QWidget* make_row_buttons(QObject* context, const QList<RowButton>& buttons, bool trailing_stretch) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("row_actions"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(5, 2, 5, 2);
    row->setSpacing(10);
    for (const RowButton& def : buttons) {
        auto* button = row_action_button(box, def.text, def.tooltip, def.object_name);
        // The action is copied into the lambda, so it outlives the RowButton list it came from.
        const auto action = def.on_click;
        QObject::connect(button, &QPushButton::clicked, context, [context, action] {
            // Tied to the page, not to the button: the button may be gone by then.
            if (action) QTimer::singleShot(0, context, action);
        });
        row->addWidget(button);
    }
    if (trailing_stretch) row->addStretch();
    return box;
}

QTableWidgetItem* centred_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QPushButton* add_save_cancel_row(QDialog* dialog, QBoxLayout* layout, const QString& save_text,
                                 const QString& cancel_text) {
    auto* save = new QPushButton(save_text, dialog);
    save->setObjectName(QStringLiteral("save_button"));
    // As the default button, save is pressed by Enter in the dialog.
    save->setDefault(true);
    auto* cancel = new QPushButton(cancel_text, dialog);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    return save;
}

int row_holding_id(const QTableWidget* table, int column, qint64 id) {
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* item = table->item(r, column);
        // Rows are scanned top to bottom, so when several rows hold the same id, the topmost is
        // returned.
        if (item && item->data(Qt::UserRole).toLongLong() == id) return r;
    }
    return -1;
}

bool confirm_in_settings_language(QWidget* parent, const QString& title, const QString& text,
                                  const std::function<QString(const char*)>& translate) {
    const bool french = settings_string(load_settings(), "language", QStringLiteral("fr")) == QLatin1String("fr");
    // Captures translate by reference, which stays valid because the lambda is only called within
    // this function.
    auto label = [&translate](const char* t) { return translate ? translate(t) : QString::fromUtf8(t); };
    return ask_yes_no_labeled(parent, title, text, label(french ? "Oui" : "Yes"), label(french ? "Non" : "No"));
}

}  // namespace cuivrane::ui
