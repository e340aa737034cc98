#pragma once
// The two pages that group inner pages under a blue header: reservations
// (clients, menus, reservations, print) and inventories (categories,
// inventory, print). Their inner pages come from the window's page list.
#include <QPointer>
#include <QWidget>

#include <vector>

class QFrame;
class QTabWidget;
class QVBoxLayout;

namespace cuivrane {

class MainWindow;
struct InnerPageSpec;

// The shared layout: header with logo, title and "<< Accueil", then the inner pages.
class InnerPagesContainer : public QWidget {
    Q_OBJECT
public:
    MainWindow* main_window = nullptr;
    QTabWidget* inner_tabs = nullptr;

protected:
    InnerPagesContainer(MainWindow* window, const char* context, const char* title);
    // Builds each inner page; a failing one is logged and leaves an "Erreur"
    // page after the others. Returns the built pages in order (null where one failed).
    std::vector<QWidget*> add_inner_pages(const std::vector<InnerPageSpec>& pages, const char* area_label);
    void add_error_page(const char* area_label);
    void finish_layout();

private:
    QVBoxLayout* layout_ = nullptr;
    QFrame* header_ = nullptr;
    bool error_page_added_ = false;
};

class ReservationsTab : public InnerPagesContainer {
    Q_OBJECT
public:
    explicit ReservationsTab(MainWindow* main_window);
};

class InventairesTab : public InnerPagesContainer {
    Q_OBJECT
public:
    explicit InventairesTab(MainWindow* main_window);
    QPointer<QWidget> categories_tab;
    // A suppliers page that is never shown: the categories page refreshes it.
    QPointer<QWidget> fournisseurs_tab;
};

}  // namespace cuivrane
