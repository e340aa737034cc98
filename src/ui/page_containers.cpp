/*
 * Builds pages that stack a header band above a tab widget of inner pages. The base constructor
 * lays out the header and the tabs. A subclass then loads its pages from the main window's page
 * list and calls finish_layout last, which adds the home button at the header's right. A page
 * whose loader fails or answers null is logged, left out of the tabs, and reported by a single
 * error tab. InventairesTab also builds a hidden suppliers page that the categories page
 * refreshes.
 */
#include "ui/page_containers.h"

#include "ui/main_window.h"
#include "ui/page_services.h"
#include "ui/pages.h"
#include "ui/resource_path.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

QFrame* build_header(QWidget* parent, const QString& title) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("InnerPagesHeader"));
    // The fixed height keeps the band from taking height away from the inner pages below.
    header->setFixedHeight(80);
    header->setStyleSheet(QStringLiteral(
        "QFrame#InnerPagesHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0369a1, stop:1 #1d4ed8);"
        " border-radius: 16px; }"
        "QLabel#InnerPagesTitle { color: white; font-size: 20px; font-weight: 900; margin: 0; background: transparent; }"
        "QLabel#InnerPagesLogo { background: transparent; }"
        // The way back home sits in the band, so the inner pages keep the height for their lists.
        "QPushButton#InnerPagesHomeButton { background: rgba(255, 255, 255, 0.16); color: white;"
        " border: 1px solid rgba(255, 255, 255, 0.55); border-radius: 14px; padding: 8px 16px; font-weight: 700; }"
        "QPushButton#InnerPagesHomeButton:hover { background: rgba(255, 255, 255, 0.28); }"));
    auto* shadow = new QGraphicsDropShadowEffect(header);
    shadow->setBlurRadius(26);
    shadow->setOffset(0, 10);
    shadow->setColor(QColor(0, 0, 0, 90));
    header->setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 20, 0);
    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("InnerPagesLogo"));
    const QString logo_path = working_dir_resource(QStringLiteral("logo2.png"));
    const QPixmap pixmap(logo_path);
    // A missing logo only logs a warning, and the band is built without the image.
    if (pixmap.isNull()) {
        log::warning(QStringLiteral("logo2.png introuvable : ./ressources/logo2.png"));
    } else {
        // Scaled to fit within 60 by 60 with its aspect ratio kept, inside the 80-pixel band.
        logo->setPixmap(pixmap.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    row->addWidget(logo);
    auto* heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("InnerPagesTitle"));
    row->addWidget(heading);
    // The stretch pushes widgets added later, such as the home button from finish_layout, to the
    // right end.
    row->addStretch(1);
    return header;
}

}  // namespace

InnerPagesContainer::InnerPagesContainer(MainWindow* window, const char* context, const char* title)
    : main_window(window) {
    layout_ = new QVBoxLayout(this);
    // The title is translated in the subclass's context; QT_TRANSLATE_NOOP in the subclass keeps
    // the literal findable for translation.
    header_ = build_header(this, QCoreApplication::translate(context, title));
    layout_->addWidget(header_);
    inner_tabs = new QTabWidget(this);
    inner_tabs->setObjectName(QStringLiteral("InnerTabs"));
    layout_->addWidget(inner_tabs, 1);
}

std::vector<QWidget*> InnerPagesContainer::add_inner_pages(const std::vector<InnerPageSpec>& pages,
                                                          const char* area_label) {
    std::vector<QWidget*> built;
    bool failed = false;
    for (const InnerPageSpec& spec : pages) {
        try {
            // A spec without a loader fails like a loader answering null: both reach the catch
            // below.
            QWidget* page = spec.loader ? spec.loader(*main_window, this) : nullptr;
            if (!page) throw std::runtime_error("no page");
            inner_tabs->addTab(page, QCoreApplication::translate("MainWindow", spec.label));
            built.push_back(page);
        } catch (...) {
            log::exception(QStringLiteral("Erreur chargement tabs ") + QString::fromUtf8(area_label) + QLatin1Char(':'));
            built.push_back(nullptr);
            failed = true;
        }
    }
    // Added after the loop, so the error tab comes after every page that did load.
    if (failed) add_error_page(area_label);
    return built;
}

void InnerPagesContainer::add_error_page(const char* area_label) {
    // At most one error tab per container, even when the hidden page and listed pages both fail.
    if (error_page_added_) return;
    error_page_added_ = true;
    auto* page = new QWidget(inner_tabs);
    auto* column = new QVBoxLayout(page);
    auto* text = new QLabel(QStringLiteral("❌ Erreur de chargement des onglets ") + QString::fromUtf8(area_label) +
                                QStringLiteral(".\nRegarde error_log.txt / logs."),
                            page);
    text->setObjectName(QStringLiteral("InnerPagesError"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    inner_tabs->addTab(page, QStringLiteral("Erreur"));
}

void InnerPagesContainer::finish_layout() {
    auto* home = new QPushButton(QStringLiteral("<< ") + QCoreApplication::translate("MainWindow", "Accueil"), header_);
    home->setObjectName(QStringLiteral("InnerPagesHomeButton"));
    connect(home, &QPushButton::clicked, this, [this] {
        // Does nothing if the window, its tab widget or its home tab is missing at click time.
        if (main_window && main_window->tabs() && main_window->accueil_tab())
            main_window->tabs()->setCurrentWidget(main_window->accueil_tab());
    });
    // The cast holds because build_header gave the header a QHBoxLayout; placed after its stretch,
    // the button sits at the right.
    static_cast<QHBoxLayout*>(header_->layout())->addWidget(home);
}

ReservationsTab::ReservationsTab(MainWindow* window)
    : InnerPagesContainer(window, "ReservationsTab", QT_TRANSLATE_NOOP("ReservationsTab", "Gestion des réservations")) {
    add_inner_pages(main_window->page_list().reservations, "Réservations");
    finish_layout();
}

InventairesTab::InventairesTab(MainWindow* window)
    : InnerPagesContainer(window, "InventairesTab", QT_TRANSLATE_NOOP("InventairesTab", "Gestion des inventaires")) {
    bool hidden_failed = false;
    try {
        const PageLoader& loader = main_window->page_list().inventaires_hidden_suppliers;
        // Built before the listed pages and hidden at once; it exists only to be refreshed.
        fournisseurs_tab = loader ? loader(*main_window, this) : nullptr;
        if (!fournisseurs_tab) throw std::runtime_error("no page");
        fournisseurs_tab->hide();
    } catch (...) {
        log::exception(QStringLiteral("Erreur chargement tabs Inventaires:"));
        hidden_failed = true;
    }
    const std::vector<QWidget*> built = add_inner_pages(main_window->page_list().inventaires, "Inventaires");
    // The first listed page is taken as the categories page; it is null when that page failed.
    categories_tab = built.empty() ? nullptr : built.front();
    auto* categories = qobject_cast<CategoriesSource*>(categories_tab);
    if (categories && qobject_cast<RefreshablePage*>(fournisseurs_tab)) {
        // Held through a QPointer so the refresh does nothing once the suppliers page is deleted.
        QPointer<QWidget> suppliers = fournisseurs_tab;
        categories->connect_categories_updated(this, [suppliers] {
            if (auto* page = qobject_cast<RefreshablePage*>(suppliers.data())) page->refresh_data();
        });
    }
    // add_inner_pages only reports its own pages, so a failure of the hidden page is reported
    // here.
    if (hidden_failed) add_error_page("Inventaires");
    finish_layout();
}

}  // namespace cuivrane
