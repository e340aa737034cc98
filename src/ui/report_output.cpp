/*
 * Turns HTML documents into PDF bytes in hidden, script-free web views, then either saves them or
 * sends them to a printer. render is the shared step. It creates a view, loads the HTML through
 * load_html and waits for loadFinished, plus wait_ms if set. It then calls printToPdf on
 * margin-free A4 pages and deletes the view once the bytes or the load failure have been
 * delivered. export_pdf writes the bytes atomically. print writes them to a temporary file, turns
 * its pages if asked, runs the system print command and may fall back to load_and_print_pdf with
 * the print dialog. Each path reports through a message box and emits finished while the
 * ReportOutput still exists.
 */
#include "ui/report_output.h"

#include "platform/print_file.h"
#include "utils/pdf_rotate.h"
#include "ui/dialogs.h"
#include "utils/atomic_file.h"
#include "utils/log.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <memory>

namespace cuivrane::ui {
namespace {

// setHtml() goes through a base64 data URL limited to 2 MB: larger documents
// are loaded from a temporary file instead.
constexpr int kInlineHtmlLimitBytes = 1000 * 1000;

// The timer belongs to the application, not to a view or to this object, so the file is still
// removed after delay_ms when those are gone.
void remove_later(const QString& path, int delay_ms) {
    QTimer::singleShot(delay_ms, QCoreApplication::instance(), [path] { QFile::remove(path); });
}

}  // namespace

QString html_escape(const QString& text) { return text.toHtmlEscaped(); }

// For example, "Impossible (%1)" with error "x" gives "Impossible (x)", while "Impossible." with
// separator "\n" gives "Impossible.\nx".
QString with_error(const QString& text, const QString& separator, const QString& error) {
    if (text.contains(QLatin1String("%1"))) return text.arg(error);
    return text + separator + error;
}

void disable_scripts(QWebEngineView* view) {
    view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

// The scroll area gets stretch 1, so the preview takes the layout's remaining room; the caller
// gets the view, not the scroll area.
QWebEngineView* add_preview_view(QWidget* parent, QBoxLayout* layout) {
    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("preview"));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    disable_scripts(view);
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("preview_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(view);
    layout->addWidget(scroll, 1);
    return view;
}

void load_html(QWebEngineView* view, const QString& html) {
    // The view owns the temporary copy of its current document, if any.
    const QString file_name = QStringLiteral("cuivrane_report_html");
    // Deleting the previous copy also removes its file from disk (QTemporaryFile removes its file
    // by default), so a view keeps at most one copy, the one for its current document.
    delete view->findChild<QTemporaryFile*>(file_name, Qt::FindDirectChildrenOnly);
    const QByteArray utf8 = html.toUtf8();
    // The size is measured in UTF-8 bytes: a document of 1,000,000 bytes stays inline, about 1.33
    // MB once base64-encoded, while one of 1,000,001 bytes goes through a file.
    if (utf8.size() > kInlineHtmlLimitBytes) {
        auto* file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/cuivrane_report_XXXXXX.html"), view);
        file->setObjectName(file_name);
        // Only a complete, flushed write is loaded; a failed open or a short write discards the
        // file and falls back to setHtml.
        if (file->open() && file->write(utf8) == utf8.size() && file->flush()) {
            view->load(QUrl::fromLocalFile(file->fileName()));
            return;
        }
        delete file;
    }
    view->setHtml(html, QUrl(QStringLiteral("file:///")));
}

ReportOutput::ReportOutput(QWidget* page, std::function<QWidget*()> dialog_parent)
    : QObject(page), page_(page), dialog_parent_(std::move(dialog_parent)) {}

// The provider is asked for each box, so a box gets the parent current at that moment; without a
// provider the page is used.
QWidget* ReportOutput::parent_for_boxes() const { return dialog_parent_ ? dialog_parent_() : page_; }

void ReportOutput::tell(bool critical_box, const QString& title, const QString& text) {
    if (critical_box)
        show_critical(parent_for_boxes(), title, text);
    else
        show_information(parent_for_boxes(), title, text);
}

void ReportOutput::tell_warning(const QString& title, const QString& text) {
    show_warning(parent_for_boxes(), title, text);
}

void ReportOutput::render(const QString& html, int wait_ms, const QString& loaded_trace, PdfCallback on_pdf,
                          std::function<void()> on_load_failed) {
    auto* view = new QWebEngineView(page_);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->hide();
    disable_scripts(view);
    view->setZoomFactor(zoom_);
    temp_view_ = view;  // a second render replaces the field; the first still finishes on its own view

    QPointer<QWebEngineView> guard(view);
    // Copied now, so a later set_orientation or set_zoom affects only the renders started after
    // it.
    const QPageLayout::Orientation orientation = orientation_;
    const double zoom = zoom_;
    connect(view, &QWebEngineView::loadFinished, view,
            [guard, on_pdf, on_load_failed, orientation, wait_ms, loaded_trace, zoom](bool ok) {
        // The view is a child of page_ and may be destroyed along with it before loading ends.
        if (!guard) return;
        QWebEngineView* v = guard.data();
        // Any later loadFinished of this view is ignored, so each render calls on_pdf or
        // on_load_failed at most once.
        QObject::disconnect(v, &QWebEngineView::loadFinished, nullptr, nullptr);
        if (!loaded_trace.isEmpty()) {
            // Printed as "<trace> true" or "<trace> false" and flushed, so a process reading the
            // output sees it at once.
            std::printf("%s %s\n", loaded_trace.toUtf8().constData(), ok ? "true" : "false");
            std::fflush(stdout);
        }
        if (!ok) {
            v->deleteLater();
            if (on_load_failed) on_load_failed();
            return;
        }
        // A new document may reset the zoom; the render takes the one asked for.
        v->setZoomFactor(zoom);
        auto render_now = [guard, on_pdf, orientation] {
            if (!guard) return;
            const QPageLayout layout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0));
            // The view is deleted only after the bytes are delivered; callers treat empty bytes as
            // a failed render.
            guard->page()->printToPdf(
                [guard, on_pdf](const QByteArray& pdf) {
                    if (guard) guard->deleteLater();
                    if (on_pdf) on_pdf(pdf);
                },
                layout);
        };
        // The timer's context is the view, so if the view is destroyed first the delayed render
        // never runs and neither callback is called.
        if (wait_ms > 0)
            QTimer::singleShot(wait_ms, v, render_now);
        else
            render_now();
    });
    // Loading starts only after the connection is made, so a quick loadFinished is not missed.
    load_html(view, html);
}

