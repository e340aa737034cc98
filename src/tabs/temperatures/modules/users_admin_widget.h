#pragma once
// The users administration record module: every account with search, the
// selected account's profile, state and permissions (each tick saved at
// once), and the rule that one active administrator always remains.
#include "tabs/temperatures/auth.h"
#include "tabs/temperatures/module_interface.h"
#include "tabs/temperatures/modules/users_admin_rules.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

namespace cuivrane::haccp {

// The module's entry point, built into the program. Throws without the
// page's account manager ("auth_manager manquant (UsersAdminWidget)").
QWidget* users_admin_create_widget(const module_api::Context* context);

// While armed, swallows every dialog and every new top-level window shown,
// so a write made for the user never stops on a box raised underneath.
class SilentDialogFilter : public QObject {
    Q_OBJECT
public:
    explicit SilentDialogFilter(QObject* parent = nullptr);
    void arm();
    void disarm() { armed_ = false; }
    bool armed() const { return armed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool armed_ = false;
    QSet<QWidget*> known_windows_;
};

// One quiet write: armed on entry, disarmed on exit (also when the write throws).
class SilenceScope {
public:
    explicit SilenceScope(SilentDialogFilter* filter) : filter_(filter) {
        if (filter_) filter_->arm();
    }
    ~SilenceScope() {
        if (filter_) filter_->disarm();
    }
    SilenceScope(const SilenceScope&) = delete;
    SilenceScope& operator=(const SilenceScope&) = delete;

private:
    QPointer<SilentDialogFilter> filter_;
};

class UserCard : public QFrame {
    Q_OBJECT
public:
    explicit UserCard(const AdminUserRow& row, QWidget* parent = nullptr);
    void set_selected(bool on);
    qint64 user_id() const { return id_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    qint64 id_;
};

class PermItem : public QWidget {
    Q_OBJECT
public:
    PermItem(const QString& code, const QString& description, bool checked, QWidget* parent = nullptr);
    const QString& code() const { return code_; }
    bool is_checked() const;
    void set_enabled(bool on);
    void set_checked_silent(bool on);
    QCheckBox* box() const { return box_; }

signals:
    void toggled(const QString& code, bool checked);

private:
    QString code_;
    QCheckBox* box_;
};

class UsersAdminWidget : public QWidget {
    Q_OBJECT
public:
    // Throws without an account manager, or when the accounts cannot be read.
    UsersAdminWidget(QWidget* parent, HaccpAuthManager* auth, std::function<void()> on_back = {});

    void reload_all();
    const QVector<AdminUserRow>& rows() const { return rows_; }
    std::optional<qint64> selected_id() const { return selected_id_; }
    QVector<PermItem*> perm_items() const;
    QListWidget* list() const { return list_; }
    SilentDialogFilter* silent_filter() const { return filter_; }
    // Selects an account as a click on its card does.
    void select_account(qint64 user_id);

public slots:
    void create_user();
    void edit_user();
    void toggle_active();

private:
    void build();
    void run_admin_rule();
    void safe_reload();
    void apply_filter();
    void on_selection();
    void rebuild_perm_items(qint64 user_id);
    void on_perm_toggled(const QString& code, bool checked);
    void message(const QString& text, bool error);
    std::optional<AdminUserRow> row(qint64 id) const;
    bool holds_admin(qint64 id) const;  // a failing read counts as not holding it

    HaccpAuthManager* auth_;
    std::function<void()> on_back_;
    SilentDialogFilter* filter_ = nullptr;
    QVector<AdminUserRow> rows_;
    std::optional<qint64> selected_id_;

    QLabel* banner_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* sel_title_ = nullptr;
    QLabel* sel_meta_ = nullptr;
    QPushButton* edit_btn_ = nullptr;
    QPushButton* state_btn_ = nullptr;
    QVBoxLayout* perms_layout_ = nullptr;
    QVector<QPointer<PermItem>> perm_items_;
};

}  // namespace cuivrane::haccp
