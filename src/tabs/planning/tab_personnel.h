#pragma once
// The "Personnel" inner tab: the staff list with grade and weekly contract,
// its edit dialog, and the hand-over of a person to the planning page.
#include "tabs/planning/plannings_store.h"

#include <QDialog>
#include <QMetaType>
#include <QWidget>
#include <functional>
#include <optional>

class QDialogButtonBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

Q_DECLARE_METATYPE(cuivrane::planning::PersonnelRecord)

namespace cuivrane {

struct PersonnelData {
    QString person_name;  // trimmed
    QString grade;        // trimmed
    double contract_hours = 35.0;
};

class PersonnelDialog : public QDialog {
    Q_OBJECT
public:
    // `data`: the person to edit; none for a new one (35 hours).
    explicit PersonnelDialog(QWidget* parent = nullptr,
                             const std::optional<planning::PersonnelRecord>& data = std::nullopt);
    // The contract left untouched keeps its stored value (37.5 stays 37.5);
    // the box itself offers whole hours from 1 to 168.
    PersonnelData get_data() const;

private:
    QLineEdit* name_edit_ = nullptr;
    QLineEdit* grade_edit_ = nullptr;
    QSpinBox* hours_spin_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    std::optional<double> stored_hours_;
    int opened_hours_ = 35;
};

class PersonnelTab : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, GradeColumn, HoursColumn, ActionsColumn };

    explicit PersonnelTab(QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

signals:
    void personnel_updated();
    void person_selected(const cuivrane::planning::PersonnelRecord& data);

public slots:
    void load_data();
    void add_personnel();
    void edit_personnel(qint64 pid);
    void delete_personnel(qint64 pid);
    void select_person(const cuivrane::planning::PersonnelRecord& data);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(const QList<planning::PersonnelRecord>& staff);
    // A store failure is logged, shown once, and the list reloads.
    void run_action(const QString& context, const std::function<void()>& action);

    QTableWidget* table_ = nullptr;
};

}  // namespace cuivrane
