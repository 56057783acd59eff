// Passwords of configured data sources, kept out of the model folders: in the per-user
// credentials file (settings_paths.h getCredentialsFilePath, mode 0600, saved atomically), one
// section per key. A family's data-source entry holds only the key (a GUID).
//
// Each entry is bound to the family that owns it (credentialOwner: the family folder's full
// path): a password is given only to the family it belongs to, so a family file that names
// another family's key reads no password. It is bound as well to the target it was entered for
// (a text the caller makes of server, driver, database and user): a family file edited to name
// another target reads no password, so the password is asked for again rather than sent there.
// An entry written before targets were bound has none and is given to no target. A family rename rebinds its entries; entries of a
// family that is gone, and entries no document of their family names, are removed by
// dropUnusedCredentials at the next start of the store.
//
// The password is stored as the hexadecimal text of its UTF-8 bytes, so every character
// (blanks, quotes, '=') reads back exactly.
//
// Processes share the file: a CredentialFile holds the file's lock (platform/win32/file_lock.h)
// while it lives, so a writer can change the file, save its family document and change the file
// again without another process in between. Failures: an unreadable or unsavable file throws
// std::runtime_error naming it. One thread at a time per object.
#pragma once

#include <string>
#include <vector>

#include "platform/profile/profile_document.h"
#include "platform/win32/file_lock.h"

namespace orvane {

// A new key (a GUID without braces).
std::wstring newCredentialKey();
// True for a key newCredentialKey could have made (36 hexadecimal digits and hyphens); a key read
// from a document that is not of this form is ignored.
bool isCredentialKey(const std::wstring& key) noexcept;
// The owner text of the family whose folder is familyFolder: its full path with the folders
// above it resolved (so two spellings of one models folder give one owner).
std::wstring credentialOwner(const std::wstring& familyFolder);
// The folder the owner texts of folder's families are in (parentFolder of their owners): how an
// entry is found to belong to a family of that folder.
std::wstring credentialOwnersFolder(const std::wstring& folder);

class CredentialFile {
 public:
  // Locks the file (exclusively when forWriting, creating the settings folder 0700) and reads it;
  // a missing file reads as empty. A writer also removes temporary files of saves a crash cut.
  explicit CredentialFile(bool forWriting);
  CredentialFile(const CredentialFile&) = delete;
  CredentialFile& operator=(const CredentialFile&) = delete;

  // The password of key when the entry is owned by owner and was stored for target; "" when the
  // key is missing or invalid, owned by another family (or by none), or stored for another
  // target (or for none).
  std::wstring password(const std::wstring& key, const std::wstring& owner, const std::wstring& target) const;
  // Stores the password under key for owner and target (an invalid key throws
  // std::invalid_argument).
  void store(const std::wstring& key, const std::wstring& owner, const std::wstring& target,
             const std::wstring& password);
  // Removes key when owner owns it; false when it did not (nothing changes then).
  bool remove(const std::wstring& key, const std::wstring& owner);
  // Every key owned by owner.
  std::vector<std::wstring> keysOf(const std::wstring& owner) const;
  // Every owner named in the file, each once.
  std::vector<std::wstring> owners() const;
  // Moves every entry of oldOwner to newOwner.
  void rebind(const std::wstring& oldOwner, const std::wstring& newOwner);
  // Saves the file atomically with mode 0600 when anything changed since it was read or saved.
  void save();

 private:
  FileLock lock_;
  ProfileDocument document_;
  bool changed_ = false;
};

}  // namespace orvane
