#include "utils/update_operator_files.h"

#include "utils/update_tree.h"

#include <QSet>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cuivrane::update {
namespace fs = std::filesystem;
using namespace fsx;

namespace {

const char* const kOperatorFiles[] = {
    "installation.ini",           "app_settings.ini",  ".env", "tabs/sftp_credentials.json",
    "tabs/sftp_credentials.enc",  "tabs/sftp_key.key", "tabs/sftp_known_hosts",
};
const QString kDevData = QStringLiteral("dev_data");

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// The operator entries under `root`, each folder before what it holds; the
// development data's links are not followed, nor a volume mounted in it.
QStringList operator_entries(const fs::path& root) {
    QStringList entries;
    for (const char* file : kOperatorFiles)
        if (entry_id(root / file)) entries << QLatin1String(file);
    const fs::path dev = root / fs_path(kDevData);
    if (!entry_id(dev)) return entries;
    entries << kDevData;
    if (!is_folder(dev)) return entries;
    const MountCheck own_file_system(q_path(root));
    if (!own_file_system.same(q_path(dev))) return entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dev, fs::directory_options::none, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!own_file_system.same(q_path(it->path()))) {
            it.disable_recursion_pending();
            continue;
        }
        entries << kDevData + QLatin1Char('/') + q_path(it->path().lexically_relative(dev));
    }
    return entries;
}

// Puts `from` at `to` in one rename: moved, or hard-linked (copied where a
// link is refused) under a temporary name beside `to` first.
QString put(const fs::path& from, const fs::path& to, bool move) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (move) {
        if (::rename(from.c_str(), to.c_str()) != 0) return errno_text();
        return QString();
    }
    const fs::path temporary = to.parent_path() / (".carry-" + to.filename().string());
    fs::remove(temporary, ec);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, temporary.c_str(), 0) != 0) {
        ec.clear();
        if (fs::is_symlink(fs::symlink_status(from, ec)))
            fs::copy_symlink(from, temporary, ec);
        else
            fs::copy_file(from, temporary, ec);
        if (ec) return ec_text(ec);
    }
    if (::rename(temporary.c_str(), to.c_str()) != 0) {
        const QString why = errno_text();
        fs::remove(temporary, ec);
        return why;
    }
    return QString();
}

}  // namespace

bool is_operator_path(const QString& relative_path) {
    for (const char* file : kOperatorFiles)
        if (relative_path == QLatin1String(file)) return true;
    return relative_path == kDevData || relative_path.startsWith(kDevData + QLatin1Char('/'));
}

void OperatorFiles::note_all(const fs::path& new_root) {
    for (const QString& rel : operator_entries(new_root)) note(new_root, rel, true);
}

void OperatorFiles::note_placed(const fs::path& new_root, const QString& relative_path) {
    note(new_root, relative_path, false);
}

void OperatorFiles::note(const fs::path& root, const QString& relative_path, bool from_installation) {
    if (const auto id = entry_id(root / fs_path(relative_path))) noted_.insert(relative_path, {*id, from_installation});
}

QString OperatorFiles::carry(const fs::path& from_root, const fs::path& to_root, bool move) {
    QStringList errors;
    const QStringList entries = operator_entries(from_root);
    for (const QString& rel : entries) {
        const fs::path from = from_root / fs_path(rel);
        const fs::path to = to_root / fs_path(rel);
        const auto from_id = entry_id(from);
        const auto to_id = entry_id(to);
        if (!from_id || from_id == to_id) continue;
        if (is_folder(from)) {
            // A folder is made where missing; what it holds follows entry by entry.
            std::error_code ec;
            if (!to_id) fs::create_directory(to, from, ec);
            if (ec) errors << rel + QStringLiteral(" : ") + ec_text(ec);
            continue;
        }
        const auto noted = noted_.constFind(rel);
        const bool changed_since_noted = noted == noted_.constEnd() ? to_id.has_value() : to_id != noted->id;
        if (changed_since_noted || is_folder(to)) continue;
        const QString why = put(from, to, move);
        if (!why.isEmpty()) {
            errors << rel + QStringLiteral(" : ") + why;
            continue;
        }
        note(to_root, rel, true);
    }
    // What the installation no longer has goes too, deepest first.
    const QSet<QString> present(entries.begin(), entries.end());
    QStringList gone;
    for (auto it = noted_.constBegin(); it != noted_.constEnd(); ++it)
        if (it->from_installation && !present.contains(it.key())) gone << it.key();
    std::sort(gone.begin(), gone.end(), std::greater<QString>());
    for (const QString& rel : gone) {
        const fs::path to = to_root / fs_path(rel);
        if (entry_id(from_root / fs_path(rel)) || entry_id(to) != noted_.value(rel).id) continue;
        std::error_code ec;
        if (!is_folder(to)) fs::remove(to, ec);
        if (ec) errors << rel + QStringLiteral(" : ") + ec_text(ec);
        noted_.remove(rel);
    }
    return errors.join(QStringLiteral(" ; "));
}

}  // namespace cuivrane::update
