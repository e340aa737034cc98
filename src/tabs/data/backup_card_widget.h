#pragma once
// The cards of the data management page's archive lists: one card per local
// or remote archive, laid out four to a row.
#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QEvent;

namespace cuivrane {

class RemoteLocks;

// One archive as the lists show it.
struct BackupInfo {
    QString filename;
    QString path;        // local: the full path; remote: folder + "/" + name
    quint64 size = 0;
    QString size_human;  // "12.34 Mo"
    QString date;        // "dd/MM/yyyy HH:mm", empty when unknown
    qint64 ts = 0;       // order of the list: remote seconds, local milliseconds
    QString contents;    // from the manifest, empty without one
    bool locked = false;
};

using BackupAction = std::function<void(const BackupInfo&)>;

struct BackupActions {
    BackupAction restore;
    BackupAction download;
    BackupAction remove;
    BackupAction toggle_lock;  // remote cards only
};

class BackupCardWidget : public QFrame {
    Q_OBJECT
public:
    // backup_type: "local" or "distante".
    BackupCardWidget(const BackupInfo& backup_info, const QString& backup_type, const BackupActions& actions,
                     QWidget* parent = nullptr);
    const BackupInfo& info() const { return info_; }

    // The path line of a local card: the path, or "…" and its last 49
    // characters when it is longer than 50.
    static QString short_path(const QString& path);
    // The card's tooltip on entry: the archive's age from its date; the
    // tooltip as it was when the date does not read.
    void update_age_tooltip();

protected:
    void enterEvent(QEvent* event) override;

private:
    BackupInfo info_;
};

// The list of cards, four to a row, or "Aucune sauvegarde trouvée." when
// empty. For "distante" with locks, each entry's `locked` comes from them.
QWidget* get_backup_list_widget(QWidget* parent, QList<BackupInfo> backup_list, const QString& backup_type,
                                const BackupActions& actions, const RemoteLocks* locks = nullptr);

}  // namespace cuivrane
