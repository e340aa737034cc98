#pragma once
// What a page offers the main window. A page offers a service by deriving
// from its interface and naming it in Q_INTERFACES; the window finds it with
// qobject_cast and skips a page that does not offer it.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>

class QThread;

namespace cuivrane {

class SyncWorker;

// A page whose texts are rebuilt after a change of language.
class TranslatablePage {
public:
    virtual ~TranslatablePage() = default;
    virtual void refresh_ui_texts() = 0;
};

// A page whose data are reloaded on request (the hidden suppliers page of the
// inventories, when the categories change).
class RefreshablePage {
public:
    virtual ~RefreshablePage() = default;
    virtual void refresh_data() = 0;
};

// The categories page: tells when a category was added, edited or deleted.
class CategoriesSource {
public:
    virtual ~CategoriesSource() = default;
    // Runs `on_update` in `context`'s thread at each categoriesUpdated.
    virtual QMetaObject::Connection connect_categories_updated(QObject* context, std::function<void()> on_update) = 0;
};

// The HACCP page's session, for the window's idle sign-out.
class HaccpSessionPage {
public:
    virtual ~HaccpSessionPage() = default;
    virtual bool haccp_is_logged_in() const = 0;
    // The idle delay before the sign-out; none when zero or less.
    virtual int haccp_auto_logout_seconds() const = 0;
    virtual void haccp_logout(const QString& reason, bool silent) = 0;
};

// The data-management page: owner of the synchronisation worker and its thread.
class SyncHost {
public:
    virtual ~SyncHost() = default;
    // Null when the page could not create it.
    virtual SyncWorker* sync_worker() const = 0;
    virtual QThread* sync_worker_thread() const = 0;
    virtual void ensure_sync_thread_started() = 0;
};

}  // namespace cuivrane

Q_DECLARE_INTERFACE(cuivrane::TranslatablePage, "cuivrane.TranslatablePage/1")
Q_DECLARE_INTERFACE(cuivrane::RefreshablePage, "cuivrane.RefreshablePage/1")
Q_DECLARE_INTERFACE(cuivrane::CategoriesSource, "cuivrane.CategoriesSource/1")
Q_DECLARE_INTERFACE(cuivrane::HaccpSessionPage, "cuivrane.HaccpSessionPage/1")
Q_DECLARE_INTERFACE(cuivrane::SyncHost, "cuivrane.SyncHost/1")
