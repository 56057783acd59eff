// The registry: keys under HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE with
// default and named values, kept in one file (our stand-in for the Windows registry).
//
// The file is $ORVANE_REGISTRY, else $XDG_CONFIG_HOME/orvane/registry.ini, else
// ~/.config/orvane/registry.ini; its form is described in registry_tree.h. Every call reads the
// file as it is now, and every change saves it again atomically, under an advisory lock
// ("<file>.lock") that serialises the processes sharing it (module registration and the console),
// so no change is lost. A missing file is an empty registry; the first change creates it and its
// folder. Key paths are backslash-separated names below the key they are given to, compared
// ignoring case.
//
// Failures: unreadable, damaged (std::runtime_error naming the line) or unsavable files throw
// std::runtime_error and leave the file as it was; bad key or value names throw
// std::invalid_argument. Thread-safe: calls only share the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry_tree.h"

namespace orvane {

// The largest registry file read: the keys of the system's classes and settings take a few
// kilobytes.
inline constexpr std::uint64_t kLargestRegistryFileBytes = std::uint64_t{16} << 20;

class RegistryKey;

class Registry {
 public:
  // The file of the environment, as above.
  static std::wstring defaultPath();

  explicit Registry(std::wstring path = defaultPath());

  const std::wstring& path() const noexcept { return path_; }
  RegistryKey root(RootKey root) const;

 private:
  std::wstring path_;
};

// A key: a root and a path below it. Holding one does not keep the key alive: a key deleted in
// the meantime reads as empty, and changing it throws std::runtime_error.
class RegistryKey {
 public:
  RootKey root() const noexcept { return root_; }
  // The names below the root, joined with backslashes ("" for the root itself).
  std::wstring path() const;

  // True while the key exists in the file (a root always exists).
  bool exists() const;

  // The subkey at a relative path, created with every missing key on the way.
  RegistryKey createKey(std::wstring_view subkey) const;
  // The subkey at a relative path, or nothing when it does not exist. "" gives this key.
  std::optional<RegistryKey> openKey(std::wstring_view subkey) const;
  // Deletes the subkey with everything below it; false when it did not exist. "" deletes this
  // key itself; a root cannot be deleted (std::invalid_argument).
  bool deleteKey(std::wstring_view subkey) const;

  // The value of a name ("" is the default value), or nothing when the key or value is missing.
  std::optional<RegistryValue> queryValue(std::wstring_view name) const;
  // A string value's text; defaultValue when missing or when the value is a number.
  std::wstring getString(std::wstring_view name, std::wstring_view defaultValue = {}) const;
  // A number value; defaultValue when missing or when the value is a string.
  std::uint32_t getDword(std::wstring_view name, std::uint32_t defaultValue = 0) const;

  // Sets a value, replacing one of any type with that name.
  void setString(std::wstring_view name, std::wstring_view text) const;
  void setDword(std::wstring_view name, std::uint32_t number) const;
  // Removes a value; false when there was none.
  bool deleteValue(std::wstring_view name) const;

  // The names of the subkeys and of the values (the default value as ""), in name order.
  std::vector<std::wstring> subkeyNames() const;
  std::vector<std::wstring> valueNames() const;

 private:
  friend class Registry;
  RegistryKey(std::wstring file, RootKey root, std::vector<std::wstring> names)
      : file_(std::move(file)), root_(root), names_(std::move(names)) {}
  void setValue(std::wstring_view name, RegistryValue value) const;

  std::wstring file_;
  RootKey root_;
  std::vector<std::wstring> names_;
};

}  // namespace orvane
