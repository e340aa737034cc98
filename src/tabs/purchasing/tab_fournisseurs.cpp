/*
 * Supplier management page: a search box, a warning band for suppliers whose names differ only in
 * case, an add button, a supplier table with edit and delete actions on each row, and buttons to
 * export or print the list as PDF. load_fournisseurs is the hub. It runs at construction, on every
 * show, on refresh_data, on each search keystroke and after an add, an accepted edit or a delete.
 * It first runs the schema upkeep that reports duplicate groups, then refills the table from
 * list_fournisseurs. Row actions carry the supplier id, not the row index. The PDF report is built
 * from the table as displayed, not from the database.
 */
#include "tabs/purchasing/tab_fournisseurs.h"

#include "platform/print_file.h"
#include "tabs/purchasing/db_sync.h"
#include "tabs/purchasing/fournisseur_dialogs.h"
#include "tabs/purchasing/fournisseurs_store.h"
#include "ui/dialogs.h"
#include "ui/list_table.h"
#include "ui/page_parts.h"
#include "ui/shared_width_header.h"
#include "ui/text_document_pdf.h"
#include "ui/theme_look.h"
#include "ui/wrapping_delegate.h"
#include "utils/log.h"
#include "utils/pdf_rotate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Indices follow the header order given to make_list_table. Reordering one without the other
// misplaces every cell and breaks id_at, which reads the id from the Nom cell.
enum Column { Nom, Reference, Telephone, Email, Categories, JoursCommande, JoursLivraison, Actions };

// Builds the page banner with a title label. A missing logo is only logged, so the page still
// opens. The static_cast relies on page_banner giving the band a QHBoxLayout.
QWidget* header_band(QWidget* parent, const QString& title) {
    QFrame* band = ui::page_banner(parent, QStringLiteral("fournisseursHeader"), [](const QString& logo_path) {
        log::warning(QStringLiteral("[Fournisseurs] logo not found: ") + logo_path);
    });
    auto* label = new QLabel(title, band);
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 18pt; background: transparent;"));
    auto* layout = static_cast<QHBoxLayout*>(band->layout());
    layout->addWidget(label);
    layout->addStretch();
    return band;
}

}  // namespace

