#include "support/gui/modal_steps.h"

#include "support/gui/modal_answer.h"

namespace cuivrane::test {

namespace {
void arm(std::shared_ptr<QList<ModalStep>> steps, std::shared_ptr<int> remaining, int timeout_ms) {
    if (steps->isEmpty()) return;
    on_next_modal(
        [steps, remaining, timeout_ms](QWidget* modal) {
            const ModalStep step = steps->takeFirst();
            --*remaining;
            // Armed before acting: the act may close this window and open the next one.
            arm(steps, remaining, timeout_ms);
            step(modal);
        },
        timeout_ms);
}
}  // namespace

ModalSteps::ModalSteps(QList<ModalStep> steps, int timeout_ms)
    : remaining_(std::make_shared<int>(steps.size())) {
    arm(std::make_shared<QList<ModalStep>>(std::move(steps)), remaining_, timeout_ms);
}

}  // namespace cuivrane::test
