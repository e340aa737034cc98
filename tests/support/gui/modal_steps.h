#pragma once
// A sequence of modal windows answered in order: each step acts on the next
// modal window to appear (the same dialog shown again counts as a new one).
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

namespace cuivrane::test {

using ModalStep = std::function<void(QWidget* modal)>;

// Arms the steps; returns at once. `done()` becomes true once every step ran.
class ModalSteps {
public:
    explicit ModalSteps(QList<ModalStep> steps, int timeout_ms = 20000);
    bool done() const { return *remaining_ == 0; }

private:
    std::shared_ptr<int> remaining_;
};

}  // namespace cuivrane::test