void ReportOutput::export_pdf(const QString& html, const QString& path, const ReportTexts& texts) {
    // The render may end after this object is gone; the callbacks then tell nothing and emit
    // nothing.
    QPointer<ReportOutput> self(this);
    render(
        html, export_wait_ms_, texts.loaded_trace,
        [self, path, texts](const QByteArray& pdf) {
            if (!self) return;
            QString error;
            if (pdf.isEmpty()) {
                error = QStringLiteral("le rendu PDF n’a produit aucune page");
            } else {
                try {
                    // Its error message becomes the %1 or the trailing part of export_failed.
                    write_file_atomically(path, pdf);
                } catch (const AtomicWriteError& e) {
                    error = QString::fromUtf8(e.what());
                }
            }
            if (error.isEmpty()) {
                self->tell(false, texts.export_title, texts.export_done);
                emit self->finished(true);
            } else {
                self->tell(true, texts.error_title, with_error(texts.export_failed, texts.error_separator, error));
                emit self->finished(false);
            }
        },
        [self, texts] {
            if (!self) return;
            self->tell(true, texts.error_title, texts.load_failed);
            emit self->finished(false);
        });
}

void ReportOutput::print(const QString& html, const ReportTexts& texts) {
    // Auto-removal is off because the file must outlive this QTemporaryFile, which is destroyed on
    // return; the paths below remove the file themselves.
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/cuivrane_print_XXXXXX.pdf"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        tell(true, texts.error_title, with_error(texts.temp_failed, texts.error_separator, temp.errorString()));
        emit finished(false);
        return;
    }
    const QString temp_path = temp.fileName();
    // Closed here so that the render callback can reopen it by name and truncate it.
    temp.close();
    QPointer<ReportOutput> self(this);
    const int rotation = print_rotation_;
    render(
        html, 0, texts.loaded_trace,
        [self, temp_path, texts, rotation](const QByteArray& pdf) {
            if (!self) {
                QFile::remove(temp_path);
                return;
            }
            QFile file(temp_path);
            // Empty bytes, a failed open or a short write all discard the temporary file and end
            // with temp_failed.
            if (pdf.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size()) {
                const QString error = pdf.isEmpty() ? QStringLiteral("le rendu PDF n’a produit aucune page") : file.errorString();
                file.close();
                QFile::remove(temp_path);
                self->tell(true, texts.error_title, with_error(texts.temp_failed, texts.error_separator, error));
                emit self->finished(false);
                return;
            }
            file.close();
            // Only a rotation that is not a whole turn touches the file: 0 or 360 prints as
            // rendered, while 450 is passed on as 450.
            if (rotation % 360 != 0) {
                try {
                    rotate_pdf_pages(temp_path, rotation);
                } catch (const PdfError& e) {
                    log::warning(QStringLiteral("Rotation des pages avant impression en échec : ")
                                 + QString::fromUtf8(e.what()));
                    // self is checked again after the box; if it is still there, printing goes on
                    // with the file as rendered.
                    self->tell_warning(texts.warning_title, texts.rotate_failed.arg(QString::fromUtf8(e.what())));
                    if (!self) {
                        QFile::remove(temp_path);
                        return;
                    }
                }
            }
            QString error;
            try {
                print_file(temp_path);
                // The print command may still be reading the file, so it is removed only after
                // removal_delay_ms_ (30 s unless set).
                remove_later(temp_path, self->removal_delay_ms_);
                if (!texts.print_started.isEmpty()) self->tell(false, texts.print_title, texts.print_started);
                emit self->finished(true);
                return;
            } catch (const PrintError& e) {
                error = QString::fromUtf8(e.what());
            }
            log::warning(QStringLiteral("Commande d’impression en échec : ") + error);
            const QString message = texts.print_command_failed.arg(error);
            if (texts.print_command_failed_is_warning)
                self->tell_warning(texts.print_title, message);
            else
                self->tell(true, texts.error_title, message);
            // The fallback takes over the file: load_and_print_pdf removes it once it is done.
            if (texts.fallback_to_print_dialog) {
                self->load_and_print_pdf(temp_path, texts);
            } else {
                QFile::remove(temp_path);
                emit self->finished(false);
            }
        },
        [self, temp_path, texts] {
            // The file is removed first, even when this object is already gone.
            QFile::remove(temp_path);
            if (!self) return;
            self->tell(true, texts.error_title, texts.load_failed);
            emit self->finished(false);
        });
}

