#pragma once
// The HACCP page's side of the idle sign-out: a session, its delay, and the
// sign-outs it receives; `fail` makes reading the delay throw.
#include "ui/page_services.h"

#include <QStringList>
#include <QWidget>
#include <stdexcept>

namespace cuivrane::test {

class FakeHaccpPage : public QWidget, public HaccpSessionPage {
    Q_OBJECT
    Q_INTERFACES(cuivrane::HaccpSessionPage)
public:
    bool logged_in = true;
    int delay = 300;  // seconds
    bool fail = false;
    QStringList logouts;
    bool haccp_is_logged_in() const override { return logged_in; }
    int haccp_auto_logout_seconds() const override {
        if (fail) throw std::runtime_error("settings unreadable");
        return delay;
    }
    void haccp_logout(const QString& reason, bool silent) override {
        logouts << QStringLiteral("%1|%2").arg(reason, silent ? "silent" : "loud");
        logged_in = false;
    }
};

}  // namespace cuivrane::test
