#include "ui/utils.h"

#include "base/app_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QTranslator>
#include <QVector>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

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
        // In the pixmaps' own format, so that turning them into pixmaps on
        // the GUI thread copies nothing.
        if (reader.read(&image))
            images.append(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image);
    }
    return images;
}

QIcon icon_of(const Images& images) {
    QIcon icon;
    for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

// An icon whose images a worker is still reading: it waits for them only
// when first drawn or measured, so setting it (the window icon at start-up)
// never waits.
class PrefetchedIconEngine : public QIconEngine {
public:
    explicit PrefetchedIconEngine(std::shared_future<Images> images) : images_(std::move(images)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new PrefetchedIconEngine(*this); }
    QString key() const override { return QStringLiteral("PrefetchedIconEngine"); }
    void virtual_hook(int id, void* data) override {
        if (id == QIconEngine::IsNullHook) {
            // Setting an icon on a widget asks whether it is null: answered
            // from the file's presence (checked when the icon was made) while
            // the worker still reads it; a file that then fails to decode
            // draws nothing.
            *static_cast<bool*>(data) = (resolved_ || ready()) && icon().isNull();
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    bool ready() const { return images_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    const QIcon& icon() const {
        if (!resolved_) {
            icon_ = icon_of(images_.get());
            resolved_ = true;
        }
        return icon_;
    }
    std::shared_future<Images> images_;
    mutable QIcon icon_;
    mutable bool resolved_ = false;
};

std::vector<std::future<void>>& prefetch_workers() {
    static std::vector<std::future<void>> workers;
    return workers;
}

}  // namespace

void wait_for_icon_prefetch() {
    for (std::future<void>& worker : prefetch_workers()) worker.wait();
    prefetch_workers().clear();
}

QIcon file_icon(const QString& path) {
    // QIcon decodes a file as soon as it is given one; the window, its menu,
    // tray and dialogs ask for the same few files many times.
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd()) return *it;
    const std::shared_future<Images> pending = prefetched().take(path);
    if (pending.valid()) {
        if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready && QFileInfo::exists(path)) {
            const QIcon icon(new PrefetchedIconEngine(pending));
            cache.insert(path, icon);
            return icon;
        }
        const QIcon icon = icon_of(pending.get());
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

void prefetch_icon_files(const QStringList& paths) {
    // One worker reads the files in the order given, so the first asked for is
    // ready first; each file_icon waits only for its own file.
    auto promises = std::make_shared<std::vector<std::promise<Images>>>();
    QStringList queued;
    for (const QString& path : paths) {
        if (prefetched().contains(path) || queued.contains(path)) continue;
        promises->emplace_back();
        prefetched().insert(path, promises->back().get_future().share());
        queued << path;
    }
    if (queued.isEmpty()) return;
    prefetch_workers().push_back(std::async(std::launch::async, [promises, queued] {
        for (int i = 0; i < queued.size(); ++i) (*promises)[i].set_value(read_images(queued[i]));
    }));
}

QString app_icon_path() { return program_dir() + QStringLiteral("/ressources/icon.ico"); }

QIcon get_app_icon() { return file_icon(app_icon_path()); }

QString qt_catalogue_path(const QString& lang_code) {
    return program_dir() + QStringLiteral("/qt_translations/qtbase_") + lang_code + QStringLiteral(".qm");
}

QString app_catalogue_path(const QString& lang_code) {
    return program_dir() + QStringLiteral("/locales/") + lang_code + QStringLiteral(".qm");
}

QTranslator* load_qt_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, qt_catalogue_path(lang_code));
}

QTranslator* load_app_translations(QCoreApplication& app, const QString& lang_code) {
    return load_catalogue(app, app_catalogue_path(lang_code));
}

ProgramTranslators& program_translators() {
    static ProgramTranslators translators;
    return translators;
}

}  // namespace cuivrane
