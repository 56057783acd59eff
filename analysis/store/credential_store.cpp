#include "analysis/store/credential_store.h"

#include <cwctype>
#include <stdexcept>

#include "analysis/base/guid_string.h"
#include "analysis/store/settings_paths.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

constexpr unsigned kCredentialsMode = 0600;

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

}  // namespace

std::wstring newCredentialKey() { return createGuidString(kGuidWithoutBraces); }

bool isCredentialKey(const std::wstring& key) noexcept {
  if (key.size() != 36) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? key[i] != L'-' : !std::iswxdigit(key[i])) return false;
  }
  return true;
}

void storePassword(const std::wstring& key, const std::wstring& password) {
  if (!isCredentialKey(key)) throw std::invalid_argument("Not a credentials key");
  const std::wstring path = getCredentialsFilePath();
  createDirectoryTree(getSettingsFolder());
  ProfileDocument document = ProfileDocument::load(path);
  if (password.empty())
    document.deleteSection(key);
  else
    document.setString(key, L"password", toHex(toUtf8(password)));
  saveFileAtomically(path, document.serialize(), kCredentialsMode);
}

std::wstring loadPassword(const std::wstring& key) {
  if (!isCredentialKey(key)) return {};
  const auto value = ProfileDocument::load(getCredentialsFilePath()).find(key, L"password");
  return value ? fromUtf8(fromHex(*value)) : std::wstring();
}

}  // namespace orvane
