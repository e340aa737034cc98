/*
 * Lists the staff in a table and adds or edits people through PersonnelDialog. Each change is
 * written with planning::add_personnel, update_personnel or delete_personnel. After a successful
 * write the list reloads and personnel_updated is emitted. After a failed write, run_action
 * reloads the list itself so the table matches the store. Each row's select button emits
 * person_selected with that row's record, and GestionPlanningsWidget uses it to add the person to
 * a planning.
 */
#include "tabs/planning/tab_personnel.h"

#include "tabs/planning/planning_hours.h"
#include "tabs/planning/tab_planning_errors.h"
#include "ui/dialogs.h"
#include "ui/list_actions.h"
#include "ui/mnemonic_text.h"
#include "ui/page_parts.h"
#include "utils/log.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace cuivrane {

using namespace planning;

// ---------------------------------------------------------------- dialog

PersonnelDialog::PersonnelDialog(QWidget* parent, const std::optional<PersonnelRecord>& data) : QDialog(parent) {
    setObjectName(QStringLiteral("PersonnelDialog"));
    setWindowTitle(tr("Ajouter/Modifier Personnel"));
    resize(400, 250);
    auto* form = new QFormLayout(this);
    name_edit_ = new QLineEdit(this);
    name_edit_->setObjectName(QStringLiteral("name_edit"));
    grade_edit_ = new QLineEdit(this);
    grade_edit_->setObjectName(QStringLiteral("grade_edit"));
    hours_spin_ = new QSpinBox(this);
    hours_spin_->setObjectName(QStringLiteral("hours_spin"));
    // Whole hours from 1 to 168, starting at 35 for a new person.
    hours_spin_->setRange(1, 168);
    hours_spin_->setValue(35);
    if (data) {
        name_edit_->setText(data->person_name);
        grade_edit_->setText(data->grade);
        // A non-finite stored value becomes 0 and is then clamped to 1. A fractional value is
        // truncated, so 37.5 shows as 37, while stored_hours_ keeps 37.5.
        const double h = std::isfinite(data->contract_hours) ? data->contract_hours : 0.0;
        hours_spin_->setValue(static_cast<int>(std::clamp(std::trunc(h), 1.0, 168.0)));
        stored_hours_ = data->contract_hours;
    }
    // Records the value shown on opening, so get_data can tell whether the user changed the hours.
    opened_hours_ = hours_spin_->value();
    // The text contains '&', which Qt labels otherwise take as a shortcut marker.
    form->addRow(ui::escape_mnemonics(tr("Nom & Prénom :")), name_edit_);
    form->addRow(tr("Grade :"), grade_edit_);
    form->addRow(tr("Heures contractuelles :"), hours_spin_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("button_box"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons_);
    // A person without a name would vanish from the recapitulation and the
    // printed sheets, which skip nameless rows.
    auto update_ok = [this] {
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(!name_edit_->text().trimmed().isEmpty());
    };
    connect(name_edit_, &QLineEdit::textChanged, this, update_ok);
    update_ok();
}

// Names are trimmed. The exact stored hours come back when the spin box still shows its opening
// value. So 37.5 is saved as 37.5 unless the user picks another number; moving away and back to 37
// keeps 37.5. A new person gets the spin value.
PersonnelData PersonnelDialog::get_data() const {
    PersonnelData out;
    out.person_name = name_edit_->text().trimmed();
    out.grade = grade_edit_->text().trimmed();
    out.contract_hours = (stored_hours_ && hours_spin_->value() == opened_hours_) ? *stored_hours_
                                                                                 : hours_spin_->value();
    return out;
}

// ---------------------------------------------------------------- page

PersonnelTab::PersonnelTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PersonnelTab"));
    // PersonnelRecord is registered with Qt's meta-type system so it can travel in
    // person_selected.
    qRegisterMetaType<planning::PersonnelRecord>();
    init_plannings_db();
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Gestion du Personnel"), this);
    title->setObjectName(QStringLiteral("personnel_title"));
    title->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 16pt; font-weight: bold;"));
    layout->addWidget(title);

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("personnel_table"));
    table_->setHorizontalHeaderLabels({tr("Nom"), tr("Grade"), tr("Heures contractuelles"), tr("Actions")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    QHeaderView* header = table_->horizontalHeader();
    // Every column before ActionsColumn stretches; the button column takes the width of its
    // buttons.
    for (int c = NameColumn; c < ActionsColumn; ++c) header->setSectionResizeMode(c, QHeaderView::Stretch);
    header->setSectionResizeMode(ActionsColumn, QHeaderView::ResizeToContents);
    layout->addWidget(table_, 1);

    QPushButton* add = ui::named_button(this, tr("Ajouter"), QStringLiteral("add_personnel_button"));
    connect(add, &QPushButton::clicked, this, &PersonnelTab::add_personnel);
    layout->addWidget(add);
    load_data();
}

void PersonnelTab::showEvent(QShowEvent* event) {
    // The list is reloaded on every show, so changes made elsewhere appear.
    load_data();
    QWidget::showEvent(event);
}

// Returns at once when the action succeeds. After a failure the table is refilled straight from
// list_personnel; a second failure is only logged.
void PersonnelTab::run_action(const QString& context, const std::function<void()>& action) {
    if (planning_ui::run_guarded(this, QStringLiteral("Personnel : ") + context, action)) return;
    try {
        fill(list_personnel());
    } catch (const std::exception&) {
        log::exception(QStringLiteral("[Personnel] rechargement après échec"));
    }
}

// If the list cannot be read, the table keeps its previous rows.
void PersonnelTab::load_data() {
    QList<PersonnelRecord> staff;
    if (planning_ui::run_guarded(this, QStringLiteral("Personnel : chargement de la liste"),
                                 [&] { staff = list_personnel(); }))
        fill(staff);
}

void PersonnelTab::fill(const QList<PersonnelRecord>& staff) {
    // Clearing to zero rows first drops the old items and button widgets.
    table_->setRowCount(0);
    table_->setRowCount(staff.size());
    for (int r = 0; r < staff.size(); ++r) {
        const PersonnelRecord p = staff[r];
        QTableWidgetItem* name = ui::centred_item(p.person_name);
        // The person's id is kept in the name cell under Qt::UserRole.
        name->setData(Qt::UserRole, p.id);
        table_->setItem(r, NameColumn, name);
        table_->setItem(r, GradeColumn, ui::centred_item(p.grade));
        table_->setItem(r, HoursColumn, ui::centred_item(number_text(p.contract_hours)));
        // Edit and delete capture only the id and read or write the store by it. Select captures
        // the whole record as it was when the table was filled.
        table_->setCellWidget(
            r, ActionsColumn,
            ui::make_row_buttons(this, {{QStringLiteral("edit_button"), QStringLiteral("📋"), tr("Modifier"),
                                         [this, id = p.id] { edit_personnel(id); }},
                                        {QStringLiteral("delete_button"), QStringLiteral("🗑️"), tr("Supprimer"),
                                         [this, id = p.id] { delete_personnel(id); }},
                                        {QStringLiteral("select_button"), QStringLiteral("✅"),
                                         tr("Ajouter au planning"), [this, p] { select_person(p); }}}));
    }
    table_->resizeRowsToContents();
}

void PersonnelTab::add_personnel() {
    PersonnelDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const PersonnelData d = dialog.get_data();
    // The reload and the signal sit inside the guarded action, so a failed add skips both and
    // run_action reloads instead.
    run_action(QStringLiteral("ajout de '%1'").arg(d.person_name), [&] {
        planning::add_personnel(d.person_name, d.grade, d.contract_hours);
        load_data();
        emit personnel_updated();
    });
}

void PersonnelTab::edit_personnel(qint64 pid) {
    std::optional<PersonnelRecord> record;
    // The record is read fresh from the store. A failed read or a missing person leaves `record`
    // empty, and no dialog opens.
    run_action(QStringLiteral("lecture de la personne %1").arg(pid), [&] { record = get_personnel(pid); });
    if (!record) return;
    PersonnelDialog dialog(this, record);
    if (dialog.exec() != QDialog::Accepted) return;
    const PersonnelData d = dialog.get_data();
    run_action(QStringLiteral("modification de la personne %1").arg(pid), [&] {
        update_personnel(pid, d.person_name, d.grade, d.contract_hours);
        load_data();
        emit personnel_updated();
    });
}

void PersonnelTab::delete_personnel(qint64 pid) {
    // Nothing is deleted unless the user confirms.
    if (!ui::ask_yes_no(this, tr("Supprimer"), tr("Confirmez-vous la suppression de ce personnel ?"))) return;
    run_action(QStringLiteral("suppression de la personne %1").arg(pid), [&] {
        planning::delete_personnel(pid);
        load_data();
        emit personnel_updated();
    });
}

void PersonnelTab::select_person(const PersonnelRecord& data) {
    // A record with no id, name or grade emits nothing.
    if (data.id == 0 && data.person_name.isEmpty() && data.grade.isEmpty()) return;
    emit person_selected(data);
}

}  // namespace cuivrane
