#include "ui/utils.h"

#include "app_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPixmap>
#include <QTranslator>
#include <QVector>
#include <algorithm>
#include <future>

namespace cuivrane {
namespace {

QTranslator* load_catalogue(QCoreApplication& app, const QString& path) {
    auto* translator = new QTranslator(&app);
    if (QFileInfo::exists(path) && translator->load(path)) app.installTranslator(translator);
    return translator;
}

using Images = QVector<QImage>;

// Files whose images are being read on a worker, by path (GUI thread only).
QHash<QString, std::shared_future<Images>>& prefetched() {
    static QHash<QString, std::shared_future<Images>> pending;
    return pending;
}

// Every image of the file, as QIcon reads them (all sizes of an .ico).
Images read_images(const QString& path) {
    Images images;
    QImageReader reader(path);
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image;
        if (reader.read(&image)) images.append(image);
    }
    return images;
}

}  // namespace

QIcon file_icon(const QString& path) {
    // QIcon decodes a file as soon as it is given one; the window, its menu,
    // tray and dialogs ask for the same few files many times.
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd()) return *it;
    const std::shared_future<Images> pending = prefetched().take(path);
    if (pending.valid()) {
        QIcon icon;
        for (const QImage& image : pending.get()) icon.addPixmap(QPixmap::fromImage(image));
        if (!icon.isNull()) {
            cache.insert(path, icon);
            return icon;
        }
    }
    // A missing file is looked for again next time (it may be put there later).
    if (!QFileInfo::exists(path)) return QIcon();
    const QIcon icon(path);
    cache.insert(path, icon);
    return icon;
}

void prefetch_icon_file(const QString& path) {
    if (!prefetched().contains(path)) prefetched().insert(path, std::async(std::launch::async, read_images, path).share());
}

QString app_icon_path() { return program_dir() + QStringLiteral("/ressources/icon.ico"); }

QIcon get_app_icon() { return file_icon(app_icon_path()); }

QTranslator* load_qt_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, program_dir() + QStringLiteral("/qt_translations/qtbase_") + lang_code + QStringLiteral(".qm"));
}

QTranslator* load_app_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, program_dir() + QStringLiteral("/locales/") + lang_code + QStringLiteral(".qm"));
}

}  // namespace cuivrane
