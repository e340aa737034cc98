#pragma once
// Failures to build a page, and the details shown in the page's place.
#include <QString>
#include <exception>
#include <stdexcept>

namespace cuivrane {

// A page could not be built (its loader answered nothing, or failed).
class PageLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A page that this build of the program does not contain yet.
class PageUnavailableError : public PageLoadError {
public:
    explicit PageUnavailableError(const QString& class_name);
};

// The text shown to copy: the whole exception report, or only the message
// for a page that is simply not part of this build (its call chain says nothing).
QString page_error_details(std::exception_ptr error);

}  // namespace cuivrane
