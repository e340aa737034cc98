#pragma once
// The HACCP page: a top bar over the sign-in wall, the dashboard and the
// module area. It holds the HACCP session, signs users in and out (button,
// change of user, idle delay asked by the main window), relays the record
// modules' settings changes to the settings store, and opens modules only
// for sessions allowed to.
#include "ui/page_services.h"
#include "tabs/temperatures/auth.h"
#include "tabs/temperatures/settings_store.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace cuivrane {

namespace haccp {
class HaccpDashboard;
class UserSelectorWidget;

// The idle delay of the settings: auto_logout_seconds, or when that is empty
// (absent, null, 0, false or empty text) haccp.auth.auto_logout_seconds.
// Whole numbers count; a real number loses its fraction; a text must spell a
// whole number; a boolean or anything else gives 0. Clamped to the int range.
int auto_logout_seconds_of(const HaccpSettings& settings);

// The signed-out avatar: a faint disc with a white head and shoulders.
QPixmap guest_avatar_pixmap(int size = 40);
}  // namespace haccp

class TemperaturesTab : public QWidget, public HaccpSessionPage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::HaccpSessionPage)
public:
    // `module_folder` empty: tabs/temperatures/modules of the program folder.
    // Throws when the accounts tables cannot be prepared.
    explicit TemperaturesTab(QWidget* parent = nullptr, const QString& module_folder = QString());
    ~TemperaturesTab() override;

    // HaccpSessionPage, for the main window's idle sign-out.
    bool haccp_is_logged_in() const override { return session_ != nullptr; }
    int haccp_auto_logout_seconds() const override;
    void haccp_logout(const QString& reason = QString(), bool silent = true) override;

    HaccpSessionPtr session() const { return session_; }
    const HaccpSettings& live_settings() const { return *settings_; }
    haccp::UserSelectorWidget* selector() const { return selector_; }
    haccp::HaccpDashboard* dashboard() const { return dashboard_; }
    QWidget* module_host() const { return module_host_; }
    QStackedWidget* stack() const { return stack_; }
    // The module page in the host, null when none.
    QWidget* module_page() const { return module_page_; }

public slots:
    // Opens a catalogue code ("dashboard" shows the dashboard).
    void _open_module(const QString& code);
    // Merges the changed settings, saves them and rebuilds the tiles.
    void on_settings_changed(const QVariantMap& changes);
    void change_user();
    void manual_logout();
    void manage_users();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_top_bar(QVBoxLayout* root);
    void place_top_actions();
    void show_auth(bool clear_session);
    void set_session(HaccpSessionPtr session);
    void on_logged_in(HaccpSessionPtr session);
    void update_top_bar();
    void drop_module_page();
    void close_admin_windows();

    std::shared_ptr<HaccpAuthManager> auth_;
    HaccpSettingsStore store_;
    std::shared_ptr<HaccpSettings> settings_;
    HaccpSettings saved_settings_;  // what the store holds, as far as this page knows
    HaccpSessionPtr session_;
    quint64 session_generation_ = 0;  // moves at every sign-in and sign-out

    QStackedWidget* stack_ = nullptr;
    haccp::UserSelectorWidget* selector_ = nullptr;
    haccp::HaccpDashboard* dashboard_ = nullptr;
    QWidget* module_host_ = nullptr;
    QVBoxLayout* module_layout_ = nullptr;
    QPointer<QWidget> module_page_;

    QFrame* top_bar_ = nullptr;
    QFrame* session_card_ = nullptr;
    QWidget* actions_ = nullptr;
    QHBoxLayout* first_row_ = nullptr;
    QHBoxLayout* second_row_ = nullptr;
    QWidget* avatar_bubble_ = nullptr;
    QLabel* avatar_img_ = nullptr;
    QLabel* user_name_ = nullptr;
    QLabel* user_meta_ = nullptr;
    QLabel* status_chip_ = nullptr;
    QPushButton* manage_btn_ = nullptr;
    QPushButton* switch_btn_ = nullptr;
    QPushButton* logout_btn_ = nullptr;
    QPushButton* settings_btn_ = nullptr;
};

// The name the main window falls back to.
using TemperatureTab = TemperaturesTab;

}  // namespace cuivrane
