/*
 * Builds the two dialogs of the users administration: an account editor that holds a user name, a
 * display name and an icon value, and an icon picker that shows the PNG files of the predefined
 * icon folders as a grid of buttons and can import a picture. The editor opens the picker modally
 * from its choose button and, when the picker is accepted, takes its selected value through
 * set_icon. The picker keeps its choice in selected_, which grid clicks and a successful import
 * update, and the label under the grid mirrors it. Grid clicks and imports select bare file names,
 * not paths.
 */
#include "tabs/temperatures/modules/users_admin_dialog.h"
#include "ui/page_parts.h"

#include "tabs/temperatures/modules/users_admin_rules.h"
#include "ui/dialogs.h"
#include "ui/image_guard.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cuivrane::haccp {

namespace {

using ui::plain_label;
using ui::repolish;


// Gives a dialog its OK/Cancel row, with OK wired to accept and Cancel to reject; the box is
// parented to the dialog, which owns it.
QDialogButtonBox* ok_cancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

// ---- edit dialog -----------------------------------------------------------------------

UserEditDialog::UserEditDialog(QWidget* parent, const QString& title, const QString& username,
                               const QString& display_name, const QString& icon)
    : QDialog(parent), icon_(icon.trimmed()) {
    setObjectName(QStringLiteral("HaccpAuthDialog"));
    setWindowTitle(title);
    setMinimumWidth(540);
    auto* root = new QVBoxLayout(this);
    root->addWidget(plain_label(this, title, "HaccpAuthTitle"));
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("HaccpAuthCard"));
    auto* form = new QFormLayout(card);
    // Both edits start from the values passed in, so an edit opens prefilled while a creation
    // opens blank through the header's default arguments.
    username_ = new QLineEdit(username, card);
    username_->setObjectName(QStringLiteral("UsernameEdit"));
    username_->setPlaceholderText(QCoreApplication::translate("UsersAdminWidget", "ex : marie"));
    display_name_ = new QLineEdit(display_name, card);
    display_name_->setObjectName(QStringLiteral("DisplayNameEdit"));
    display_name_->setPlaceholderText(QCoreApplication::translate("UsersAdminWidget", "ex : Marie Dupont"));
    form->addRow(QCoreApplication::translate("UsersAdminWidget", "Nom d'utilisateur"), username_);
    form->addRow(QCoreApplication::translate("UsersAdminWidget", "Nom affiché"), display_name_);
    auto* icon_row = new QHBoxLayout;
    // Shows the icon value as text, not as a preview; set_icon at the end of the constructor fills
    // it.
    icon_label_ = plain_label(card, QString(), "IconValue");
    auto* choose = new QPushButton(QCoreApplication::translate("UsersAdminWidget", "Choisir…"), card);
    choose->setObjectName(QStringLiteral("HaccpBtnSecondary"));
    // Not an auto-default button, so pressing Enter in the dialog does not open the picker.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &UserEditDialog::choose_icon);
    icon_row->addWidget(icon_label_, 1);
    icon_row->addWidget(choose);
    form->addRow(QCoreApplication::translate("UsersAdminWidget", "Icône"), icon_row);
    root->addWidget(card);
    root->addWidget(ok_cancel(this));
    // Runs only after icon_label_ exists; it trims the initial value again and shows "Aucune" when
    // that value is empty.
    set_icon(icon_);
}

// Reads both edits as they are now, plus the last icon set; the caller checks for an empty user
// name.
std::tuple<QString, QString, QString> UserEditDialog::values() const {
    return {username_->text().trimmed(), display_name_->text().trimmed(), icon_.trimmed()};
}

// The stored value and the label both use the trimmed text, so " a.png " is shown and returned as
// "a.png".
void UserEditDialog::set_icon(const QString& icon) {
    icon_ = icon.trimmed();
    icon_label_->setText(icon_.isEmpty() ? QCoreApplication::translate("UsersAdminWidget", "Aucune") : icon_);
}

// The picker starts from the current value. Cancelling it leaves the icon unchanged, while
// accepting it with nothing selected clears the icon.
void UserEditDialog::choose_icon() {
    IconPickerDialog picker(this, icon_);
    if (picker.exec() == QDialog::Accepted) set_icon(picker.selected_value());
}

// ---- icon picker ------------------------------------------------------------------------

QStringList IconPickerDialog::png_names(const QString& folder) {
    // Lists only regular files, sorted by name by QDir. The .png test ignores case, so "Chef.PNG"
    // is kept and "chef.jpg" is dropped. A missing folder gives an empty list.
    QStringList names;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (info.fileName().endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) names << info.fileName();
    return names;
}

