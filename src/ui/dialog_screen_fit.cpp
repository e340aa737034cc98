/*
 * Fits each dialog to its screen through one application-wide event filter that resizes the dialog
 * as it is shown. The filter is created once and held by a guarded pointer, so a second install
 * does nothing.
 */
#include "ui/dialog_screen_fit.h"

#include "ui/window_geometry.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>

namespace cuivrane::ui {
namespace {

class DialogScreenFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the dialog's own show handling, which centres it on its parent.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) fit_dialog_to_screen(dialog);
        }
        // Returns false so the show event still reaches the dialog itself.
        return false;
    }
};

QPointer<DialogScreenFit>& installed() {
    static QPointer<DialogScreenFit> filter;
    return filter;
}

}  // namespace

QSize dialog_room(const QWidget* dialog) {
    QSize screen = available_screen_size_for(dialog);
    // Example: a 1366×768 free area leaves 1350×728 of room; even the smallest screen leaves at
    // least 1×1.
    return (screen - kDialogFrame).expandedTo(QSize(1, 1));
}

void fit_dialog_to_screen(QDialog* dialog) {
    const QSize room = dialog_room(dialog);
    const QSize size = dialog->size();
    // The minimum size wins over the room: a 900×800 dialog with a 400×750 minimum in 1350×728 of
    // room becomes 900×750.
    const QSize fitted = size.boundedTo(room).expandedTo(dialog->minimumSize());
    if (fitted != size) dialog->resize(fitted);
}

void install_dialog_screen_fit(QCoreApplication* app) {
    if (!app || installed()) return;
    installed() = new DialogScreenFit(app);
    app->installEventFilter(installed());
}

}  // namespace cuivrane::ui
