#pragma once
// Libraries that only some actions need (the web engine's pages, PDF
// rotation, e-mail with its transport, the system credential store) live in
// modules beside the program, loaded at their first use: every library linked
// to the program is mapped and relocated at each start, needed or not.
//
// Every module exposes its functions the same way: one exported C function,
// declared with CUIVRANE_MODULE_ENTRY, returns a table of function pointers
// whose struct both sides include. Callers reach it through load_module().

namespace cuivrane {

// The table returned by `entry` of the module `file_name`: taken from the
// running program when it was linked with the module (tests), else from the
// module beside this library, loaded once. Throws std::runtime_error naming
// the file and the loader's reason; a failed load is tried again next time.
const void* module_table(const char* file_name, const char* entry);

template <class Table>
const Table& load_module(const char* file_name, const char* entry) {
    return *static_cast<const Table*>(module_table(file_name, entry));
}

}  // namespace cuivrane

// The module's single export, returning its table.
#define CUIVRANE_MODULE_ENTRY(entry, table) \
    extern "C" __attribute__((visibility("default"))) const void* entry() { return &(table); }
