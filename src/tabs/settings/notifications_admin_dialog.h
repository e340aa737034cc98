#pragma once
// "Notifications globales": the table of notifications.json and its editor.
#include "tabs/settings/notifications_store.h"

#include <QDialog>
#include <optional>

class QTableWidget;

namespace cuivrane {

class NotificationsAdminDialog : public QDialog {
    Q_OBJECT
public:
    NotificationsAdminDialog(QWidget* parent, const QString& owner, const QString& repository, const QString& token,
                             const QString& path = QLatin1String(GITHUB_NOTIFS_PATH));

    const NotifList& items() const { return items_; }
    const std::optional<QString>& sha() const { return sha_; }
    QTableWidget* table() const { return table_; }

public slots:
    void reload();
    void _toggle_active(const QString& id);
    void _delete_notif(const QString& id);
    // Empty id: a new notification.
    void _open_editor_dialog(const QString& id = QString());

public:
    bool _load_from_github();
    bool _save_to_github();
    void _fill_table();
    // Applies `change` to the list and writes it; the list is put back as it
    // was when the write fails, so nothing unpublished lingers in memory.
    bool change_and_save(const std::function<bool(NotifList&)>& change);

private:
    GithubNotificationsClient client_;
    QString owner_, repo_, token_;
    NotifList items_ = NotifList::array();
    std::optional<QString> sha_;
    QTableWidget* table_ = nullptr;
};

}  // namespace cuivrane
