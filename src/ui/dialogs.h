#pragma once
// Every message box, file dialog and "open with the default application" of
// the program goes through here, so tests can answer them in advance and
// read what was shown instead of blocking on a modal window.
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QPrinter;
class QUrl;

namespace cuivrane::ui {

QMessageBox::StandardButton message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton default_button = QMessageBox::NoButton);
inline void show_information(QWidget* parent, const QString& title, const QString& text) {
    message_box(parent, QMessageBox::Information, title, text);
}
inline void show_warning(QWidget* parent, const QString& title, const QString& text) {
    message_box(parent, QMessageBox::Warning, title, text);
}
inline void show_critical(QWidget* parent, const QString& title, const QString& text) {
    message_box(parent, QMessageBox::Critical, title, text);
}
// Yes/No question; true for Yes.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButton default_button = QMessageBox::No);

// Question whose two buttons carry the given texts (yes and no roles); true
// when the yes button was clicked, false when the box was closed. A script
// answers it with Yes or No (default: `default_button`).
bool ask_yes_no_labeled(QWidget* parent, const QString& title, const QString& text, const QString& yes_text,
                        const QString& no_text, QMessageBox::StandardButton default_button = QMessageBox::No);

// Empty text when cancelled.
QString get_save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString get_open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString get_existing_directory(QWidget* parent, const QString& caption, const QString& dir);

// Print dialog on `printer`, titled `title` when given; true when accepted
// (scripted: Ok or Yes accepts).
bool exec_print_dialog(QPrinter* printer, QWidget* parent, const QString& title = QString());

// Opens a file with the desktop's default application; false when that failed.
bool open_with_default_app(const QString& path);

// Opens a web address in the desktop's browser. Only http and https are
// opened; anything else (file:, data:, custom schemes) is refused (false).
bool open_url(const QUrl& url);

// One-line text question; `ok` is false when cancelled (the text is then empty).
QString get_text(QWidget* parent, const QString& title, const QString& label, const QString& text = QString(),
                 bool* ok = nullptr);

namespace testing {

struct ShownDialog {
    QString kind;  // "information", "warning", "critical", "question", "save", "open", "directory", "print",
                   // "open_with", "open_url", "text"
    QString title;
    QString text;  // message text; the file path for "open_with"; the address for "open_url";
                   // the proposed path for file dialogs; the label for "text"
                   // (title: the window title; for "print" the dialog's title)
};

// While an instance lives, nothing is shown: each call is recorded and
// answered from the queue (or with its default: the default button, Ok,
// or an empty file name).
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    void answer(QMessageBox::StandardButton button);
    void answer_file(const QString& path);
    // Answer of the next get_text(); with none queued the question counts as cancelled.
    void answer_text(const QString& text);
    // The next accepted print dialog sends the printer's output to this PDF file.
    void answer_print_to_file(const QString& pdf_path);
    const QList<ShownDialog>& shown() const;
    // Texts of the recorded dialogs of one kind ("" for any).
    QStringList texts(const QString& kind = QString()) const;
    void clear();
};

}  // namespace testing
}  // namespace cuivrane::ui
