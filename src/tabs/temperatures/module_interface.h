#pragma once
// What a HACCP record module sees of the program. A module is a shared
// library in the program folder's tabs/temperatures/modules; it is built
// against this header alone and Qt, and links no symbol of the program: the
// session, the settings and the accounts reach it through the abstract
// classes below, whose code lives in the program.
//
// Entry points, each optional, C linkage, looked up in this order:
//   QWidget* create_widget(const cuivrane::haccp::module_api::Context* context);
//   QWidget* create_widget_for(QWidget* parent, cuivrane::haccp::module_api::Session* session);
//   const QMetaObject* const* module_classes();   // null-terminated
// module_classes lists the widget classes the module declares itself. The
// host builds "ModuleWidget" first, else the first class whose name ends in
// "Module", else in "Widget" (by name), through one of these constructors:
//   Q_INVOKABLE X(const cuivrane::haccp::module_api::Context* context);
//   Q_INVOKABLE X(QWidget* parent, cuivrane::haccp::module_api::Session* session);
// Each entry point runs at most once per opening. Failures are thrown
// (std::exception); the host reports them.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QWidget;
struct QMetaObject;

namespace cuivrane::haccp::module_api {

constexpr int API_VERSION = 1;

// The signed-in user, as the sign-in gave it.
class Session {
public:
    virtual ~Session() = default;
    virtual qint64 user_id() const = 0;
    virtual QString username() const = 0;
    virtual QString display_name() const = 0;
    virtual QString icon() const = 0;
    virtual QStringList permissions() const = 0;
    virtual QString last_login() const = 0;
    virtual QString role() const = 0;
    virtual bool has_permission(const QString& code) const = 0;
};

// The page's live HACCP settings. set_value changes them for this run;
// hand changes to on_settings_changed to have them saved.
class Settings {
public:
    virtual ~Settings() = default;
    virtual QStringList keys() const = 0;
    virtual QVariant value(const QString& key) const = 0;
    virtual void set_value(const QString& key, const QVariant& value) = 0;
};

// The HACCP accounts. A user is a map with id, username, display_name, icon,
// has_password, last_login, is_active and pin_only. Store failures are thrown.
class Accounts {
public:
    virtual ~Accounts() = default;
    virtual QList<QVariantMap> list_users(bool include_inactive) const = 0;
    virtual int count_users(bool active_only) const = 0;
    virtual qint64 create_user(const QString& username, const QString& password, const QString& icon,
                               const QString& display_name) const = 0;
    virtual QStringList get_user_permissions(qint64 user_id) const = 0;
    virtual void set_user_permissions(qint64 user_id, const QStringList& codes) const = 0;
    virtual void set_password(qint64 user_id, const QString& code) const = 0;
    virtual void update_user_profile(qint64 user_id, const QString& display_name, const QString& icon) const = 0;
    virtual void set_user_active(qint64 user_id, bool active) const = 0;
    virtual void delete_user(qint64 user_id) const = 0;
};

struct Context {
    int api_version = API_VERSION;
    QWidget* parent = nullptr;  // the page's module area
    Session* session = nullptr;
    Settings* settings = nullptr;
    std::function<void()> on_back;                                  // shows the dashboard again
    std::function<void(const QVariantMap&)> on_settings_changed;  // merges, saves, rebuilds the tiles
    Accounts* auth_manager = nullptr;
};

using CreateWidgetFn = QWidget* (*)(const Context*);
using CreateWidgetForFn = QWidget* (*)(QWidget*, Session*);
using ModuleClassesFn = const QMetaObject* const* (*)();

}  // namespace cuivrane::haccp::module_api
