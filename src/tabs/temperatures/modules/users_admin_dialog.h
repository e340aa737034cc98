#pragma once
// The users administration's dialogs: one account's names and icon, and the
// icon picker with the import of a picture into haccp_user_icons.
#include <QDialog>
#include <QString>
#include <tuple>

class QLabel;
class QLineEdit;

namespace cuivrane::haccp {

class UserEditDialog : public QDialog {
    Q_OBJECT
public:
    UserEditDialog(QWidget* parent, const QString& title, const QString& username = QString(),
                   const QString& display_name = QString(), const QString& icon = QString());
    // User name, display name and icon value, trimmed.
    std::tuple<QString, QString, QString> values() const;
    void set_icon(const QString& icon);

public slots:
    void choose_icon();

private:
    QLineEdit* username_ = nullptr;
    QLineEdit* display_name_ = nullptr;
    QLabel* icon_label_ = nullptr;
    QString icon_;
};

class IconPickerDialog : public QDialog {
    Q_OBJECT
public:
    IconPickerDialog(QWidget* parent, const QString& current_icon);
    QString selected_value() const { return selected_.trimmed(); }
    // The predefined PNG names of one folder, sorted.
    static QStringList png_names(const QString& folder);

public slots:
    void select(const QString& name);
    // Asks for a picture and copies it into the import folder; true when copied.
    bool import_icon();

private:
    QString selected_;
    QLabel* selection_label_ = nullptr;
};

}  // namespace cuivrane::haccp
