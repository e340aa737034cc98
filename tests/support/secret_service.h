#pragma once
// A private D-Bus session bus with gnome-keyring's Secret Service on it, for
// tests of the system credential store. Both daemons are children of the
// test and end with the object. Sets DBUS_SESSION_BUS_ADDRESS for the process:
// start it before anything in the process talks to a session bus.
#include <QProcess>
#include <QString>
#include <memory>

namespace cuivrane::test {

class TempEnv;

class SecretService {
public:
    explicit SecretService(TempEnv& env);
    ~SecretService();
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    // False (with the reason) when a daemon is missing or did not come up.
    bool start(QString* error = nullptr);
    void stop();
    QString bus_address() const { return address_; }
    // secret-tool lookup with these attributes ("" when nothing is found).
    QString lookup(const QStringList& attributes) const;

private:
    TempEnv& env_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> keyring_;
    QString address_;
};

}  // namespace cuivrane::test
