#pragma once
// The "Réservations" page: booking form, list by ISO week, date or all,
// rebuilt every 5 seconds, and the edit dialog of one reservation.
#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTableWidgetItem>
#include <QWidget>

#include <exception>

#include "tabs/reservations/seminars_store.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTimer;

namespace cuivrane {

namespace ui {
class FoldingGroup;
}

class SeminarsTable;

// A list cell with its own sort key. Equal keys keep the order of the query
// (date ascending) in both sort directions.
class SeminarItem : public QTableWidgetItem {
public:
    explicit SeminarItem(const QString& text = QString(), int type = UserType + 1);
    // Sort by this number rather than by the text.
    void set_number_key(qint64 key);
    bool has_number_key() const { return has_number_; }
    qint64 number_key() const { return number_; }
    // Position of the row in the query's order.
    void set_rank(int rank) { rank_ = rank; }
    int rank() const { return rank_; }

    bool operator<(const QTableWidgetItem& other) const override;

protected:
    // Negative, zero or positive against another list cell.
    virtual int compare_key(const SeminarItem& other) const;

private:
    bool has_number_ = false;
    qint64 number_ = 0;
    int rank_ = 0;
};

// Slot cell: ordered "Matin", "Midi", "Après-midi", "Soir" by the first word
// of its text; any other word comes before "Matin".
class TimeSlotItem : public SeminarItem {
public:
    explicit TimeSlotItem(const QString& text = QString());
    static int slot_rank(const QString& cell_text);

protected:
    int compare_key(const SeminarItem& other) const override;
};

class EditSeminarDialog : public QDialog {
    Q_OBJECT
public:
    EditSeminarDialog(qint64 sem_id, const QString& date_text, qint64 client_id, const QString& person_count,
                      qint64 menu_id, const QString& time_slot, const QString& allergens, const QString& notes,
                      const QString& start_time, const QString& end_time, QWidget* parent = nullptr);

public slots:
    void update_time_edits();
    void save_changes();

private:
    qint64 sem_id_;
    qint64 client_id_;
    QString start_time_, end_time_;
    QComboBox* group_combo_;
    QDateEdit* date_edit_;
    QComboBox* slot_combo_;
    QTimeEdit* start_edit_;
    QTimeEdit* end_edit_;
    QSpinBox* persons_spin_;
    QComboBox* menu_combo_;
    QLineEdit* allergens_edit_;
    QLineEdit* notes_edit_;
};

class SeminarsTab : public QWidget {
    Q_OBJECT
public:
    // Makes sure the main database's tables exist first; throws when it cannot.
    explicit SeminarsTab(QWidget* parent = nullptr);
    ~SeminarsTab() override;

    bool confirm_action(const QString& title, const QString& msg);
    QTimer* refresh_timer() const { return timer; }
    // The booking form shows only its title bar (a click opens it again).
    bool form_folded() const;

public slots:
    void load_clients_into_combo();
    void load_menus_into_combo();
    void update_time_edits();
    void add_seminar();
    void load_data();
    void filter_by_week();
    void filter_by_date();
    void reset_filter();
    void duplicate_seminar(qint64 sem_id);
    void delete_seminar(qint64 sem_id);
    void edit_seminar(qint64 sem_id);
    Q_INVOKABLE void refresh_ui_texts();
    // Opens or folds the booking form, as a click on its title bar does.
    void set_form_folded(bool folded);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_ui();
    void apply_styles();
    QWidget* make_row_actions(qint64 sem_id);
    void report_error(const QString& context, const QString& message_prefix, bool show);
    // Inside a catch block: logs under `context`, then shows the translated
    // prefix followed by the exception's text.
    void report_failure(const QString& context, const char* message_prefix, const std::exception& e);
    // The form folds while the list would show fewer than a few rows beside
    // it, and opens again when the room comes back, unless the user chose.
    void schedule_room_check();

    bool first_load = true;
    QList<int> stored_widths;
    reservations::SeminarFilter current_filter_;
    QTimer* timer = nullptr;
    // Reservations whose dialog or confirmation is open: their rows are kept.
    QHash<qint64, int> open_actions_;
    QString last_refresh_error_;

    QLabel* title_label_ = nullptr;
    QGroupBox* filter_group_ = nullptr;
    QGroupBox* add_group_ = nullptr;
    ui::FoldingGroup* add_folding_ = nullptr;
    QLabel* week_label_ = nullptr;
    QLabel* filter_date_label_ = nullptr;
    QSpinBox* week_spin_ = nullptr;
    QPushButton* filter_week_button_ = nullptr;
    QDateEdit* filter_date_edit_ = nullptr;
    QPushButton* filter_date_button_ = nullptr;
    QPushButton* reset_filter_button_ = nullptr;
    QComboBox* group_combo_ = nullptr;
    QDateEdit* date_edit_ = nullptr;
    QComboBox* slot_combo_ = nullptr;
    QTimeEdit* start_edit_ = nullptr;
    QTimeEdit* end_edit_ = nullptr;
    QSpinBox* persons_spin_ = nullptr;
    QComboBox* menu_combo_ = nullptr;
    QLineEdit* allergens_edit_ = nullptr;
    QLineEdit* notes_edit_ = nullptr;
    QPushButton* add_button_ = nullptr;
    SeminarsTable* table_ = nullptr;
};

}  // namespace cuivrane
