/*
 * Defines the error for a page missing from this build, and picks how much detail to show for a
 * page failure.
 */
#include "ui/page_errors.h"

#include "utils/exception_report.h"

namespace cuivrane {

PageUnavailableError::PageUnavailableError(const QString& class_name)
    : PageLoadError((QStringLiteral("La page ") + class_name +
                     QStringLiteral(" n’est pas disponible dans cette version du programme."))
                        .toStdString()) {}

QString page_error_details(std::exception_ptr error) {
    try {
        // Rethrowing is how the type behind an exception_ptr is tested.
        std::rethrow_exception(error);
    } catch (const PageUnavailableError&) {
        return exception_summary(error);
    } catch (...) {
        return exception_report(error);
    }
}

}  // namespace cuivrane