void ReportOutput::load_and_print_pdf(const QString& pdf_path, const ReportTexts& texts) {
    auto* view = new QWebEngineView(page_);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->hide();
    // The PDF is shown through the engine's own PDF viewer, which needs plugins and the viewer
    // turned on.
    view->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    view->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    print_view_ = view;
    QPointer<ReportOutput> self(this);
    QPointer<QWebEngineView> guard(view);
    connect(view, &QWebEngineView::loadFinished, view, [self, guard, pdf_path, texts](bool ok) {
        if (!guard) return;
        QObject::disconnect(guard.data(), &QWebEngineView::loadFinished, nullptr, nullptr);
        // Every ending, success included, removes the PDF, deletes the view and emits finished if
        // this object still exists.
        auto finish = [self, guard, pdf_path](bool success) {
            QFile::remove(pdf_path);
            if (guard) guard->deleteLater();
            if (self) emit self->finished(success);
        };
        // With this object gone there is no parent for the print dialog, so that case ends as a
        // failure too.
        if (!ok || !self) {
            if (self) self->tell(true, texts.error_title, texts.temp_pdf_load_failed);
            finish(false);
            return;
        }
        // Shared so that the printer outlives this lambda until print's asynchronous callback,
        // which holds its own copy.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        // When exec_print_dialog returns false, the print ends with finished(false) and no message
        // box.
        if (!exec_print_dialog(printer.get(), self->page_)) {
            finish(false);
            return;
        }
        guard->page()->print(printer.get(), [self, printer, texts, finish](bool printed) {
            if (self) {
                if (printed)
                    self->tell(false, texts.print_title, texts.print_done);
                else
                    self->tell(true, texts.error_title, texts.print_failed);
            }
            finish(printed);
        });
    });
    // Loading starts after the connection, so the first loadFinished is handled.
    view->load(QUrl::fromLocalFile(pdf_path));
}

}  // namespace cuivrane::ui
