#pragma once
// Our optional libraries (the web engine's pages, the PDF library's work) are
// loaded when first needed: every library linked to the program is mapped
// and relocated at each start, needed or not.
#include <QString>

namespace cuivrane {

// Loads `file_name` from the folder of the library (or program) that holds
// `anchor`, or returns the handle of one already in the process. Throws
// std::runtime_error with the loader's reason.
void* load_library_beside(const void* anchor, const char* file_name);

// The address of `symbol` in `handle`; throws std::runtime_error when absent.
void* library_symbol(void* handle, const char* symbol);

}  // namespace cuivrane
