// The operating system's credential store through QtKeychain, in a module of
// its own: QtKeychain brings D-Bus and its libraries, loaded at the first
// secret read or written instead of at every start (platform/credential_store.cpp).
#include <QObject>
#include <QString>
#include <qt5keychain/keychain.h>

namespace {

// Outcome codes shared with platform/credential_store.cpp.
constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kFailed = 2;

}  // namespace

// kind: 0 read, 1 write, 2 remove. Starts the job on the calling thread, whose
// event loop must run; `done` is called there once, with the outcome, the
// store's message and (for a read) the value.
extern "C" __attribute__((visibility("default"))) void cuivrane_keychain_start(
    int kind, const QString* service, const QString* key, const QString* value,
    void (*done)(void* context, int outcome, const QString* error_text, const QString* read_value), void* context) {
    QKeychain::Job* job = nullptr;
    if (kind == 0) {
        job = new QKeychain::ReadPasswordJob(*service);
    } else if (kind == 1) {
        auto* write = new QKeychain::WritePasswordJob(*service);
        write->setTextData(*value);
        job = write;
    } else {
        job = new QKeychain::DeletePasswordJob(*service);
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(*key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done, context](QKeychain::Job* finished) {
        const int outcome = finished->error() == QKeychain::NoError         ? kOk
                            : finished->error() == QKeychain::EntryNotFound ? kNotFound
                                                                            : kFailed;
        const QString error_text = finished->errorString();
        QString read_value;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) read_value = read->textData();
        done(context, outcome, &error_text, &read_value);
    });
    job->start();
}
