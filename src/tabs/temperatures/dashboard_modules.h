#pragma once
// Record modules found at run time: the folder scan, the aliases, the
// libraries (loaded once, never unloaded: their widgets' code lives there)
// and the adapters that hand the program's session, settings and accounts to
// a module through the narrow interface of module_interface.h.
#include "tabs/temperatures/auth.h"
#include "tabs/temperatures/module_interface.h"
#include "tabs/temperatures/settings_store.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QLibrary;

namespace cuivrane::haccp {

// Module name → its source: a library file, or a factory built into the program.
struct ModuleSource {
    QString path;                                  // empty for a built-in module
    module_api::CreateWidgetFn builtin = nullptr;  // set for a built-in module
};
using ModuleTable = QMap<QString, ModuleSource>;  // sorted by name

// tabs/temperatures/modules of the program folder.
QString default_module_folder();
// Every "<name>.so" regular file of `folder`, names starting with "_" and
// sub-folders left out; the built-in modules are added (they win over a file
// of the same name). A folder that cannot be listed gives the built-ins alone.
ModuleTable scan_modules(const QString& folder);
// The module names tried for a catalogue code when no module bears it.
QStringList module_aliases(const QString& code);
// "tabs.temperatures.modules.<name>", the name the placeholder pages show.
QString module_import_name(const QString& name);

// A module library, loaded at most once per process and never unloaded.
// Throws std::runtime_error with the loader's message when it cannot be loaded.
QLibrary* load_module_library(const QString& path);

// ---- adapters ----------------------------------------------------------------

class SessionAdapter : public module_api::Session {
public:
    explicit SessionAdapter(HaccpSessionPtr session) : session_(std::move(session)) {}
    qint64 user_id() const override { return session_ ? session_->user_id : 0; }
    QString username() const override { return session_ ? session_->username : QString(); }
    QString display_name() const override { return session_ ? session_->display_name : QString(); }
    QString icon() const override { return session_ ? session_->icon : QString(); }
    QStringList permissions() const override { return session_ ? session_->permissions : QStringList(); }
    QString last_login() const override { return session_ ? session_->last_login : QString(); }
    QString role() const override { return session_ ? session_->role : QString(); }
    bool has_permission(const QString& code) const override { return session_ && session_->has_permission(code); }
    const HaccpSessionPtr& session() const { return session_; }

private:
    HaccpSessionPtr session_;
};

QVariant json_to_variant(const HaccpSettings& value);
HaccpSettings variant_to_json(const QVariant& value);

class SettingsAdapter : public module_api::Settings {
public:
    explicit SettingsAdapter(std::shared_ptr<HaccpSettings> live) : live_(std::move(live)) {}
    QStringList keys() const override;
    QVariant value(const QString& key) const override;
    void set_value(const QString& key, const QVariant& value) override;

private:
    std::shared_ptr<HaccpSettings> live_;
};

class AccountsAdapter : public module_api::Accounts {
public:
    explicit AccountsAdapter(std::shared_ptr<HaccpAuthManager> auth) : auth_(std::move(auth)) {}
    HaccpAuthManager* manager() const { return auth_.get(); }
    QList<QVariantMap> list_users(bool include_inactive) const override;
    int count_users(bool active_only) const override { return auth_->count_users(active_only); }
    qint64 create_user(const QString& username, const QString& password, const QString& icon,
                       const QString& display_name) const override {
        return auth_->create_user(username, password, icon, display_name);
    }
    QStringList get_user_permissions(qint64 id) const override { return auth_->get_user_permissions(id); }
    void set_user_permissions(qint64 id, const QStringList& codes) const override {
        auth_->set_user_permissions(id, codes);
    }
    void set_password(qint64 id, const QString& code) const override { auth_->set_password(id, code); }
    void update_user_profile(qint64 id, const QString& display_name, const QString& icon) const override {
        auth_->update_user_profile(id, display_name, icon);
    }
    void set_user_active(qint64 id, bool active) const override { auth_->set_user_active(id, active); }
    void delete_user(qint64 id) const override { auth_->delete_user(id); }

private:
    std::shared_ptr<HaccpAuthManager> auth_;
};

// What one opening hands a module, kept alive as long as the module's page.
struct ModuleContextHolder {
    SessionAdapter session;
    std::unique_ptr<SettingsAdapter> settings;
    std::unique_ptr<AccountsAdapter> accounts;
    module_api::Context context;

    ModuleContextHolder(QWidget* parent, HaccpSessionPtr s, std::shared_ptr<HaccpSettings> live,
                        std::function<void()> on_back, std::function<void(const QVariantMap&)> on_settings_changed,
                        std::shared_ptr<HaccpAuthManager> auth);
    ModuleContextHolder(const ModuleContextHolder&) = delete;
    ModuleContextHolder& operator=(const ModuleContextHolder&) = delete;
};

// The page's manager behind a module's accounts interface; null when none
// was handed over or the interface is not ours.
HaccpAuthManager* native_auth_manager(const module_api::Context* context);

}  // namespace cuivrane::haccp
