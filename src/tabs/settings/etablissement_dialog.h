#pragma once
// The establishment profile dialog of the settings page.
#include <QDialog>
#include <QMap>

class QLineEdit;

namespace cuivrane {

class EtablissementDialog : public QDialog {
    Q_OBJECT
public:
    EtablissementDialog(QWidget* parent, const QMap<QString, QString>& initial);
    // The eight values, blanks trimmed.
    QMap<QString, QString> get_data() const;

private:
    QMap<QString, QLineEdit*> fields_;
};

}  // namespace cuivrane
