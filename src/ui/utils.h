#pragma once
// Application icon and translation catalogues shipped beside the program.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QCoreApplication;

namespace cuivrane {

// ressources/icon.ico of the program folder; empty when missing.
QIcon get_app_icon();
QString app_icon_path();
// The icon of an image file, decoded once per path (GUI thread); empty when
// the file is missing.
QIcon file_icon(const QString& path);
// Starts decoding the files' images on a worker thread, so that the first
// file_icon for each only waits for what is left (image decoders load slowly).
void prefetch_icon_files(const QStringList& paths);
// Waits until those workers are done; before the application object goes.
void wait_for_icon_prefetch();
// qt_translations/qtbase_<code>.qm and locales/<code>.qm of the program folder.
QString qt_catalogue_path(const QString& lang_code);
QString app_catalogue_path(const QString& lang_code);
// Installs qt_translations/qtbase_<code>.qm when it loads; returns the
// translator (owned by `app`) in every case.
QTranslator* load_qt_translations(QCoreApplication& app, const QString& lang_code = QStringLiteral("fr"));
// Same for locales/<code>.qm.
QTranslator* load_app_translations(QCoreApplication& app, const QString& lang_code);
// The two translators of the program's language in place (start-up's, then
// the main window's own for another language); null before any.
struct ProgramTranslators {
    QPointer<QTranslator> qt;
    QPointer<QTranslator> app;
};
ProgramTranslators& program_translators();

}  // namespace cuivrane
