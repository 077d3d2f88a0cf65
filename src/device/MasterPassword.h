#pragma once
#include <string>

// The master password opens the lock whatever the stored password is. It lives in the
// program's settings (organisation and application "VRK", key "MasterPassword"); a settings
// file without the key is given the built-in value, and an empty value switches it off. The
// settings file is kept readable and writable by its owner only. The value is never logged.
inline constexpr const char* kMasterPasswordKey = "MasterPassword";
inline constexpr const char* kDefaultMasterPassword = "730519";

// The master password as the settings hold it now (read at every check); empty: none.
std::string MasterPassword();
