// The operating system's credential store through QtKeychain (see keychain_module.h).
#include "platform/keychain/keychain_module.h"
#include "utils/module_loader.h"

#include <QObject>
#include <qt5keychain/keychain.h>

namespace {

using cuivrane::KeychainModule;

// Builds one QtKeychain job for the service and key; `value` is used only for a write. The result
// reaches the caller only through `done`, when the job's finished signal is delivered on the event
// loop of the thread that called start.
void start(KeychainModule::Kind kind, const QString& service, const QString& key, const QString& value,
           KeychainModule::Done done, void* context) {
    QKeychain::Job* job = nullptr;
    if (kind == KeychainModule::Read) {
        job = new QKeychain::ReadPasswordJob(service);
    } else if (kind == KeychainModule::Write) {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(value);
        job = write;
    } else {
        job = new QKeychain::DeletePasswordJob(service);
    }
    // The job deletes itself after it finishes, so nothing else holds or frees the pointer.
    job->setAutoDelete(true);
    // With the insecure fallback off, a store that fails reports Failed.
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done, context](QKeychain::Job* finished) {
        // EntryNotFound maps to NotFound; every other error maps to Failed.
        const int outcome = finished->error() == QKeychain::NoError         ? KeychainModule::Ok
                            : finished->error() == QKeychain::EntryNotFound ? KeychainModule::NotFound
                                                                            : KeychainModule::Failed;
        QString read_value;
        // Only a read job carries a value; for a write or a removal `read_value` stays empty.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) read_value = read->textData();
        done(context, outcome, finished->errorString(), read_value);
    });
    job->start();
}

const KeychainModule kModule{&start};

}  // namespace

CUIVRANE_MODULE_ENTRY(cuivrane_keychain_module, kModule)
