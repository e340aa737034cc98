/*
 * Builds the fixed-size card that shows one archive: a LOCAL or DISTANTE badge, the name, the
 * contents line when the manifest gave one, the date and size, the path, and the action buttons.
 * Each button calls its BackupAction later through a queued connection, with a copy of the card's
 * BackupInfo. Remote cards also get a lock button, and their delete button is disabled while the
 * archive is locked. The card's tooltip is worked out again each time the mouse enters it.
 * get_backup_list_widget puts the cards in rows of four and fills in each remote entry's lock
 * state before building its card.
 */
#include "tabs/data/backup_card_widget.h"

#include "tabs/data/backup_jobs.h"
#include "tabs/data/remote_store.h"
#include "utils/clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cuivrane {
namespace {

// Plain text makes markup-like characters in file names or server data show literally. Word wrap
// lets long names fit inside the card's fixed width.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // names and manifests come from files and the server
    label->setWordWrap(true);
    return label;
}

// The object name lets the cards' buttons be found by name. With autoDefault off, the button does
// not become a dialog's default button when it has focus. The colour goes into the normal state
// only, so every disabled button looks the same grey.
QPushButton* card_button(const QString& text, const QString& colour, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 4px; "
                                         "padding: 6px 10px; font-weight: bold; }"
                                         "QPushButton:disabled { background-color: #BDBDBD; color: #eeeeee; }")
                              .arg(colour));
    return button;
}

}  // namespace

