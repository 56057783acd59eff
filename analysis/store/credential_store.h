// Passwords of configured data sources, kept out of the model folders: in the per-user
// credentials file (settings_paths.h getCredentialsFilePath, mode 0600, saved atomically), one
// section per key. A family's data-source entry holds only the key (a GUID), so renaming or
// moving the family keeps its password.
//
// The password is stored as the hexadecimal text of its UTF-8 bytes, so every character
// (blanks, quotes, '=') reads back exactly.
//
// Failures: an unreadable or unsavable file throws std::runtime_error naming it. Calls are not
// serialised between processes (the last save wins). One thread at a time.
#pragma once

#include <string>

namespace orvane {

// A new key (a GUID without braces).
std::wstring newCredentialKey();
// True for a key newCredentialKey could have made (36 hexadecimal digits and hyphens); a key read
// from a document that is not of this form is ignored.
bool isCredentialKey(const std::wstring& key) noexcept;
// Stores password under key (an empty password removes the key's section).
void storePassword(const std::wstring& key, const std::wstring& password);
// The password of key; "" when the file or key is missing.
std::wstring loadPassword(const std::wstring& key);

}  // namespace orvane
