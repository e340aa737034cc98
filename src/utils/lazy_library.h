#pragma once
// System libraries that only some features need (archives, SFTP, spreadsheets,
// cryptography, e-mail) are opened at their first call rather than with the
// program: every library linked to it is mapped and relocated at each start,
// used or not.
//
// CUIVRANE_LAZY_FUNCTION(soname, name), in a namespace of its own, declares
// `name` there: a constant pointer to a function with the library function's
// own signature, which finds the library and its `::name` at the first call.
// Call it qualified (`libzip::zip_open(...)`); it also serves where a function
// pointer is expected (a unique_ptr's deleter). A library or function that
// cannot be found throws std::runtime_error.
#include <utility>

namespace cuivrane {

// The address of `symbol` in the system library `soname`, loaded at the first
// such call and never unloaded; throws std::runtime_error with the reason.
void* system_library_symbol(const char* soname, const char* symbol);

namespace lazy_library {

template <class Function, const char* Soname, const char* Name>
struct Forwarder;

template <class Result, class... Args, const char* Soname, const char* Name>
struct Forwarder<Result(Args...), Soname, Name> {
    static Result call(Args... args) {
        using Pointer = Result (*)(Args...);
        static const Pointer target = reinterpret_cast<Pointer>(system_library_symbol(Soname, Name));
        return target(std::forward<Args>(args)...);
    }
};

}  // namespace lazy_library
}  // namespace cuivrane

#define CUIVRANE_LAZY_FUNCTION(soname, name)                  \
    inline constexpr char name##_symbol_name[] = #name;       \
    inline constexpr auto name =                              \
        &::cuivrane::lazy_library::Forwarder<decltype(::name), soname, name##_symbol_name>::call;
