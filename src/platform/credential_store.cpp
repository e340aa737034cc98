/*
 * Stores secrets by key: in the system credential store, reached through a keychain module loaded
 * at run time; in a private JSON file under the XDG config folder; or in both through
 * FallbackCredentialStore. Each system request is posted as a job to one dedicated thread, and the
 * caller blocks on the semaphore in JobOutcome until job_done fills it or the time-out expires.
 * The file store rewrites the whole JSON object on every change. make_credential_store picks the
 * combination from the credential_store installation setting.
 */
#include "platform/credential_store.h"

#include "utils/atomic_file.h"
#include "base/install_config.h"
#include "platform/keychain/keychain_module.h"
#include "utils/module_loader.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <memory>

namespace cuivrane {
namespace {

// QtKeychain's jobs finish through callbacks of the store's client library,
// delivered on the event loop of the thread that first used it. One thread
// of our own runs every job, so callers on any thread (the window's, a
// sending worker's) get an answer while the window's loop may be busy.
class KeychainThread {
public:
    // The thread is created lazily under a mutex, and only once an application object exists,
    // since its shutdown is registered as a post routine of that object.
    static QThread* get() {
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        if (!QCoreApplication::instance()) return nullptr;
        if (!thread_) {
            thread_ = new QThread;
            thread_->setObjectName(QStringLiteral("credential-store"));
            thread_->start();
            qAddPostRoutine(&KeychainThread::stop);
        }
        return thread_;
    }

private:
    // Waits up to 3 s for the loop to end. The pointer is cleared either way, so a later get
    // starts a fresh thread.
    static void stop() {
        if (!thread_) return;
        thread_->quit();
        if (thread_->wait(3000)) delete thread_;  // a thread that hangs is left, never destroyed running
        thread_ = nullptr;
    }
    static inline QThread* thread_ = nullptr;
};

using JobKind = KeychainModule::Kind;
constexpr int kOk = KeychainModule::Ok;
constexpr int kNotFound = KeychainModule::NotFound;

// Shared between the waiting caller and the callback. If the caller gives up on time-out, the
// callback still writes into a live object through its own reference.
struct JobOutcome {
    QSemaphore done;
    int error = kOk;
    QString error_text;
    QString value;
};

// The module is loaded at the first request of this run.
const KeychainModule& keychain_module() {
    try {
        // If loading throws, the static counts as not initialised, so the next call tries again.
        static const KeychainModule& module = load_module<KeychainModule>(kKeychainModuleFile, kKeychainModuleEntry);
        return module;
    } catch (const std::exception& e) {
        throw CredentialStoreError(std::string("system credential store unavailable: ") + e.what());
    }
}

// Called on the store's thread when a job ends; `context` holds a reference
// to the outcome, released here.
void job_done(void* context, int error, const QString& error_text, const QString& value) {
    // context is the heap shared_ptr made in run_job. Deleting it drops the callback's reference,
    // which is the last one if the caller already timed out.
    auto* held = static_cast<std::shared_ptr<JobOutcome>*>(context);
    (*held)->error = error;
    (*held)->error_text = error_text;
    (*held)->value = value;
    (*held)->done.release();
    delete held;
}

// The context object is moved to the store's thread so that the queued lambda, and therefore
// start, runs there. tryAcquire then bounds the caller's wait to timeout_ms.
std::shared_ptr<JobOutcome> run_job(JobKind kind, const QString& service, const QString& key, const QString& value,
                                    int timeout_ms) {
    QThread* thread = KeychainThread::get();
    if (!thread) throw CredentialStoreError("no application object: the system credential store cannot be reached");
    const auto start = keychain_module().start;
    auto outcome = std::make_shared<JobOutcome>();
    QObject* context = new QObject;
    context->moveToThread(thread);
    const bool posted = QMetaObject::invokeMethod(
        context,
        [=] {
            start(kind, service, key, value, &job_done, new std::shared_ptr<JobOutcome>(outcome));
            context->deleteLater();
        },
        Qt::QueuedConnection);
    if (!posted) throw CredentialStoreError("the credential store thread does not run");
    if (!outcome->done.tryAcquire(1, timeout_ms))
        throw CredentialStoreError("the system credential store did not answer in time");
    return outcome;
}

// Reads and writes treat NotFound as a failure; removal passes false, since removing an absent key
// is fine.
void check(const JobOutcome& outcome, bool not_found_is_error) {
    if (outcome.error == kOk) return;
    if (outcome.error == kNotFound && !not_found_is_error) return;
    throw CredentialStoreError(outcome.error_text.isEmpty() ? std::string("credential store error")
                                                            : outcome.error_text.toStdString());
}

// A relative XDG_CONFIG_HOME is ignored, and HOME is tried before QDir::homePath.
QString config_home() {
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    return home + QStringLiteral("/.config");
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

}  // namespace

// ---- system store ----

SystemCredentialStore::SystemCredentialStore(const QString& service, int timeout_ms)
    : service_(service), timeout_ms_(timeout_ms) {}

// NotFound is tested before check, so an absent key gives nullopt, not an exception.
std::optional<QString> SystemCredentialStore::read(const QString& key) {
    auto outcome = run_job(JobKind::Read, service_, key, QString(), timeout_ms_);
    if (outcome->error == kNotFound) return std::nullopt;
    check(*outcome, true);
    return outcome->value;
}

void SystemCredentialStore::write(const QString& key, const QString& value) {
    check(*run_job(JobKind::Write, service_, key, value, timeout_ms_), true);
}

void SystemCredentialStore::remove(const QString& key) {
    check(*run_job(JobKind::Remove, service_, key, QString(), timeout_ms_), false);
}

// ---- private file ----

FileCredentialStore::FileCredentialStore(const QString& path) : path_(path) {}

namespace {

// A missing file reads as an empty object. A file that cannot be opened or parsed, or that does
// not hold an object, throws.
QJsonObject read_object(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly))
        throw CredentialStoreError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw CredentialStoreError("unreadable credential file " + path.toStdString());
    return doc.object();
}

// The folder is limited to its owner, and the file is written owner-only and set so again after
// the write.
void write_object(const QString& path, const QJsonObject& object) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw CredentialStoreError("cannot create " + folder.toStdString());
    QFile::setPermissions(folder, kOwnerFolder);
    try {
        // Private before the first byte of a secret goes in.
        write_file_atomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), kOwnerOnly);
    } catch (const AtomicWriteError& e) {
        throw CredentialStoreError("cannot write " + path.toStdString() + ": " + e.what());
    }
    QFile::setPermissions(path, kOwnerOnly);
}

}  // namespace

