#include "ui/utils.h"

#include "app_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

namespace cuivrane {
namespace {

QTranslator* load_catalogue(QCoreApplication& app, const QString& path) {
    auto* translator = new QTranslator(&app);
    if (QFileInfo::exists(path) && translator->load(path)) app.installTranslator(translator);
    return translator;
}

}  // namespace

QIcon get_app_icon() {
    const QString path = program_dir() + QStringLiteral("/ressources/icon.ico");
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QTranslator* load_qt_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, program_dir() + QStringLiteral("/qt_translations/qtbase_") + lang_code + QStringLiteral(".qm"));
}

QTranslator* load_app_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, program_dir() + QStringLiteral("/locales/") + lang_code + QStringLiteral(".qm"));
}

}  // namespace cuivrane
