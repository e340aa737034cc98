/*
 * Binds the libssh functions used for SFTP backups lazily in libssh. Each pointer below opens the
 * library named by soname and looks up its own symbol at its first call, keeping the signature
 * libssh.h declares.
 */
#pragma once
// The SSH library (remote backups over SFTP).
// Loaded at its first call (see utils/lazy_library.h): call `libssh::name(...)`.
#include "utils/lazy_library.h"

#include <libssh/libssh.h>

namespace cuivrane::libssh {

// Comes from the CUIVRANE_LIBSSH_SONAME macro, which must be defined for this header to compile.
inline constexpr char soname[] = CUIVRANE_LIBSSH_SONAME;

// Each line also defines a name_symbol_name array in this namespace, so a function can be listed
// only once.
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_free)
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_is_eof)
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_new)
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_open_session)
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_read)
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_request_subsystem)
CUIVRANE_LAZY_FUNCTION(soname, ssh_channel_write)
CUIVRANE_LAZY_FUNCTION(soname, ssh_clean_pubkey_hash)
CUIVRANE_LAZY_FUNCTION(soname, ssh_connect)
CUIVRANE_LAZY_FUNCTION(soname, ssh_disconnect)
CUIVRANE_LAZY_FUNCTION(soname, ssh_free)
CUIVRANE_LAZY_FUNCTION(soname, ssh_get_error)
CUIVRANE_LAZY_FUNCTION(soname, ssh_get_fingerprint_hash)
CUIVRANE_LAZY_FUNCTION(soname, ssh_get_publickey_hash)
CUIVRANE_LAZY_FUNCTION(soname, ssh_get_server_publickey)
CUIVRANE_LAZY_FUNCTION(soname, ssh_key_free)
CUIVRANE_LAZY_FUNCTION(soname, ssh_key_type)
CUIVRANE_LAZY_FUNCTION(soname, ssh_key_type_to_char)
CUIVRANE_LAZY_FUNCTION(soname, ssh_new)
CUIVRANE_LAZY_FUNCTION(soname, ssh_options_set)
CUIVRANE_LAZY_FUNCTION(soname, ssh_session_is_known_server)
CUIVRANE_LAZY_FUNCTION(soname, ssh_string_free_char)
CUIVRANE_LAZY_FUNCTION(soname, ssh_userauth_password)

}  // namespace cuivrane::libssh
