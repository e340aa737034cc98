#pragma once
// The built-in HACCP users dialog: the active accounts with search, and the
// only place where accounts are deleted and codes set. The sign-in page opens
// it through _open_users_admin once the session's administration right is checked.
#include "tabs/temperatures/auth.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace cuivrane::haccp {

class UserRowCard;

class BuiltInUsersAdminDialog : public QDialog {
    Q_OBJECT
public:
    // Loads the accounts; a store failure there is thrown to the caller.
    BuiltInUsersAdminDialog(QWidget* parent, HaccpSessionPtr session, HaccpAuthManager* auth);

    qint64 selected_id() const { return selected_id_; }
    const QVector<HaccpUser>& users() const { return users_; }

public slots:
    // Reloads the accounts; a store failure is reported and the list kept.
    void reload();
    void create_user();
    void delete_user();
    void set_password();

private:
    void load();  // throws
    void rebuild_list();
    void refresh_panel();
    void select(qint64 user_id);
    QString shown_name(const HaccpUser& user) const;

    HaccpSessionPtr session_;  // kept for the caller; the dialog does not use it
    HaccpAuthManager* auth_;
    QVector<HaccpUser> users_;
    qint64 selected_id_ = 0;
    QVector<QPointer<UserRowCard>> rows_;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    QLabel* selected_title_ = nullptr;
    QLabel* selected_meta_ = nullptr;
};

// Opens the users administration modally over `parent` and returns when it
// closes. The administration page of the dashboard needs the account
// manager, which this opener never hands it, so this always ends in the
// built-in dialog. A failure while it is built is thrown to the caller.
void _open_users_admin(QWidget* parent, HaccpSessionPtr session, HaccpAuthManager* auth);

}  // namespace cuivrane::haccp
