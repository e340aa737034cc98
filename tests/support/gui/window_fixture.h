#pragma once
// One main window in a private home, with the screen size, the network state
// and the application quit chosen by the test, and the log captured. Its
// windows get the program's page list, where a test may replace loaders.
#include "base/settings_manager.h"
#include "support/temp_env.h"
#include "ui/main_window.h"
#include "ui/pages.h"

#include <QMutex>
#include <QSize>
#include <QStringList>
#include <memory>

namespace cuivrane::test {

class WindowFixture {
public:
    explicit WindowFixture(const QSize& screen = QSize(1920, 1040));
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    TempEnv env;
    // The pages of the windows made from now on: the program's own at first.
    PageList pages;

    // Replaces one loader of `pages`. `key` is a page attribute
    // ("commandes_tab"), "ReservationsTab/<label>", "InventairesTab/<label>"
    // or "InventairesTab/fournisseurs" (the hidden suppliers page); a key
    // naming no loader throws std::invalid_argument.
    void replace_loader(const QString& key, PageLoader loader);

    // Builds a window and lets its deferred start-up steps run.
    std::unique_ptr<MainWindow> make_window(bool settle = true);
    // Runs pending events and the zero-delay timers of the window and its menu.
    static void settle(int ms = 30);

    // The network as the window's probe will report it next.
    void set_network(bool online, const QString& local_ip = QStringLiteral("192.168.1.20"),
                     const QString& public_ip = QStringLiteral("203.0.113.7"));
    int network_checks() const { return network_checks_; }

    int quit_calls() const { return *quit_calls_; }

    QString settings_file() const;
    void write_settings(const QByteArray& json) const;
    Settings settings() const { return load_settings(); }

    QStringList log_lines() const;
    bool logged(const QString& needle) const;

private:
    struct Network {
        bool online = false;
        QString local_ip;
        QString public_ip;
        bool has_answered = false;
        bool last_online = false;
        QString last_local, last_public;
    };
    std::shared_ptr<Network> network_ = std::make_shared<Network>();
    std::shared_ptr<int> quit_calls_ = std::make_shared<int>(0);
    int network_checks_ = 0;
    QString old_cwd_;
    int sink_ = -1;
    std::shared_ptr<QStringList> log_;
    std::shared_ptr<QMutex> log_mutex_;
};

}  // namespace cuivrane::test
