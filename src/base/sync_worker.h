#pragma once
// What the main window asks of the synchronisation worker, and what it hears
// from it. The worker lives in a thread of its own: its slots are called
// queued, and its signals reach receivers of the window's thread queued.
// Declared here, below the window and the pages, so the window's services
// drive it without knowing the data page, whose worker implements it.
#include <QObject>

namespace cuivrane {

class SyncWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changeDetected();
    void syncStarted();
    void syncFinished();
    void initialSyncFinished();
    // The final synchronisation asked by request_sync_on_exit is over.
    void readyToExit();
    void syncProgress(int percent);

public slots:
    virtual void start_watching() = 0;
    virtual void stop_watching() = 0;
    virtual void initial_download_all() = 0;
    virtual void request_sync_on_exit() = 0;
};

}  // namespace cuivrane
