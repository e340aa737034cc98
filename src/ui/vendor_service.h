#pragma once
// What the window takes from the vendor's service: the version label with the
// update offer (a click downloads it), the bell's update notice, the
// notifications poll every 30 seconds, and the update itself with its
// progress and outcome messages.
#include <QObject>
#include <QString>
#include <functional>

#include "base/vendor_api.h"

class QLabel;
class QProgressDialog;
class QTimer;
class QWidget;

namespace cuivrane {

namespace update {
struct InstallResult;
}

class NotificationsToolButton;

class VendorService : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialogs, `bar` the version label; `bell` gives the
    // toolbar's bell when there is one.
    VendorService(const QString& local_version, std::function<NotificationsToolButton*()> bell, QWidget* window,
                  QWidget* bar);

    QLabel* version_label() const { return version_label_; }
    bool update_offered() const { return update_available_; }
    QString remote_version() const { return remote_version_; }

    // Asks the remote version; the label, and the bell once, show the offer.
    void apply_update_offer();
    // One poll now, then every 30 seconds.
    void start_notifications_poll();

public slots:
    // Fetches the vendor's notices; only new ones reach the bell.
    void poll_notifications();
    // Downloads, verifies and installs the offered package; one at a time.
    void download_and_update();

signals:
    // The update is installed: the program starts again.
    void restart_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void after_update(QProgressDialog* dialog, const update::InstallResult& result);
    void finish_update(QProgressDialog* dialog);
    // The program folder cannot be switched over: the user is told plainly.
    void tell_manual_update(const QString& why);

    QString local_version_;
    std::function<NotificationsToolButton*()> bell_;
    QWidget* window_;
    QLabel* version_label_;
    QTimer* poll_timer_ = nullptr;
    bool update_notice_posted_ = false;
    bool update_available_ = false;
    QString remote_version_;
    vendor_api::NoticeTracker notice_tracker_;
    bool poll_running_ = false;
    bool update_running_ = false;
};

}  // namespace cuivrane
