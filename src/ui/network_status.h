#pragma once
// The status bar's network state: the globe or the cross with the local and
// public addresses in its tooltip, checked every two seconds through the
// installed probe. Interested parts (the bell, the synchronisation switch)
// hear of a change, or of a forced check, through `checked`.
#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

namespace cuivrane {

class NetworkStatus : public QObject {
    Q_OBJECT
public:
    explicit NetworkStatus(QWidget* bar);

    QLabel* label() const { return label_; }
    bool online() const { return online_; }
    QString local_ip() const { return local_ip_; }
    QString public_ip() const { return public_ip_; }

    // Checks every two seconds from now on.
    void start();

public slots:
    // One check. Nothing happens while no probe is installed (the state stays
    // unknown), nor when an unforced check finds nothing new.
    void check(bool force = false);

signals:
    // After a check that changed the state or was forced. `auto_sync` is the
    // synchronisation setting as it was before the check; `changed_lan` the
    // new local address when the network changed under a connection.
    void checked(bool online, bool force, bool auto_sync, const QString& changed_lan);

private:
    QLabel* label_;
    QTimer* timer_ = nullptr;
    bool online_ = false;
    QString local_ip_;
    QString public_ip_;
};

}  // namespace cuivrane
