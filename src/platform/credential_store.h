#pragma once
// Secrets of the user (the SMTP password...) in the operating system's
// credential store: Secret Service on Linux, Credential Manager on Windows,
// Keychain on macOS. Where no store answers, a private file (mode 0600)
// under the per-user configuration folder takes their place; it lies outside
// the data folder, so the synchronisation never carries it.
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace cuivrane {

class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // nullopt when no entry exists. Throws CredentialStoreError when the
    // store cannot be asked.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& value) = 0;
    // Removing a missing entry is not an error.
    virtual void remove(const QString& key) = 0;
    virtual QString name() const = 0;
};

// The operating system's store (QtKeychain). Every request runs on one
// thread of its own, so it works from any thread; a request that does not
// finish within `timeout_ms` counts as a store that does not answer.
class SystemCredentialStore : public CredentialStore {
public:
    explicit SystemCredentialStore(const QString& service, int timeout_ms = 10000);
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QString name() const override { return QStringLiteral("system"); }

private:
    QString service_;
    int timeout_ms_;
};

// A JSON object of key -> value in a file readable by its owner only.
class FileCredentialStore : public CredentialStore {
public:
    explicit FileCredentialStore(const QString& path);
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QString name() const override { return QStringLiteral("file"); }
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The system store first; the file when the system store does not answer.
// A value written to the system store is removed from the file, so an old
// copy there never comes back.
class FallbackCredentialStore : public CredentialStore {
public:
    FallbackCredentialStore(std::unique_ptr<CredentialStore> primary, std::unique_ptr<CredentialStore> fallback);
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QString name() const override;

private:
    std::unique_ptr<CredentialStore> primary_;
    std::unique_ptr<CredentialStore> fallback_;
};

// $XDG_CONFIG_HOME/Cuivrane/credential_store.json (~/.config when unset).
QString credential_fallback_file_path();

// The store of the program. The installation setting `credential_store`
// chooses: "auto" (default: system store, else the private file), "system"
// (system store only) or "file" (private file only). Built anew on each call.
std::unique_ptr<CredentialStore> make_credential_store();

}  // namespace cuivrane