std::optional<QString> FileCredentialStore::read(const QString& key) {
    const QJsonObject object = read_object(path_);
    const auto it = object.constFind(key);
    if (it == object.constEnd() || !it->isString()) return std::nullopt;
    return it->toString();
}

// Rewrites the whole object. A damaged file is renamed to .damaged, replacing any earlier copy,
// and the write starts from an empty object, so the file then holds only this key.
void FileCredentialStore::write(const QString& key, const QString& value) {
    QJsonObject object;
    try {
        object = read_object(path_);
    } catch (const CredentialStoreError&) {
        // Keep the damaged file aside rather than lose what it may still hold.
        const QString aside = path_ + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::rename(path_, aside);
        log::warning(QStringLiteral("[Credentials] unreadable file set aside: ") + aside);
    }
    object.insert(key, value);
    write_object(path_, object);
}

// A missing file or key returns without writing; a damaged file throws from read_object.
void FileCredentialStore::remove(const QString& key) {
    if (!QFileInfo::exists(path_)) return;
    QJsonObject object = read_object(path_);
    if (!object.contains(key)) return;
    object.remove(key);
    write_object(path_, object);
}

// ---- system store with the file behind it ----

FallbackCredentialStore::FallbackCredentialStore(std::unique_ptr<CredentialStore> primary,
                                                 std::unique_ptr<CredentialStore> fallback)
    : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

QString FallbackCredentialStore::name() const { return primary_->name() + QLatin1Char('+') + fallback_->name(); }

std::optional<QString> FallbackCredentialStore::read(const QString& key) {
    try {
        if (auto value = primary_->read(key)) return value;
    } catch (const CredentialStoreError& e) {
        log::warning(QStringLiteral("[Credentials] system store unavailable (read), private file used: ")
                     + QString::fromStdString(e.what()));
    }
    // Also reached when the system store answers "none": a value kept in the
    // file while the system store was away still counts.
    return fallback_->read(key);
}

// After a successful system write, the file copy is removed so that read cannot fall back to a
// stale value; a failed removal is only logged. When the system write fails, the value goes to the
// file instead.
void FallbackCredentialStore::write(const QString& key, const QString& value) {
    try {
        primary_->write(key, value);
    } catch (const CredentialStoreError& e) {
        log::warning(QStringLiteral("[Credentials] system store unavailable (write), private file used: ")
                     + QString::fromStdString(e.what()));
        fallback_->write(key, value);
        return;
    }
    try {
        fallback_->remove(key);
    } catch (const CredentialStoreError& e) {
        log::warning(QStringLiteral("[Credentials] old copy not removed from the private file: ")
                     + QString::fromStdString(e.what()));
    }
}

// System errors are logged and ignored, but file errors propagate to the caller.
void FallbackCredentialStore::remove(const QString& key) {
    try {
        primary_->remove(key);
    } catch (const CredentialStoreError& e) {
        log::warning(QStringLiteral("[Credentials] system store unavailable (remove): ") + QString::fromStdString(e.what()));
    }
    fallback_->remove(key);
}

QString credential_fallback_file_path() {
    return config_home() + QStringLiteral("/Cuivrane/credential_store.json");
}

// The setting is trimmed and lower-cased. "file" or "system" gives a single store; any other
// value, auto included, gives the system store with the file behind it.
std::unique_ptr<CredentialStore> make_credential_store() {
    const QString service = QStringLiteral("Cuivrane");
    const QString choice = install_setting(QStringLiteral("credential_store"), QStringLiteral("auto")).trimmed().toLower();
    if (choice == QLatin1String("file")) return std::make_unique<FileCredentialStore>(credential_fallback_file_path());
    if (choice == QLatin1String("system")) return std::make_unique<SystemCredentialStore>(service);
    return std::make_unique<FallbackCredentialStore>(std::make_unique<SystemCredentialStore>(service),
                                                     std::make_unique<FileCredentialStore>(credential_fallback_file_path()));
}

}  // namespace cuivrane
