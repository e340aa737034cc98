/*
 * Builds the table of record modules: library files found in a folder, plus two built-in factories
 * that always take precedence. It also caches loaded libraries for the whole run and converts
 * settings values between the JSON store and Qt variants. The adapters expose the live settings
 * and the account manager to a module. A ModuleContextHolder bundles all of this for one opening
 * and points its Context at its own members.
 */
#include "tabs/temperatures/dashboard_modules.h"

#include "base/app_paths.h"
#include "tabs/temperatures/modules/settings_widget.h"
#include "tabs/temperatures/modules/users_admin_widget.h"
#include "utils/log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <stdexcept>

namespace cuivrane::haccp {

// Relative to program_dir(), so the folder follows the installed executable rather than the
// working directory.
QString default_module_folder() { return program_dir() + QStringLiteral("/tabs/temperatures/modules"); }

ModuleTable scan_modules(const QString& folder) {
    ModuleTable table;
    try {
        const QDir dir(folder);
        if (dir.exists()) {
            const QFileInfoList files =
                dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& info : files) {
                const QString name = info.completeBaseName();
                // completeBaseName drops only the last suffix, so "a.b.so" gives "a.b"; "_x.so" is
                // skipped.
                if (name.isEmpty() || name.startsWith(QLatin1Char('_')) || !info.isFile()) continue;
                table.insert(name, ModuleSource{info.absoluteFilePath(), nullptr});
            }
        }
    } catch (...) {
        log::exception(QStringLiteral("[HACCP] module folder scan failed"));
        // A partial scan is thrown away, so a failed listing still yields the two built-ins below.
        table.clear();
    }
    // Account administration and the HACCP settings come with the program: a
    // file cannot stand in for them.
    table.insert(QStringLiteral("users_admin"), ModuleSource{QString(), &users_admin_create_widget});
    // QMap::insert replaces an existing key, so a "settings.so" file found above is overridden
    // here.
    table.insert(QStringLiteral("settings"), ModuleSource{QString(), &settings_create_widget});
    return table;
}

QStringList module_aliases(const QString& code) {
    static const QHash<QString, QStringList> aliases = {
        {QStringLiteral("temperatures"), {"frigos", "suivi_temperature", "temperatures"}},
        {QStringLiteral("nettoyage"), {"plan_nettoyage", "nettoyage"}},
        {QStringLiteral("service"), {"temperature_service", "service"}},
        {QStringLiteral("reception"), {"reception_marchandises", "reception"}},
        {QStringLiteral("tracabilite"), {"tracabilite_produits", "tracabilite"}},
        {QStringLiteral("suivi"), {"suivi_temperature", "suivi"}},
        {QStringLiteral("livraison"), {"livraison_plats", "livraison"}},
        {QStringLiteral("users"), {"users_admin", "users"}},
        {QStringLiteral("huile"), {"changement_huile", "huile"}},
    };
    // An unknown code gives an empty list, meaning no alias is tried.
    return aliases.value(code);
}

QString module_import_name(const QString& name) { return QStringLiteral("tabs.temperatures.modules.") + name; }

QLibrary* load_module_library(const QString& path) {
    // Kept for the whole run: a module's widgets may outlive any one opening.
    static QHash<QString, QLibrary*> loaded;
    // A path that failed earlier was never cached, so each call for it tries to load it again.
    if (QLibrary* lib = loaded.value(path)) return lib;
    auto* lib = new QLibrary(path);
    lib->setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib->load()) {
        const QString error = lib->errorString();
        // The failed QLibrary is freed before throwing, so only successfully loaded libraries stay
        // in the cache.
        delete lib;
        throw std::runtime_error(error.toStdString());
    }
    loaded.insert(path, lib);
    return lib;
}

// ---- settings as Qt values -----------------------------------------------------

