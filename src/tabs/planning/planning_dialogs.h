#pragma once
// The dialogs of the week grid: the slot dialog, the day editor with its
// status boxes, and the person chooser of a new week row. They produce the
// day texts that the planning reader understands; none of them writes to the
// `planning` table.
#include "tabs/planning/plannings_store.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QTimeEdit;

namespace cuivrane::planning {

// One slot line of a day text, as the day editor reads it back: start and
// end as typed, and the pause minutes (0 without a marker). Nothing when the
// line does not split into exactly that (two markers, two hyphens, minutes
// that are not a whole number).
struct SlotEntry {
    QString start;
    QString end;
    int pause = 0;
};
std::optional<SlotEntry> parse_slot_entry(const QString& entry);

// The slot line "HH:MM-HH:MM", with "|PAUSE:n" when the pause is not 0.
QString slot_text(const QString& start, const QString& end, int pause_minutes);

}  // namespace cuivrane::planning

namespace cuivrane {

class TimeSlotDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimeSlotDialog(QWidget* parent = nullptr);
    // Fields opened on an existing slot; a time that does not read as HH:mm
    // leaves its field at the default.
    void set_slot(const planning::SlotEntry& slot);
    QString get_slot() const;

public slots:
    // An end earlier than the start ends the next day. Refuses a slot that
    // ends when it starts, or whose pause is longer than the slot, with a
    // message; the dialog then stays open.
    void accept() override;

private:
    void update_next_day_hint();
    int start_minutes() const;
    int end_minutes() const;

    QTimeEdit* start_edit_ = nullptr;
    QTimeEdit* end_edit_ = nullptr;
    QLabel* next_day_label_ = nullptr;
    QSpinBox* pause_spin_ = nullptr;
};

class DayScheduleWidget : public QWidget {
    Q_OBJECT
public:
    // The eight status texts, in box order.
    static const QStringList STATUS_TEXTS;

    explicit DayScheduleWidget(const QString& day, QWidget* parent = nullptr);

    QString day;
    QListWidget* slot_list = nullptr;
    QList<QCheckBox*> status_checkboxes;

    // Lines of the list, in order.
    QStringList entries() const;
    void set_entries(const QStringList& lines);
    // Text of the first checked box, empty when none.
    QString get_status_label() const;

public slots:
    void on_status_changed(bool checked);
    void add_slot();
    void edit_slot(QListWidgetItem* item);
    void delete_slot();

private:
    void status_toggled(int index, bool checked);
    void uncheck_silently(int index);
    bool any_checked() const;
    void show_only(const QStringList& lines, bool enabled);
};

class EditDayScheduleDialog : public QDialog {
    Q_OBJECT
public:
    EditDayScheduleDialog(const QString& day, const QString& current_schedule, QWidget* parent = nullptr);
    QString get_schedule() const;
    DayScheduleWidget* schedule_widget() const { return widget_; }

private:
    DayScheduleWidget* widget_ = nullptr;
};

struct PlanningChoice {
    qint64 personnel_id = 0;
    QString person_name;
    QString grade;
    QString week_start;
};

class PlanningDialog : public QDialog {
    Q_OBJECT
public:
    // The staff list is read at once; a read failure propagates.
    PlanningDialog(QWidget* parent, const planning::IsoWeek& week);
    void load_personnel();
    PlanningChoice get_data() const;

private:
    planning::IsoWeek week_;
    QList<planning::PersonnelRecord> staff_;
    QComboBox* combo_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QLabel* empty_hint_ = nullptr;
};

}  // namespace cuivrane