// Builds the grid from every folder of icon_folders(), then selects the current value so the label
// shows it from the start.
IconPickerDialog::IconPickerDialog(QWidget* parent, const QString& current_icon)
    : QDialog(parent), selected_(current_icon.trimmed()) {
    setObjectName(QStringLiteral("HaccpAuthDialog"));
    setWindowTitle(QCoreApplication::translate("UsersAdminWidget", "Choisir une icône"));
    setMinimumSize(760, 460);
    auto* root = new QVBoxLayout(this);
    root->addWidget(plain_label(this, QCoreApplication::translate("UsersAdminWidget", "Icône utilisateur"), "HaccpAuthTitle"));
    root->addWidget(plain_label(this, QCoreApplication::translate("UsersAdminWidget", "Icônes détectées automatiquement dans ressources/icones (PNG)."),
                                "HaccpAuthSubtitle"));
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("HaccpAuthCard"));
    auto* card_layout = new QVBoxLayout(card);

    // names and paths are parallel lists: entry i of one matches entry i of the other, in folder
    // order and then in name order.
    const QStringList folders = icon_folders();
    QStringList names;
    QStringList paths;
    for (const QString& folder : folders) {
        for (const QString& name : png_names(folder)) {
            names << name;
            paths << folder + QLatin1Char('/') + name;
        }
    }
    log::debug(QStringLiteral("[HACCP] icons scan dirs=%1 found=%2").arg(folders.join(QStringLiteral(", "))).arg(names.size()));
    // With no PNG found, a hint replaces the grid; the import button below still works.
    if (names.isEmpty()) {
        card_layout->addWidget(plain_label(
            card, QCoreApplication::translate("UsersAdminWidget", "Aucune icône PNG trouvée dans ressources/icones ou ressources/haccp_icons."), "HaccpAuthSubtitle"));
    } else {
        auto* scroll = new QScrollArea(card);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* grid_host = new QWidget(scroll);
        auto* grid = new QGridLayout(grid_host);
        // Ten buttons per row: for example, icon 23 goes to row 2, column 3.
        for (int i = 0; i < names.size(); ++i) {
            auto* b = new QPushButton(grid_host);
            b->setObjectName(QStringLiteral("HaccpBtnSecondary"));
            b->setProperty("icon_name", names[i]);
            b->setFixedSize(44, 44);
            b->setAutoDefault(false);
            b->setToolTip(names[i]);
            // A file that read_image_checked rejects still gets a button, shown without a picture
            // but with its name as tooltip.
            const QImage image = ui::read_image_checked(paths[i]);
            if (!image.isNull()) {
                b->setIcon(QIcon(QPixmap::fromImage(image)));
                b->setIconSize(QSize(32, 32));
            }
            // The name is copied into the lambda, so each button selects its own entry after the
            // loop moves on.
            const QString name = names[i];
            connect(b, &QPushButton::clicked, this, [this, name] { select(name); });
            grid->addWidget(b, i / 10, i % 10);
        }
        // An empty stretched row below the last one keeps the buttons packed at the top of the
        // scroll area.
        grid->setRowStretch(grid->rowCount(), 1);
        scroll->setWidget(grid_host);
        card_layout->addWidget(scroll, 1);
    }
    auto* row = new QHBoxLayout;
    auto* import = new QPushButton(QCoreApplication::translate("UsersAdminWidget", "Importer une icône…"), card);
    import->setObjectName(QStringLiteral("HaccpBtnSecondary"));
    import->setProperty("action", QStringLiteral("import"));
    import->setAutoDefault(false);
    connect(import, &QPushButton::clicked, this, &IconPickerDialog::import_icon);
    row->addWidget(import);
    selection_label_ = plain_label(card, QString(), "IconSelection");
    row->addWidget(selection_label_, 1);
    card_layout->addLayout(row);
    root->addWidget(card, 1);
    root->addWidget(ok_cancel(this));
    // Must run after selection_label_ exists, because select writes into it.
    select(selected_);
}

// Trims the name and shows either a "nothing selected" line or the chosen name; it leaves the grid
// buttons as they are.
void IconPickerDialog::select(const QString& name) {
    selected_ = name.trimmed();
    selection_label_->setText(selected_.isEmpty() ? QCoreApplication::translate("UsersAdminWidget", "Aucune icône sélectionnée.")
                                                  : QCoreApplication::translate("UsersAdminWidget", "Sélection : ") + selected_);
}

// Runs in order: ask for a file, check that it is a readable picture, create the import folder,
// choose a free name, copy, then carry over the file times. Each failure is logged and returns
// false without changing the selection.
bool IconPickerDialog::import_icon() {
    const QString source = ui::get_open_file_name(this, QCoreApplication::translate("UsersAdminWidget", "Choisir une image"), QString(),
                                                  QCoreApplication::translate("UsersAdminWidget", "Images (*.png *.jpg *.jpeg *.webp)"));
    // Cancelling the file chooser returns false with no message.
    if (source.isEmpty()) return false;
    const QString folder = icon_import_folder();
    // Only a real picture goes into the data folder (and so into every backup).
    QString why;
    // Two checks: QImageReader must recognise the format, and read_image_checked must decode the
    // file within ui::kMaxImagePixels; why carries its reason to the log. Only this failure shows
    // a warning.
    if (!QImageReader(source).canRead() || ui::read_image_checked(source, ui::kMaxImagePixels, &why).isNull()) {
        log::error(QStringLiteral("[HACCP] icon upload failed: %1 n'est pas une image lisible %2").arg(source, why));
        ui::show_warning(this, QCoreApplication::translate("UsersAdminWidget", "Choisir une image"), QCoreApplication::translate("UsersAdminWidget", "Impossible d'importer cette image."));
        return false;
    }
    // From here on, a failure is logged only and no warning is shown.
    if (!QDir().mkpath(folder)) {
        log::error(QStringLiteral("[HACCP] icon upload failed: dossier %1 impossible à créer").arg(folder));
        return false;
    }
    // The copy keeps the source's own name unless a file of that name already exists, in which
    // case import_target_name adds a number.
    const QString name = import_target_name(folder, source);
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFile::copy(source, target)) {
        log::error(QStringLiteral("[HACCP] icon upload failed: copie de %1 vers %2 impossible").arg(source, target));
        return false;
    }
    // Copies the source's modification and access times onto the copy. If the copy cannot be
    // opened, the times stay as they are and the import still counts as done.
    const QFileInfo info(source);
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
        copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    }
    // Selects the imported file by its bare name. resolve_admin_icon later finds it in the import
    // folder, unless a predefined folder holds the same name, which it checks first.
    select(name);
    return true;
}

}  // namespace cuivrane::haccp