QVariant json_to_variant(const HaccpSettings& value) {
    if (value.is_null()) return QVariant();
    if (value.is_boolean()) return value.get<bool>();
    // Integers are tested before general numbers so that 3 stays a qlonglong instead of becoming
    // 3.0.
    if (value.is_number_integer()) return QVariant::fromValue<qlonglong>(value.get<qint64>());
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Objects and arrays go through Qt's JSON parser; wrapping the value in a one-element array
    // gives a valid top-level document for any value.
    const HaccpSettings wrapped = HaccpSettings::array({value});
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(wrapped.dump()));
    return doc.array().at(0).toVariant();
}

HaccpSettings variant_to_json(const QVariant& value) {
    // Both an invalid variant and a null variant become JSON null.
    if (!value.isValid() || value.isNull()) return nullptr;
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    default: break;
    }
    const QJsonDocument doc(QJsonArray{QJsonValue::fromVariant(value)});
    // Parsing with exceptions off yields a discarded value on bad text; the fallback then stores
    // the variant's string form.
    const HaccpSettings parsed = HaccpSettings::parse(doc.toJson(QJsonDocument::Compact).toStdString(), nullptr, false);
    return parsed.is_array() && !parsed.empty() ? parsed.at(0) : HaccpSettings(value.toString().toStdString());
}

QStringList SettingsAdapter::keys() const {
    QStringList out;
    if (live_ && live_->is_object())
        for (auto it = live_->begin(); it != live_->end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

QVariant SettingsAdapter::value(const QString& key) const {
    if (!live_ || !live_->is_object()) return QVariant();
    const auto it = live_->find(key.toStdString());
    return it == live_->end() ? QVariant() : json_to_variant(*it);
}

void SettingsAdapter::set_value(const QString& key, const QVariant& value) {
    if (!live_) return;
    // A non-object value is replaced by an empty object, losing whatever was stored there, before
    // the key is written.
    if (!live_->is_object()) *live_ = HaccpSettings::object();
    (*live_)[key.toStdString()] = variant_to_json(value);
}

QList<QVariantMap> AccountsAdapter::list_users(bool include_inactive) const {
    QList<QVariantMap> out;
    // include_inactive picks list_users_all; otherwise list_users is used.
    for (const HaccpUser& u : include_inactive ? auth_->list_users_all() : auth_->list_users()) {
        out.append({{"id", u.id},
                    {"username", u.username},
                    {"display_name", u.display_name},
                    {"icon", u.icon},
                    {"has_password", u.has_password},
                    {"last_login", u.last_login},
                    {"is_active", u.is_active},
                    {"pin_only", u.pin_only}});
    }
    return out;
}

ModuleContextHolder::ModuleContextHolder(QWidget* parent, HaccpSessionPtr s, std::shared_ptr<HaccpSettings> live,
                                         std::function<void()> on_back,
                                         std::function<void(const QVariantMap&)> on_settings_changed,
                                         std::shared_ptr<HaccpAuthManager> auth)
    : session(std::move(s)) {
    // Without live settings or an account manager, the adapter stays null, and so does the
    // matching Context pointer.
    if (live) settings = std::make_unique<SettingsAdapter>(std::move(live));
    if (auth) accounts = std::make_unique<AccountsAdapter>(std::move(auth));
    context.parent = parent;
    // The Context points into this holder's own members, which is why copying is deleted; the
    // holder must outlive the module's page.
    context.session = &session;
    context.settings = settings.get();
    context.on_back = std::move(on_back);
    context.on_settings_changed = std::move(on_settings_changed);
    context.auth_manager = accounts.get();
}

HaccpAuthManager* native_auth_manager(const module_api::Context* context) {
    if (!context || !context->auth_manager) return nullptr;
    // Only an AccountsAdapter created by the program yields the native manager; any other Accounts
    // implementation gives null.
    const auto* ours = dynamic_cast<const AccountsAdapter*>(context->auth_manager);
    return ours ? ours->manager() : nullptr;
}

}  // namespace cuivrane::haccp
