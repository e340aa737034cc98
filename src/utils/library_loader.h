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

// A function of one of our modules, which sit beside this library:
// `static const auto f = module_function<F>("libcuivrane_x.so", "name");`
// loads it at the first call (a failed load is tried again at the next).
// Throws std::runtime_error with the loader's reason.
void* module_symbol(const char* file_name, const char* symbol);
template <class Function>
Function module_function(const char* file_name, const char* symbol) {
    return reinterpret_cast<Function>(module_symbol(file_name, symbol));
}

}  // namespace cuivrane