FournisseursTab::FournisseursTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FournisseursTab"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_band(this, tr("Gestion des fournisseurs")));

    auto* search_row = new QHBoxLayout;
    search_row->addWidget(new QLabel(tr("Recherche :"), this));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchFournisseurs"));
    search_->setPlaceholderText(tr("Rechercher par nom, référence ou téléphone..."));
    search_row->addWidget(search_);
    layout->addLayout(search_row);

    // Suppliers whose names differ only in letter case are kept, never merged
    // or deleted behind the user's back: the page says so until one is renamed.
    duplicates_ = new QLabel(this);
    duplicates_->setObjectName(QStringLiteral("fournisseursDoublons"));
    duplicates_->setWordWrap(true);
    // The ${...} names are placeholders handed to ui::set_themed_style_sheet.
    ui::set_themed_style_sheet(duplicates_, QStringLiteral(
        "color: ${danger_text}; background: ${danger_bg}; border: 1px solid ${danger_border}; border-radius: 6px;"
        " padding: 6px;"));
    // Hidden until load_fournisseurs finds at least one duplicate group.
    duplicates_->hide();
    layout->addWidget(duplicates_);

    auto* group = new QGroupBox(tr("Créer un fournisseur"), this);
    auto* group_layout = new QHBoxLayout(group);
    auto* add = new QPushButton(tr("Ajouter un Fournisseur"), group);
    add->setObjectName(QStringLiteral("ajouterFournisseur"));
    group_layout->addWidget(add);
    layout->addWidget(group);

    table_ = ui::make_list_table(this,
                                 {tr("Nom du fournisseur"), tr("Référence client"), tr("Téléphone"), tr("Email"),
                                  tr("Catégorie(s)"), tr("Jour(s) commande(s)"), tr("Jour(s) livraison(s)"), tr("Actions")});
    table_->setObjectName(QStringLiteral("tableFournisseurs"));
    // A supplier's name, telephone and address stay whole beside the side
    // menu: a name or an address on two lines, a number never broken; the
    // columns the orders and categories pages show as well give way first,
    // whole on two lines while they stay.
    ui::wrap_columns(table_, {{Nom, 2}, {Telephone, 1}, {Email, 2}, {Categories, 2}, {JoursCommande, 2}, {JoursLivraison, 2}});
    // The four columns are marked optional only when the header really is a ui::SharedWidthHeader.
    // With any other header this step is skipped silently.
    if (auto* header = qobject_cast<ui::SharedWidthHeader*>(table_->horizontalHeader()))
        for (int c : {Categories, JoursLivraison, JoursCommande, Reference}) header->set_optional(c);
    ui::keep_rows_fitted(table_);
    layout->addWidget(table_);

    auto* buttons = new QHBoxLayout;
    auto* export_button = new QPushButton(tr("Exporter en PDF"), this);
    export_button->setObjectName(QStringLiteral("exporterPdf"));
    auto* print_button = new QPushButton(tr("Imprimer"), this);
    print_button->setObjectName(QStringLiteral("imprimer"));
    buttons->addWidget(export_button);
    buttons->addWidget(print_button);
    layout->addLayout(buttons);

    // Every keystroke re-queries the store and rebuilds the whole table with the new filter.
    connect(search_, &QLineEdit::textChanged, this, &FournisseursTab::load_fournisseurs);
    connect(add, &QPushButton::clicked, this, &FournisseursTab::handle_add_fournisseur_dialog);
    connect(export_button, &QPushButton::clicked, this, &FournisseursTab::export_pdf);
    connect(print_button, &QPushButton::clicked, this, &FournisseursTab::print_table);

    load_fournisseurs();
}

// The list is reloaded each time the tab is shown, so suppliers changed from other pages appear
// without a manual refresh.
void FournisseursTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load_fournisseurs();
}

void FournisseursTab::refresh_data() { load_fournisseurs(); }

