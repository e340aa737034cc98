#include "ui/utils.h"

#include "app_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTranslator>

namespace cuivrane {
namespace {

QTranslator* load_catalogue(QCoreApplication& app, const QString& path) {
    auto* translator = new QTranslator(&app);
    if (QFileInfo::exists(path) && translator->load(path)) app.installTranslator(translator);
    return translator;
}

}  // namespace

QIcon file_icon(const QString& path) {
    // QIcon decodes a file as soon as it is given one; the window, its menu,
    // tray and dialogs ask for the same few files many times.
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd()) return *it;
    // A missing file is looked for again next time (it may be put there later).
    if (!QFileInfo::exists(path)) return QIcon();
    const QIcon icon(path);
    cache.insert(path, icon);
    return icon;
}

QIcon get_app_icon() { return file_icon(program_dir() + QStringLiteral("/ressources/icon.ico")); }

QTranslator* load_qt_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, program_dir() + QStringLiteral("/qt_translations/qtbase_") + lang_code + QStringLiteral(".qm"));
}

QTranslator* load_app_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, program_dir() + QStringLiteral("/locales/") + lang_code + QStringLiteral(".qm"));
}

}  // namespace cuivrane
