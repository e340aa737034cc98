#pragma once
// The problem-report dialog: a subject, a description, sent to the vendor's
// API as POST /v1/bugreport.
#include <QDialog>
#include <QString>
#include <nlohmann/json.hpp>

class QComboBox;
class QPlainTextEdit;

namespace cuivrane {

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportDialog(QWidget* parent = nullptr, const QString& tb_text = QString());
    QComboBox* subject() const { return subject_; }
    QPlainTextEdit* description() const { return description_; }
    // The report as it is posted.
    nlohmann::ordered_json build_report() const;

public slots:
    void send_report();

private:
    QString traceback_;
    QComboBox* subject_;
    QPlainTextEdit* description_;
};

// One line naming the operating system and its version.
QString os_version_text();

// The window's report opener: a modal dialog with the traceback.
void open_report_dialog_modal(QWidget* parent, const QString& traceback);

}  // namespace cuivrane
