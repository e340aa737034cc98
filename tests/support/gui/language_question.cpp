#include "support/gui/language_question.h"

#include "settings_manager.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace cuivrane::test {

void save_language_setting(const QString& language) {
    Settings s = Settings::object();
    if (!language.isEmpty()) s["language"] = language.toStdString();
    save_settings(s);
}

QStringList yes_no_texts(const QMessageBox& box) {
    QStringList texts;
    for (auto role : {QMessageBox::YesRole, QMessageBox::NoRole})
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == role) texts << b->text();
    return texts;
}

}  // namespace cuivrane::test
