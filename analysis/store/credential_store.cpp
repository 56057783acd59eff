#include "analysis/store/credential_store.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "analysis/base/guid_string.h"
#include "analysis/store/settings_paths.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

constexpr unsigned kCredentialsMode = 0600;
constexpr wchar_t kPasswordKey[] = L"password";
constexpr wchar_t kOwnerKey[] = L"owner";
constexpr wchar_t kTargetKey[] = L"target";

std::wstring toHex(const std::string& bytes) {
  static const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring text;
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::string fromHex(const std::wstring& text) {
  auto nibble = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) throw std::runtime_error("The credentials file holds a damaged password");
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0) throw std::runtime_error("The credentials file holds a damaged password");
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The file's path, after making its folder for a writer (before the lock would make it with
// the umask's mode).
std::wstring credentialsFile(bool forWriting) {
  if (forWriting) createSettingsFolder();
  return getCredentialsFilePath();
}

}  // namespace

std::wstring newCredentialKey() { return createGuidString(kGuidWithoutBraces); }

bool isCredentialKey(const std::wstring& key) noexcept { return isGuidString(key); }

std::wstring credentialOwner(const std::wstring& familyFolder) {
  const std::wstring parent = parentFolder(familyFolder);
  std::unique_ptr<char, decltype(&::free)> resolved(
      ::realpath(toUtf8(parent.empty() ? L"." : parent).c_str(), nullptr), &::free);
  return resolved ? joinPath(fromUtf8(resolved.get()), fileName(familyFolder)) : familyFolder;
}

std::wstring credentialOwnersFolder(const std::wstring& folder) {
  // The owner of any family name there: the folders above the family are resolved as for a real one.
  return parentFolder(credentialOwner(concatPath(folder, L"-")));
}

CredentialFile::CredentialFile(bool forWriting)
    : lock_(credentialsFile(forWriting), forWriting, "the credentials file"),
      document_(ProfileDocument::load(getCredentialsFilePath())) {
  // Every save of the file holds the lock this writer holds now, so a temporary file of a save
  // is one a crash cut: it holds passwords and nothing will ever rename it.
  if (forWriting) removeCutSaves(getCredentialsFilePath());
}

std::wstring CredentialFile::password(const std::wstring& key, const std::wstring& owner,
                                     const std::wstring& target) const {
  if (!isCredentialKey(key) || document_.find(key, kOwnerKey) != owner) return {};
  // The target is kept as hexadecimal text too, so that any server or user name compares exactly.
  if (document_.find(key, kTargetKey) != toHex(toUtf8(target))) return {};
  const auto value = document_.find(key, kPasswordKey);
  return value ? fromUtf8(fromHex(*value)) : std::wstring();
}

void CredentialFile::store(const std::wstring& key, const std::wstring& owner, const std::wstring& target,
                           const std::wstring& password) {
  if (!isCredentialKey(key)) throw std::invalid_argument("Not a credentials key");
  document_.setString(key, kOwnerKey, owner);
  document_.setString(key, kTargetKey, toHex(toUtf8(target)));
  document_.setString(key, kPasswordKey, toHex(toUtf8(password)));
  changed_ = true;
}

bool CredentialFile::remove(const std::wstring& key, const std::wstring& owner) {
  if (!isCredentialKey(key) || document_.find(key, kOwnerKey) != owner) return false;
  changed_ |= document_.deleteSection(key);
  return true;
}

std::vector<std::wstring> CredentialFile::keysOf(const std::wstring& owner) const {
  std::vector<std::wstring> keys;
  for (const std::wstring& key : document_.sectionNames())
    if (document_.find(key, kOwnerKey) == owner) keys.push_back(key);
  return keys;
}

std::vector<std::wstring> CredentialFile::owners() const {
  std::vector<std::wstring> result;
  for (const std::wstring& key : document_.sectionNames())
    if (const auto owner = document_.find(key, kOwnerKey))
      if (std::find(result.begin(), result.end(), *owner) == result.end()) result.push_back(*owner);
  return result;
}

void CredentialFile::rebind(const std::wstring& oldOwner, const std::wstring& newOwner) {
  for (const std::wstring& key : keysOf(oldOwner)) {
    document_.setString(key, kOwnerKey, newOwner);
    changed_ = true;
  }
}

void CredentialFile::save() {
  if (!changed_) return;
  saveFileAtomically(getCredentialsFilePath(), document_.serialize(), kCredentialsMode);
  changed_ = false;
}

}  // namespace orvane