void FournisseursTab::load_fournisseurs() {
    try {
        // Each group holds entries whose second ": "-separated field is the name. For example, the
        // group {"x: Dupont", "y: DUPONT"} is shown as « Dupont » / « DUPONT ». Groups are joined
        // with commas into one sentence.
        const QList<QStringList> duplicates = upkeep_fournisseur_schema();
        if (duplicates.isEmpty()) {
            duplicates_->hide();
        } else {
            QStringList groups;
            for (const QStringList& group : duplicates) {
                QStringList names;
                for (const QString& entry : group) names << QStringLiteral("« %1 »").arg(entry.section(QStringLiteral(": "), 1));
                groups << names.join(QStringLiteral(" / "));
            }
            duplicates_->setText(tr("Ces fournisseurs ne diffèrent que par les majuscules : %1. Aucun n’a été supprimé ; "
                                    "renommez ou supprimez l’un d’eux.")
                                     .arg(groups.join(QStringLiteral(", "))));
            duplicates_->show();
        }
        // Both the current search text and the translated "no category" label go to the store, so
        // filtering happens there, not in the table.
        const QList<Fournisseur> rows = list_fournisseurs(search_->text(), tr("Aucune catégorie"));
        ui::ListTableFill fill(table_, rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            const Fournisseur& f = rows[r];
            // Names are shown in capitals. The supplier id goes with the Nom cell, and id_at reads
            // it back from Qt::UserRole.
            fill.set_text(r, Nom, f.nom.toUpper(), f.id);
            fill.set_text(r, Reference, f.reference);
            fill.set_text(r, Telephone, f.telephone);
            fill.set_text(r, Email, f.email);
            fill.set_text(r, Categories, f.categories);
            fill.set_text(r, JoursCommande, f.jours_commande);
            fill.set_text(r, JoursLivraison, f.jours_livraison);
            // The id is captured instead of the row, so a click resolves the row with row_of at
            // that moment. If the supplier is gone, row_of returns -1, which edit_fournisseur and
            // delete_fournisseur reject.
            const qint64 id = f.id;
            fill.set_actions(r, Actions, tr("Modifier (catégories non modifiables ici)"), tr("Supprimer"),
                             [this, id] { edit_fournisseur(row_of(id)); },
                             [this, id] { delete_fournisseur(row_of(id)); });
        }
    } catch (const std::exception& e) {
        // Any std::exception from the upkeep, the query or the fill is logged and shown. The page
        // stays usable.
        log::exception(QStringLiteral("[Fournisseurs] load failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
    }
}

// Returns 0 when the row has no name cell.
qint64 FournisseursTab::id_at(int row) const {
    const QTableWidgetItem* item = table_->item(row, Nom);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Linear scan over the table. Returns -1 when no row carries the id.
int FournisseursTab::row_of(qint64 id) const {
    for (int r = 0; r < table_->rowCount(); ++r)
        if (id_at(r) == id) return r;
    return -1;
}

// A sync failure is only logged. The local add or delete has already succeeded and is not undone.
void FournisseursTab::sync_after_change() {
    try {
        sync_suppliers();
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Sync suppliers failed: ") + QString::fromUtf8(e.what()));
    }
}

void FournisseursTab::handle_add_fournisseur_dialog() {
    try {
        FournisseurValues values;
        {
            AddFournisseurDialog dialog(this);
            if (dialog.exec() != QDialog::Accepted) return;
            values = dialog.get_data();
        }
        if (values.nom.isEmpty()) {
            ui::show_warning(this, tr("Erreur"), tr("Le nom du fournisseur est obligatoire."));
            return;
        }
        // Pre-checks for an existing name. The insert can still raise DuplicateFournisseurError,
        // which is caught just below with its own message. Any other exception falls through to
        // the outer handler.
        if (existe_fournisseur(values.nom)) {
            ui::show_warning(this, tr("Doublon"), tr("Ce fournisseur existe déjà."));
            return;
        }
        try {
            // Id 0 and empty categories, because the add dialog collects no categories.
            insert_fournisseur(Fournisseur{0, values.nom, values.reference, values.telephone, values.email, QString(),
                                           values.jours_commande, values.jours_livraison});
        } catch (const DuplicateFournisseurError&) {
            ui::show_warning(this, tr("Doublon"), tr("Impossible d'ajouter ce fournisseur."));
            return;
        }
        sync_after_change();
        QCoreApplication::processEvents();
        // The reload is deferred to the next event-loop pass. The modal information box below runs
        // its own loop, so the table refreshes while the box is still showing.
        QTimer::singleShot(0, this, &FournisseursTab::load_fournisseurs);
        ui::show_information(this, tr("Succès"), tr("Fournisseur ajouté."));
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Fournisseurs] add failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
    }
}

// The dialog is pre-filled from the table cells, not the database, so the name arrives in
// capitals. Categories are not passed. Only an accepted dialog triggers a reload, and no sync
// follows an edit here.
void FournisseursTab::edit_fournisseur(int row) {
    if (row < 0 || row >= table_->rowCount()) return;
    auto text = [&](int column) {
        const QTableWidgetItem* item = table_->item(row, column);
        return item ? item->text() : QString();
    };
    EditFournisseurDialog dialog(id_at(row), text(Nom), text(Reference), text(Telephone), text(Email),
                                 text(JoursCommande), text(JoursLivraison), this);
    if (dialog.exec() == QDialog::Accepted) load_fournisseurs();
}

void FournisseursTab::delete_fournisseur(int row) {
    if (row < 0 || row >= table_->rowCount()) return;
    // The id is taken before the confirmation box, so the row that was clicked is the one deleted.
    const qint64 id = id_at(row);
    if (!ui::ask_yes_no(this, tr("Confirmation"), tr("Supprimer ce fournisseur ?"))) return;
    try {
        delete_fournisseur_row(id);
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Fournisseurs] delete failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    sync_after_change();
    load_fournisseurs();
    ui::show_information(this, tr("Succès"), tr("Fournisseur supprimé."));
}

// Reads the visible cells, so the report reflects the current search filter and the capitalised
// names. The categories column is included even though editing cannot change it.
QString FournisseursTab::generate_html() const {
    QList<FournisseurReportRow> rows;
    auto text = [&](int row, int column) {
        const QTableWidgetItem* item = table_->item(row, column);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < table_->rowCount(); ++r)
        rows.append({text(r, Nom), text(r, Reference), text(r, Telephone), text(r, Email), text(r, Categories),
                     text(r, JoursCommande), text(r, JoursLivraison)});
    return fournisseurs_report_html(rows);
}

namespace {
// Landscape layout with 10 pt side margins and 20 pt top and bottom margins, at 300 dpi. Shared by
// export and print.
ui::TextPdfLayout report_layout() {
    ui::TextPdfLayout layout;
    layout.orientation = QPageLayout::Landscape;
    layout.margins = QMarginsF(10, 20, 10, 20);
    layout.unit = QPageLayout::Point;
    layout.resolution = 300;
    return layout;
}
}  // namespace

void FournisseursTab::export_pdf() {
    const QString path = ui::get_save_file_name(this, tr("Exporter en PDF"), QStringLiteral("fournisseurs.pdf"),
                                                QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    // An empty path means the save dialog was cancelled, so nothing is written.
    if (path.isEmpty()) return;
    try {
        ui::print_html_to_pdf(generate_html(), path, report_layout());
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Fournisseurs] PDF export failed"));
        ui::show_critical(this, tr("Erreur"), QString::fromUtf8(e.what()));
        return;
    }
    ui::show_information(this, tr("Succès"), tr("Export PDF réalisé."));
}

void FournisseursTab::print_table() {
    QString path;
    try {
        // autoRemove is off so the file outlives this QTemporaryFile. It is closed before
        // print_html_to_pdf writes it by name. If that write fails, the catch removes it.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fournisseurs_XXXXXX.pdf"));
        file.setAutoRemove(false);
        if (!file.open()) throw std::runtime_error(file.errorString().toStdString());
        path = file.fileName();
        file.close();
        ui::print_html_to_pdf(generate_html(), path, report_layout());
    } catch (const std::exception& e) {
        log::exception(QStringLiteral("[Fournisseurs] print file failed"));
        if (!path.isEmpty()) QFile::remove(path);
        ui::show_critical(this, tr("Erreur"), tr("Erreur lors de l'impression : %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    try {
        // A failed rotation is only a warning. The unrotated file is still printed.
        rotate_pdf_pages(path, 90);
    } catch (const std::exception& e) {
        ui::show_warning(this, tr("Avertissement"),
                         tr("Erreur lors de la rotation Paysage : %1").arg(QString::fromUtf8(e.what())));
    }
    // Recorded before the print attempt, so it names the file even when printing fails afterwards.
    last_print_file_ = path;
    if (!system_print_available()) {
        // No print command here: the desktop's PDF viewer prints it; the file stays.
        if (!ui::open_with_default_app(path)) log::error(QStringLiteral("Open file failed: ") + path);
        return;
    }
    try {
        // A print error is shown, but the delayed removal below is still scheduled. The lambda has
        // no context object, so it runs even if the tab has been destroyed.
        print_file(path);
    } catch (const std::exception& e) {
        ui::show_critical(this, tr("Erreur"), tr("Erreur lors de l'impression : %1").arg(QString::fromUtf8(e.what())));
    }
    // Removed once the spooler has surely read it; a file still in use stays.
    QTimer::singleShot(30000, [path] { QFile::remove(path); });
}

}  // namespace cuivrane
