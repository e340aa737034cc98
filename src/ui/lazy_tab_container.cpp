#include "ui/lazy_tab_container.h"

#include "ui/page_errors.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace cuivrane {

QString page_load_error_text(const QString& details) {
    return QStringLiteral("❌ Erreur de chargement de l’onglet.\n\nDétails (copie/colle):\n\n") + details;
}

LazyTabContainer::LazyTabContainer(const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LazyTabContainer"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 20, 20, 20);
    label_ = new QLabel(label.isEmpty() ? QStringLiteral("Chargement…") : label, this);
    label_->setObjectName(QStringLiteral("LazyTabMessage"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    layout_->addWidget(label_);
}

void LazyTabContainer::set_loader(Loader loader, const QString& name) {
    loader_ = std::move(loader);
    name_ = name;
}

void LazyTabContainer::set_loading_text(const QString& text) {
    if (label_) label_->setText(text);
}

void LazyTabContainer::set_error(const QString& text) {
    if (!label_) return;
    // The error is there to be copied; the waiting text is not (and a
    // selectable label costs a text document per page at start-up).
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setText(text);
}

QString LazyTabContainer::text() const { return label_ ? label_->text() : QString(); }

bool LazyTabContainer::ensure_loaded() {
    if (loaded_) return true;
    if (!loader_) {
        set_error(QStringLiteral("❌ Aucun chargeur défini pour cet onglet."));
        loaded_ = true;
        return false;
    }
    loaded_ = true;  // from here on a nested call (from processEvents) does nothing
    set_loading_text(QStringLiteral("⏳ Chargement de l’onglet…"));
    // Once, so the waiting text is painted before a slow build.
    QCoreApplication::processEvents();
    try {
        QWidget* page = loader_();
        if (!page) throw PageLoadError("le chargeur n'a renvoyé aucune page");
        while (QLayoutItem* item = layout_->takeAt(0)) {
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
        label_ = nullptr;
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->addWidget(page);
        content_ = page;
        return true;
    } catch (...) {
        log::exception(QStringLiteral("Erreur lazy-load onglet ") + name_ + QLatin1Char(':'));
        set_error(page_load_error_text(page_error_details(std::current_exception())));
        return false;
    }
}

}  // namespace cuivrane
