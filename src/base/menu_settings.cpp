/*
 * Lookups read a user's block under ui_by_user first and the top-level value second. Every
 * malformed level falls back to an empty object or to "left" instead of failing. merge_user_block
 * rebuilds the block through user_block, so a read-modify-write keeps keys the update leaves out.
 * adopt_legacy_copy stands apart from these and only ever creates the menu's own file.
 */
#include "base/menu_settings.h"

#include "base/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/json_parse.h"

#include <QFile>
#include <QFileInfo>

namespace cuivrane::menu_settings {
namespace {

// A non-string value, such as a number or null, gives a null string, which is_known_position
// rejects.
QString text_of(const Settings& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

bool is_known_position(const QString& position) {
    const QString p = position.trimmed().toLower();
    return p == QLatin1String("left") || p == QLatin1String("right") || p == QLatin1String("top") ||
           p == QLatin1String("bottom");
}

QString normalize_position(const QString& position) {
    // " Top " becomes "top"; "middle" or an empty string becomes "left".
    return is_known_position(position) ? position.trimmed().toLower() : QStringLiteral("left");
}

Settings user_block(const Settings& settings, const char* user_key) {
    if (!settings.is_object()) return Settings::object();
    const auto all = settings.find("ui_by_user");
    if (all == settings.end() || !all->is_object()) return Settings::object();
    const auto block = all->find(user_key);
    if (block == all->end() || !block->is_object()) return Settings::object();
    // Returns a copy, so changes to it reach settings only through merge_user_block.
    return *block;
}

void merge_user_block(Settings& settings, const Settings& updates, const char* user_key) {
    if (!settings.is_object()) settings = Settings::object();
    Settings block = user_block(settings, user_key);
    // Keys from updates overwrite those in the block and the block's other keys stay: a block
    // {menu_position: "top", menu_pinned: true} merged with {menu_pinned: false} keeps "top".
    for (auto it = updates.begin(); it != updates.end(); ++it) block[it.key()] = it.value();
    if (!settings.contains("ui_by_user") || !settings["ui_by_user"].is_object()) settings["ui_by_user"] = Settings::object();
    settings["ui_by_user"][user_key] = block;
}

QString menu_position(const Settings& settings) {
    const Settings block = user_block(settings);
    if (block.contains("menu_position")) {
        const QString value = text_of(block["menu_position"]);
        // A block value that is unknown or not a string falls through to the top-level value, so
        // block "middle" with top-level "Right " gives "right".
        if (is_known_position(value)) return value.trimmed().toLower();
    }
    if (settings.is_object() && settings.contains("menu_position")) {
        const QString value = text_of(settings["menu_position"]);
        if (is_known_position(value)) return value.trimmed().toLower();
    }
    return QStringLiteral("left");
}

bool menu_pinned(const Settings& settings) {
    const Settings block = user_block(settings);
    const auto it = block.find("menu_pinned");
    // Only a JSON true counts; the string "true" gives false.
    return it != block.end() && it->is_boolean() && it->get<bool>();
}

QString side_menu_copy_path() { return get_data_dir() + QStringLiteral("/side_menu.json"); }

void adopt_legacy_copy(const QString& copy_path, const QString& legacy_path) {
    if (copy_path.isEmpty() || QFileInfo::exists(copy_path)) return;
    QFile legacy(legacy_path);
    if (legacy_path.isEmpty() || !legacy.open(QIODevice::ReadOnly)) return;
    // At most 1 MiB is read; a longer file is cut there and then usually fails to parse, so
    // nothing is adopted.
    const QByteArray data = legacy.read(1024 * 1024);
    const Settings value = parse_json_or_discarded<Settings>(data);
    if (!value.is_object()) return;
    const auto it = value.find("menu_position");
    if (it == value.end() || !is_known_position(text_of(*it))) return;
    Settings copy = Settings::object();
    // Only the position is carried over, lower-cased and trimmed; other keys of the older file are
    // not copied.
    copy["menu_position"] = normalize_position(text_of(*it)).toStdString();
    try {
        const std::string text = copy.dump(2, ' ', false);
        write_file_atomically(copy_path, QByteArray::fromStdString(text));
    } catch (const AtomicWriteError&) {
        // The menu falls back to "left"; nothing else depends on the copy.
    }
}

}  // namespace cuivrane::menu_settings
