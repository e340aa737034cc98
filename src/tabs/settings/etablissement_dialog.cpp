/*
 * Builds the modal dialog that edits the establishment profile. It creates one line edit per row
 * of kRows, pre-filled from the initial map and kept in fields_ under that row's key. Save and
 * Cancel map to accept and reject. get_data reads fields_ back with each value trimmed, so the
 * caller receives exactly the keys of kRows, whatever keys the initial map held.
 */
#include "tabs/settings/etablissement_dialog.h"

#include "ui/theme_look.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane {

namespace {

// Colours are the theme's roles, filled in for the sheet in force.
const char* const kStyle = R"(
QDialog { background: ${bg}; }
QLabel { font-weight: 800; color: ${text}; }
QLabel#etabHeading { font-size: 13pt; font-weight: 900; }
QLineEdit { background: ${input_bg}; color: ${text}; border: 1px solid ${input_border}; border-radius: 12px; padding: 6px 10px; min-height: 22px; }
QLineEdit:focus { border: 1px solid ${input_focus}; }
QPushButton { border-radius: 12px; padding: 8px 16px; font-weight: 900; min-width: 110px; }
QPushButton[role="accept"] { background: ${accent}; color: ${on_accent}; border: none; }
QPushButton[role="accept"]:hover { background: ${accent_hover}; }
QPushButton[role="reject"] { background: ${danger_bg}; color: ${danger_strong}; border: 1px solid ${danger_border}; }
QPushButton[role="reject"]:hover { background: ${danger_border}; }
)";

// label is marked for the translation tools, key names the profile entry both read and written,
// and placeholder is the grey example text.
struct Row {
    const char* label;
    const char* key;
    const char* placeholder;
};

// This order is the form's display order, with contact second, unlike etablissement_keys. Each key
// must match one used by save_etablissement_info, or its value is saved as empty.
const Row kRows[] = {
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Nom établissement"), "nom", "Ex: Le Bistrot du Marché"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Contact"), "contact", "Ex: Camille Martin"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Adresse"), "adresse", "Ex: 12 rue Exemple"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Code postal"), "cp", "Ex: 75000"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Ville"), "ville", "Ex: Paris"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Téléphone"), "telephone", "Ex: 01 02 03 04 05"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "Email"), "email", "Ex: contact@bistrot-exemple.fr"},
    {QT_TRANSLATE_NOOP("EtablissementDialog", "SIRET"), "siret", "Ex: 123 456 789 00011"},
};

}  // namespace

EtablissementDialog::EtablissementDialog(QWidget* parent, const QMap<QString, QString>& initial) : QDialog(parent) {
    setObjectName(QStringLiteral("EtablissementDialog"));
    setWindowTitle(QStringLiteral("Établissement"));
    setModal(true);
    setMinimumWidth(540);
    ui::set_themed_style_sheet(this, QString::fromUtf8(kStyle));
    // The effect is parented to the dialog, and setGraphicsEffect gives ownership to it, so
    // nothing frees the effect by hand.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("🏠 Informations de l’établissement"), this);
    heading->setObjectName(QStringLiteral("etabHeading"));
    layout->addWidget(heading);

    auto* form = new QFormLayout();
    form->setSpacing(10);
    for (const Row& row : kRows) {
        // A key missing from initial gives an empty string, so a fresh profile opens with empty
        // fields and the placeholders visible.
        auto* edit = new QLineEdit(initial.value(QLatin1String(row.key)), this);
        // The object name is etab_ followed by the key, for example etab_cp for the postal code.
        edit->setObjectName(QStringLiteral("etab_") + QLatin1String(row.key));
        edit->setPlaceholderText(QString::fromUtf8(row.placeholder));
        fields_.insert(QLatin1String(row.key), edit);
        form->addRow(QString::fromUtf8(row.label), edit);
    }
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    save->setText(QStringLiteral("Enregistrer"));
    save->setObjectName(QStringLiteral("etabSave"));
    // The role property selects the accept and reject rules of kStyle for the two buttons.
    save->setProperty("role", QStringLiteral("accept"));
    cancel->setText(QStringLiteral("Annuler"));
    cancel->setObjectName(QStringLiteral("etabCancel"));
    cancel->setProperty("role", QStringLiteral("reject"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QMap<QString, QString> EtablissementDialog::get_data() const {
    QMap<QString, QString> out;
    // The loop runs over fields_ in QMap key order, not row order. Each value is trimmed, so "
    // Paris " is returned as "Paris".
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) out.insert(it.key(), it.value()->text().trimmed());
    return out;
}

}  // namespace cuivrane
