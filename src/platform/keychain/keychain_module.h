#pragma once
// Entry points of the credential store module (libcuivrane_keychain.so):
// QtKeychain brings D-Bus and its libraries, loaded at the first secret read
// or written instead of at every start (platform/credential_store.cpp).
#include <QString>

namespace cuivrane {

struct KeychainModule {
    enum Kind { Read = 0, Write = 1, Remove = 2 };
    enum Outcome { Ok = 0, NotFound = 1, Failed = 2 };
    // Called once on the job's thread with the outcome, the store's message
    // and (for a read) the value.
    using Done = void (*)(void* context, int outcome, const QString& error_text, const QString& read_value);
    // Starts the job on the calling thread, whose event loop must run.
    void (*start)(Kind kind, const QString& service, const QString& key, const QString& value, Done done,
                  void* context);
};

inline constexpr char kKeychainModuleFile[] = "libcuivrane_keychain.so";
inline constexpr char kKeychainModuleEntry[] = "cuivrane_keychain_module";

}  // namespace cuivrane
