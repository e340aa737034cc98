/*
 * Writes the settings file that a list page reads its language from, and answers the next modal
 * question by recording the box's yes texts, then its no texts, before clicking yes or rejecting.
 */
#include "support/gui/language_question.h"

#include "base/settings_manager.h"
#include "support/gui/modal_answer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

namespace cuivrane::test {
namespace {

QStringList yes_no_texts(const QMessageBox& box) {
    QStringList texts;
    // Yes texts come before no texts, whatever order the box lays its buttons out in.
    for (auto role : {QMessageBox::YesRole, QMessageBox::NoRole})
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == role) texts << b->text();
    return texts;
}

}  // namespace

void save_language_setting(const QString& language) {
    Settings s = Settings::object();
    if (!language.isEmpty()) s["language"] = language.toStdString();
    save_settings(s);
}

void answer_next_question(QStringList& seen, bool yes) {
    on_next_modal([&seen, yes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seen = yes_no_texts(*box);
        if (!yes) {
            box->reject();
            return;
        }
        // Every yes-role button gets a click; a box with none is left open by this code.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::YesRole) b->click();
    });
}

}  // namespace cuivrane::test