// Only the exact string "distante" makes a remote card. Any other backup_type is shown as local.
BackupCardWidget::BackupCardWidget(const BackupInfo& backup_info, const QString& backup_type,
                                   const BackupActions& actions, QWidget* parent)
    : QFrame(parent), info_(backup_info) {
    const bool remote = backup_type == QLatin1String("distante");
    setObjectName(QStringLiteral("backupCard"));
    setFixedSize(450, 350);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("#backupCard { border: 1px solid #90a4ae; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(this);

    auto* badge = new QLabel(remote ? QStringLiteral("DISTANTE") : QStringLiteral("LOCAL"), this);
    badge->setObjectName(QStringLiteral("cardBadge"));
    badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-weight: bold; padding: 2px 8px; border-radius: 4px;")
                             .arg(remote ? QStringLiteral("#1976D2") : QStringLiteral("#2E7D32")));
    layout->addWidget(badge, 0, Qt::AlignLeft);

    auto* name = plain_label(info_.filename, this);
    name->setObjectName(QStringLiteral("cardName"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Tooltips may be read as rich text, so the name is escaped even though the label itself is
    // plain.
    name->setToolTip(info_.filename.toHtmlEscaped());
    layout->addWidget(name);

    if (!info_.contents.isEmpty()) {
        auto* contents = plain_label(QStringLiteral("Contenu : ") + info_.contents, this);
        contents->setObjectName(QStringLiteral("cardContents"));
        contents->setStyleSheet(QStringLiteral("font-style: italic;"));
        layout->addWidget(contents);
    }
    auto* when = plain_label(QStringLiteral("📅 ") + info_.date + QStringLiteral("    💾 ") + info_.size_human, this);
    when->setObjectName(QStringLiteral("cardDate"));
    layout->addWidget(when);

    // A remote card shows its file name again on the path line. A local card shows short_path, and
    // gets the full path as a tooltip only when the path was cut, which happens above 50
    // characters.
    auto* path = plain_label(remote ? info_.filename : short_path(info_.path), this);
    path->setObjectName(QStringLiteral("cardPath"));
    if (!remote && info_.path.size() > 50) path->setToolTip(info_.path.toHtmlEscaped());
    layout->addWidget(path);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* restore = card_button(QStringLiteral("Restaurer"), QStringLiteral("#2E7D32"), QStringLiteral("cardRestore"), this);
    restore->setToolTip(QStringLiteral("Restaurer"));
    auto* download = card_button(QStringLiteral("Télécharger"), QStringLiteral("#1976D2"), QStringLiteral("cardDownload"), this);
    download->setToolTip(QStringLiteral("Télécharger"));
    auto* remove = card_button(QStringLiteral("Supprimer"), QStringLiteral("#C62828"), QStringLiteral("cardDelete"), this);
    // The lock disables deletion on remote cards only. A local info with locked set still gets an
    // enabled delete button.
    if (remote && info_.locked) {
        remove->setEnabled(false);
        remove->setToolTip(QStringLiteral("Sauvegarde verrouillée"));
    }
    buttons->addWidget(restore);
    buttons->addWidget(download);
    buttons->addWidget(remove);
    // The lambdas capture this copy by value, so each action receives its own BackupInfo and does
    // not depend on info_ of a card that the action may destroy.
    const BackupInfo info = info_;
    // Queued: an action may rebuild the list, and with it this card.
    auto bind = [this, info](QPushButton* button, const BackupAction& action) {
        // With an empty action the button stays enabled but does nothing.
        if (!action) return;
        connect(button, &QPushButton::clicked, this, [action, info] { action(info); }, Qt::QueuedConnection);
    };
    bind(restore, actions.restore);
    bind(download, actions.download);
    bind(remove, actions.remove);
    if (remote) {
        auto* lock = new QPushButton(info_.locked ? QStringLiteral("🔒") : QStringLiteral("🔓"), this);
        lock->setObjectName(QStringLiteral("cardLock"));
        lock->setAutoDefault(false);
        lock->setFixedSize(32, 32);
        lock->setToolTip(info_.locked ? QStringLiteral("Déverrouiller") : QStringLiteral("Verrouiller"));
        buttons->addWidget(lock);
        bind(lock, actions.toggle_lock);
    }
    layout->addLayout(buttons);
}

// A 60-character path becomes "…" followed by its last 49 characters, 50 characters in all. A path
// of exactly 50 characters is kept as it is.
QString BackupCardWidget::short_path(const QString& path) {
    return path.size() > 50 ? QStringLiteral("…") + path.right(49) : path;
}

// A date in the future counts as 0 days, which reads "Aujourd'hui". For example, 3 days and 5
// hours is 280800 s, and 280800 / 86400 = 3, giving "Il y a 3 jours". An empty or unreadable date
// leaves the tooltip unchanged.
void BackupCardWidget::update_age_tooltip() {
    const QDateTime when = QDateTime::fromString(info_.date, QLatin1String(kJobTimeFormat));
    if (!when.isValid()) return;
    const qint64 secs = when.secsTo(clock::now());
    setToolTip(age_text(secs < 0 ? 0 : secs / 86400));
}

// The age is recomputed on every entry, so it stays correct against the clock while the list stays
// open.
void BackupCardWidget::enterEvent(QEvent* event) {
    update_age_tooltip();
    QFrame::enterEvent(event);
}

// The list is taken by value because the loop writes locked into each entry.
QWidget* get_backup_list_widget(QWidget* parent, QList<BackupInfo> backup_list, const QString& backup_type,
                                const BackupActions& actions, const RemoteLocks* locks) {
    auto* container = new QWidget(parent);
    container->setObjectName(QStringLiteral("backupList"));
    if (backup_list.isEmpty()) {
        auto* layout = new QVBoxLayout(container);
        auto* empty = new QLabel(QStringLiteral("Aucune sauvegarde trouvée."), container);
        empty->setObjectName(QStringLiteral("emptyBackupList"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
        return container;
    }
    const bool remote = backup_type == QLatin1String("distante");
    auto* rows = new QVBoxLayout(container);
    rows->setSpacing(8);
    rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < backup_list.size(); ++i) {
        BackupInfo& info = backup_list[i];
        // locked is always overwritten here. It is false for local lists and for remote lists
        // without locks, whatever the caller passed in.
        info.locked = remote && locks ? locks->is_locked(info.filename) : false;
        // A new row starts at indexes 0, 4, 8 and so on, so 9 archives give rows of 4, 4 and 1.
        if (i % 4 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(8);
            row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            rows->addLayout(row);
        }
        row->addWidget(new BackupCardWidget(info, backup_type, actions, container));
    }
    return container;
}

}  // namespace cuivrane
