// RegistryTree: the registry's keys and values in memory, and the text of the registry file.
//
// The file is UTF-8 text in the form of exported registry files:
//
//   [HKEY_CURRENT_USER\Software\Tarrowind, Inc.\Orvane]
//   @="the default value"
//   "ModelsFolder"="/home/ann/Models"
//   "Count"=dword:0000002a
//
// One header per key (a key is written even when it has no values, so empty keys survive), then
// its values: "@" is the default value, other names are quoted; strings are quoted with \\, \",
// \n and \r escaped; numbers are "dword:" and eight hex digits. Blank lines and lines starting
// with ';' are ignored. Key and value names compare ignoring case and keep the spelling they
// were created with; subkeys and values are kept in name order.
//
// Not thread-safe: a tree belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/oleaut/text_case.h"

namespace orvane {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine };

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE".
const wchar_t* rootKeyName(RootKey root) noexcept;

struct RegistryValue {
  enum class Type { String, Dword };
  Type type = Type::String;
  std::wstring text;         // Type::String
  std::uint32_t number = 0;  // Type::Dword
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

struct RegistryNode {
  std::wstring name;  // as first spelled
  std::map<std::wstring, RegistryValue, NoCaseLess> values;  // "" is the default value
  std::map<std::wstring, std::unique_ptr<RegistryNode>, NoCaseLess> children;
};

class RegistryTree {
 public:
  RegistryTree();

  // The tree of a registry file's text. Throws std::runtime_error "The registry file is
  // damaged at line <n>: <what>" for text it cannot read (a key deeper than
  // kMaxRegistryKeyDepth included), rather than guess and lose keys. Asks the thread's
  // interruption every few thousand lines (ComError E_ABORT, platform/win32/interruption.h).
  static RegistryTree parse(std::string_view bytes);
  std::string serialize() const;

  RegistryNode& root(RootKey root) noexcept { return *roots_[static_cast<int>(root)]; }
  const RegistryNode& root(RootKey root) const noexcept { return *roots_[static_cast<int>(root)]; }

  // The node at a path of names below a root, or null when a key on the way is missing.
  RegistryNode* find(RootKey root, const std::vector<std::wstring>& path) noexcept;
  // As find, creating the missing keys; a path deeper than kMaxRegistryKeyDepth throws
  // std::invalid_argument.
  RegistryNode& create(RootKey root, const std::vector<std::wstring>& path);
  // Removes the key at the path with everything below it; false when missing. The root itself
  // (an empty path) cannot be removed: std::invalid_argument.
  bool remove(RootKey root, const std::vector<std::wstring>& path);

 private:
  std::unique_ptr<RegistryNode> roots_[3];
};

// How deep a key may lie below its root, as in the Windows registry. Deeper keys are refused,
// so that no tree is deep enough for freeing or writing it, key by key, to exhaust the stack.
constexpr std::size_t kMaxRegistryKeyDepth = 512;

// The names of a backslash path below a key ("Software\Tarrowind, Inc.\Orvane"); "" gives no
// names and one trailing backslash is ignored. Throws std::invalid_argument for an empty name
// inside the path (a leading or doubled backslash), for names holding control characters and
// for more than kMaxRegistryKeyDepth names.
std::vector<std::wstring> splitKeyPath(std::wstring_view path);

}  // namespace orvane
