/*
 * Puts every modal dialog the program opens behind one process-wide Script. While a
 * testing::DialogScript exists the script is active: each helper records what it would have shown
 * and returns the next queued answer, or a fixed default, instead of opening a window. Outside
 * that span each helper opens the real Qt dialog, and message boxes show their text as plain text.
 */
#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QQueue>
#include <QUrl>

#include "utils/http_client.h"

namespace cuivrane::ui {
namespace {

// Answers are queued per dialog family and used first in, first out; shown logs every request in
// order as kind, title and text.
struct Script {
    bool active = false;
    QQueue<QMessageBox::StandardButton> buttons;
    QQueue<QString> files;
    QQueue<QString> texts;
    QQueue<QString> print_files;
    QList<testing::ShownDialog> shown;
};

Script& script() {
    static Script s;
    return s;
}

QString kind_of(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Warning: return QStringLiteral("warning");
        case QMessageBox::Critical: return QStringLiteral("critical");
        case QMessageBox::Question: return QStringLiteral("question");
        // Any other icon, including none, is logged as information.
        default: return QStringLiteral("information");
    }
}

QString scripted_file(const QString& kind, const QString& caption, const QString& dir) {
    auto& s = script();
    // For file dialogs the directory goes in the text slot; with no queued path the answer is
    // empty, as after a cancel.
    s.shown.append({kind, caption, dir});
    return s.files.isEmpty() ? QString() : s.files.dequeue();
}

}  // namespace

QMessageBox::StandardButton message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) {
    auto& s = script();
    if (s.active) {
        s.shown.append({kind_of(icon), title, text});
        // Scripted answers come in this order: the queued button, then the default button, then Ok
        // if it is offered, else NoButton.
        if (!s.buttons.isEmpty()) return s.buttons.dequeue();
        if (default_button != QMessageBox::NoButton) return default_button;
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);  // names and entered text are never markup
    if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButton default_button) {
    return message_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                       default_button) == QMessageBox::Yes;
}

bool ask_yes_no_labeled(QWidget* parent, const QString& title, const QString& text, const QString& yes_text,
                        const QString& no_text, QMessageBox::StandardButton default_button) {
    auto& s = script();
    if (s.active) {
        s.shown.append({kind_of(QMessageBox::Question), title, text});
        // With nothing queued the default button decides, so a default of No answers no.
        const auto answer = s.buttons.isEmpty() ? default_button : s.buttons.dequeue();
        return answer == QMessageBox::Yes;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(yes_text, QMessageBox::YesRole);
    QPushButton* no = box.addButton(no_text, QMessageBox::NoRole);
    box.setDefaultButton(default_button == QMessageBox::Yes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    // Escape maps to the no button, so the result is true only when yes was clicked.
    return box.clickedButton() == yes;
}

QString get_save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (script().active) return scripted_file(QStringLiteral("save"), caption, dir);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString get_open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (script().active) return scripted_file(QStringLiteral("open"), caption, dir);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString get_existing_directory(QWidget* parent, const QString& caption, const QString& dir) {
    if (script().active) return scripted_file(QStringLiteral("directory"), caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool exec_print_dialog(QPrinter* printer, QWidget* parent, const QString& title) {
    auto& s = script();
    if (s.active) {
        s.shown.append({QStringLiteral("print"), title, QString()});
        // A print dialog with no queued answer counts as cancelled; Ok or Yes accepts it.
        const auto button = s.buttons.isEmpty() ? QMessageBox::Cancel : s.buttons.dequeue();
        const bool accepted = button == QMessageBox::Ok || button == QMessageBox::Yes;
        // Only an accepted dialog that has a queued path and a printer is redirected to a PDF
        // file.
        if (accepted && !s.print_files.isEmpty() && printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(s.print_files.dequeue());
        }
        return accepted;
    }
    QPrintDialog dialog(printer, parent);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

bool open_with_default_app(const QString& path) {
    auto& s = script();
    if (s.active) {
        // Scripted runs only record the path and report success.
        s.shown.append({QStringLiteral("open_with"), QString(), path});
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool open_url(const QUrl& url) {
    // This check comes before the script, so a URL that is not a web URL is refused and never
    // logged, even in tests.
    if (!http::is_web_url(url)) return false;
    auto& s = script();
    if (s.active) {
        s.shown.append({QStringLiteral("open_url"), QString(), url.toString()});
        return true;
    }
    return QDesktopServices::openUrl(url);
}

QString get_text(QWidget* parent, const QString& title, const QString& label, const QString& text, bool* ok) {
    auto& s = script();
    if (s.active) {
        s.shown.append({QStringLiteral("text"), title, label});
        // No queued text reads as a cancel: ok becomes false and the result is empty.
        const bool answered = !s.texts.isEmpty();
        if (ok) *ok = answered;
        return answered ? s.texts.dequeue() : QString();
    }
    bool accepted = false;
    const QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &accepted);
    if (ok) *ok = accepted;
    // A cancelled dialog returns empty even when `text` held a default value.
    return accepted ? value : QString();
}

namespace testing {

DialogScript::DialogScript() {
    // Clearing first drops answers and records left over from an earlier script.
    clear();
    script().active = true;
}
DialogScript::~DialogScript() {
    clear();
    // The queues are emptied again and the real dialogs come back.
    script().active = false;
}
void DialogScript::answer(QMessageBox::StandardButton button) { script().buttons.enqueue(button); }
void DialogScript::answer_file(const QString& path) { script().files.enqueue(path); }
void DialogScript::answer_text(const QString& text) { script().texts.enqueue(text); }
void DialogScript::answer_print_to_file(const QString& pdf_path) { script().print_files.enqueue(pdf_path); }
const QList<ShownDialog>& DialogScript::shown() const { return script().shown; }
QStringList DialogScript::texts(const QString& kind) const {
    QStringList out;
    for (const auto& d : script().shown)
        if (kind.isEmpty() || d.kind == kind) out << d.text;
    return out;
}
void DialogScript::clear() {
    auto& s = script();
    s.buttons.clear();
    s.files.clear();
    s.texts.clear();
    s.print_files.clear();
    s.shown.clear();
}

}  // namespace testing
}  // namespace cuivrane::ui
