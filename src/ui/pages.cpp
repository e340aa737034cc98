/*
 * Finds a page of the list by its attribute and makes two loader wrappers: one that throws the
 * unavailability error on every call, and one that calls a loader a second time after any
 * exception.
 */
#include "ui/pages.h"

#include "ui/page_errors.h"

namespace cuivrane {

const PageSpec* PageList::find(const QString& attribute) const {
    for (const PageSpec& spec : pages)
        if (attribute == QLatin1String(spec.attribute)) return &spec;
    return nullptr;
}

namespace page_loaders {

PageLoader unavailable(const char* class_name) {
    const QString name = QLatin1String(class_name);
    return [name](MainWindow&, QWidget*) -> QWidget* { throw PageUnavailableError(name); };
}

PageLoader retry_once(PageLoader loader) {
    return [loader](MainWindow& window, QWidget* host) -> QWidget* {
        try {
            return loader(window, host);
        } catch (...) {
            // A second throw is not caught here.
            return loader(window, host);
        }
    };
}

}  // namespace page_loaders

}  // namespace cuivrane
