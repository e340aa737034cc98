/*
 * Binds the libzip functions used by backups, synchronisation and update packages lazily in
 * libzip. There is one pointer per function, and each resolves its own symbol in the library named
 * by soname at its first call, throwing std::runtime_error there if the library or the symbol
 * cannot be found. Because each is a plain function pointer, zip_close or zip_source_free can be
 * passed where a deleter is expected.
 */
#pragma once
// The archive library (backups, synchronisation, update packages).
// Loaded at its first call (see utils/lazy_library.h): call `libzip::name(...)`.
#include "utils/lazy_library.h"

#include <zip.h>

namespace cuivrane::libzip {

// The library file name comes from the CUIVRANE_LIBZIP_SONAME macro.
inline constexpr char soname[] = CUIVRANE_LIBZIP_SONAME;

// Listed alphabetically. decltype(::name) needs each one declared at global scope by zip.h.
CUIVRANE_LAZY_FUNCTION(soname, zip_close)
CUIVRANE_LAZY_FUNCTION(soname, zip_discard)
CUIVRANE_LAZY_FUNCTION(soname, zip_error_fini)
CUIVRANE_LAZY_FUNCTION(soname, zip_error_init)
CUIVRANE_LAZY_FUNCTION(soname, zip_error_init_with_code)
CUIVRANE_LAZY_FUNCTION(soname, zip_error_set)
CUIVRANE_LAZY_FUNCTION(soname, zip_error_strerror)
CUIVRANE_LAZY_FUNCTION(soname, zip_error_to_data)
CUIVRANE_LAZY_FUNCTION(soname, zip_fclose)
CUIVRANE_LAZY_FUNCTION(soname, zip_file_add)
CUIVRANE_LAZY_FUNCTION(soname, zip_file_get_external_attributes)
CUIVRANE_LAZY_FUNCTION(soname, zip_file_strerror)
CUIVRANE_LAZY_FUNCTION(soname, zip_fopen)
CUIVRANE_LAZY_FUNCTION(soname, zip_fopen_index)
CUIVRANE_LAZY_FUNCTION(soname, zip_fread)
CUIVRANE_LAZY_FUNCTION(soname, zip_get_archive_comment)
CUIVRANE_LAZY_FUNCTION(soname, zip_get_name)
CUIVRANE_LAZY_FUNCTION(soname, zip_get_num_entries)
CUIVRANE_LAZY_FUNCTION(soname, zip_name_locate)
CUIVRANE_LAZY_FUNCTION(soname, zip_open)
CUIVRANE_LAZY_FUNCTION(soname, zip_open_from_source)
CUIVRANE_LAZY_FUNCTION(soname, zip_register_progress_callback_with_state)
CUIVRANE_LAZY_FUNCTION(soname, zip_set_archive_comment)
CUIVRANE_LAZY_FUNCTION(soname, zip_set_file_compression)
CUIVRANE_LAZY_FUNCTION(soname, zip_source_buffer)
CUIVRANE_LAZY_FUNCTION(soname, zip_source_free)
CUIVRANE_LAZY_FUNCTION(soname, zip_source_function)
CUIVRANE_LAZY_FUNCTION(soname, zip_source_function_create)
CUIVRANE_LAZY_FUNCTION(soname, zip_source_seek_compute_offset)
CUIVRANE_LAZY_FUNCTION(soname, zip_stat)
CUIVRANE_LAZY_FUNCTION(soname, zip_stat_index)
CUIVRANE_LAZY_FUNCTION(soname, zip_stat_init)
CUIVRANE_LAZY_FUNCTION(soname, zip_strerror)

}  // namespace cuivrane::libzip
