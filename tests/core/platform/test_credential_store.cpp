// The credential store: the private file, the fallback rules, and a real
// Secret Service (gnome-keyring on a private session bus).
#include "base/app_paths.h"
#include "platform/credential_store.h"
#include "support/process_util.h"
#include "support/secret_service.h"
#include "support/temp_env.h"
#include "tabs/settings/app_settings_store.h"

#include <QFileInfo>
#include <QThread>
#include <QtTest>

using namespace cuivrane;
using namespace cuivrane::test;

namespace {

// A system store that is away, or one that works (in memory).
class FakeStore : public CredentialStore {
public:
    // Built with away set, every call throws CredentialStoreError, standing in for a missing
    // system store; otherwise values are kept in memory.
    explicit FakeStore(bool away) : away_(away) {}
    std::optional<QString> read(const QString& key) override {
        if (away_) throw CredentialStoreError("no store");
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    void write(const QString& key, const QString& value) override {
        if (away_) throw CredentialStoreError("no store");
        values.insert(key, value);
    }
    void remove(const QString& key) override {
        if (away_) throw CredentialStoreError("no store");
        values.remove(key);
    }
    QString name() const override { return QStringLiteral("fake"); }
    // Public so the test can see what the fallback wrote to the system side.
    QHash<QString, QString> values;

private:
    bool away_;
};

}  // namespace

class CredentialStoreTest : public QObject {
    Q_OBJECT
private slots:
    // The fallback file must be readable and writable only by its owner, sit in a folder closed to
    // group and others, and live under ~/.config rather than the data folder.
    void private_file_is_owner_only_and_outside_the_data_folder() {
        TempEnv env;
        FileCredentialStore store(credential_fallback_file_path());
        // A file not yet written reads as empty.
        QVERIFY(!store.read("k").has_value());
        // Spaces, an accent and a percent sign must come back unchanged.
        store.write("k", QStringLiteral(" pâte % secret "));
        store.write("other", QStringLiteral("x"));
        QCOMPARE(*store.read("k"), QStringLiteral(" pâte % secret "));
        const QFileInfo file(store.path());
        QCOMPARE(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                  | QFileDevice::WriteUser);
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(!store.path().startsWith(get_data_dir()));
        QVERIFY(store.path().startsWith(env.home() + "/.config/"));
        store.remove("k");
        // Removing a key that was never stored must not throw.
        store.remove("never-there");
        QVERIFY(!store.read("k").has_value());
        // Removing one key leaves the others in place.
        QCOMPARE(*store.read("other"), QStringLiteral("x"));
    }

    // A file that is not JSON makes read throw, but the next write starts afresh and keeps the old
    // bytes beside it under .damaged.
    void damaged_file_is_set_aside_not_lost() {
        TempEnv env;
        const QString path = credential_fallback_file_path();
        write_file(path, "{not json");
        FileCredentialStore store(path);
        QVERIFY_EXCEPTION_THROWN(store.read("k"), CredentialStoreError);
        store.write("k", "v");
        QCOMPARE(*store.read("k"), QStringLiteral("v"));
        QCOMPARE(read_file(path + ".damaged"), QByteArray("{not json"));
    }

    // The fallback store writes to the file while the system store is away, reads the file when
    // the system store has no value, and drops the file copy once a write reaches the system
    // store.
    void fallback_rules() {
        TempEnv env;
        const QString path = credential_fallback_file_path();
        {
            // System store away: the file takes the value and gives it back.
            FallbackCredentialStore store(std::make_unique<FakeStore>(true), std::make_unique<FileCredentialStore>(path));
            store.write("pw", "from-file");
            QCOMPARE(*store.read("pw"), QStringLiteral("from-file"));
        }
        auto system = std::make_unique<FakeStore>(false);
        FakeStore* system_view = system.get();
        // Same file path as the block above, so the file still holds from-file here.
        FallbackCredentialStore store(std::move(system), std::make_unique<FileCredentialStore>(path));
        // The system store answers "none": the copy kept in the file still counts.
        QCOMPARE(*store.read("pw"), QStringLiteral("from-file"));
        // Once the system store holds it, the file copy is gone for good.
        store.write("pw", "in-system");
        QCOMPARE(system_view->values.value("pw"), QStringLiteral("in-system"));
        // A fresh store on the same path shows the copy was deleted from disk, not only hidden.
        QVERIFY(!FileCredentialStore(path).read("pw").has_value());
        store.remove("pw");
        QVERIFY(!store.read("pw").has_value());
    }

    // Runs against a real keyring and is skipped when none can be started.
    void real_secret_service() {
        TempEnv env;
        SecretService service(env);
        QString why;
        if (!service.start(&why)) QSKIP(qPrintable("no Secret Service here: " + why));
        // Forces the system store so a failure cannot quietly fall back to the file.
        env.set_env("CUIVRANE_CREDENTIAL_STORE", "system");

        SystemCredentialStore store(QStringLiteral("Cuivrane"));
        QVERIFY(!store.read("smtp_password").has_value());
        store.write("smtp_password", QStringLiteral("pâte %s secret "));
        QCOMPARE(*store.read("smtp_password"), QStringLiteral("pâte %s secret "));

        // From a worker thread while this thread waits (the sending worker's case).
        QString from_worker;
        // A second store opened on another thread must read the value the first one wrote.
        QThread* worker = QThread::create([&] {
            SystemCredentialStore other(QStringLiteral("Cuivrane"));
            from_worker = other.read("smtp_password").value_or(QStringLiteral("<none>"));
        });
        worker->start();
        // Waits at most 20 seconds so a stuck keyring call fails the test instead of hanging it.
        QVERIFY(worker->wait(20000));
        delete worker;
        QCOMPARE(from_worker, QStringLiteral("pâte %s secret "));

        // The whole road: the account's password lands in the keyring, not in any file.
        save_smtp_settings({{"host", "mail.test"}, {"from_email", "a@b.test"}, {"password", "clé-SMTP"}});
        QCOMPARE(load_smtp_settings().value("password"), QStringLiteral("clé-SMTP"));
        // The password must be absent from the settings file, and no fallback file may be created.
        QVERIFY(!read_file(get_app_settings_path()).contains("clé-SMTP"));
        QVERIFY(!QFileInfo::exists(credential_fallback_file_path()));
        // The secret is looked up in the service directly by its server and user attributes, apart
        // from the store.
        QCOMPARE(service.lookup({"server", "Cuivrane", "user", "smtp_password"}), QStringLiteral("clé-SMTP"));

        store.remove("smtp_password");
        QVERIFY(!store.read("smtp_password").has_value());
    }
};

QTEST_GUILESS_MAIN(CredentialStoreTest)
#include "test_credential_store.moc"
