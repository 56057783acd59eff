/*
 * Reads and changes the registry file anew on every call. Each public method loads the whole file
 * into a RegistryTree under a FileLock, works on the tree, and for a change serialises it back
 * with an atomic save before the lock is released, so the read, the edit and the save act as one
 * step against other processes. A RegistryKey carries only the file path, a root and a list of
 * names, and no tree outlives a call.
 */
#include "platform/registry/registry.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_lock.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"

namespace orvane {

namespace {

// A missing file reads as an empty tree. Damage errors get the file's name appended, while a
// ComError passes through unchanged.
RegistryTree load(const std::wstring& file) {
  const std::optional<std::string> bytes = readWholeDataFile(file, kLargestRegistryFileBytes);
  if (!bytes) return RegistryTree();
  try {
    return RegistryTree::parse(*bytes);
  } catch (const ComError&) {
    throw;  // a stop
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " ('" + toUtf8(file) + "')");
  }
}

// Reads lock with false and changes with true. The lock lives until read returns, so the result
// reflects the file as it stood under the lock.
template <class Read>
auto readTree(const std::wstring& file, Read read) {
  FileLock lock(file, false, "the registry file");
  RegistryTree tree = load(file);
  return read(tree);
}

// The steps run in this order under one lock: removeCutSaves, load, change, save. If change
// throws, nothing is saved. change must return a value because its result is stored and handed
// back.
template <class Change>
auto changeTree(const std::wstring& file, Change change) {
  FileLock lock(file, true, "the registry file");
  removeCutSaves(file);
  RegistryTree tree = load(file);
  auto result = change(tree);
  saveFileAtomically(file, tree.serialize());
  return result;
}

// An unset variable and an empty one both give "", so an empty ORVANE_REGISTRY falls through to
// the next choice.
std::wstring fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? fromUtf8(value) : std::wstring();
}

void requireValueName(std::wstring_view name) {
  if (name.find(L'\0') != std::wstring_view::npos) {
    throw std::invalid_argument("A registry value name must not hold NUL");
  }
}

// splitKeyPath drops one trailing backslash and throws std::invalid_argument for empty names,
// control characters or too deep a path. "" adds nothing, which is how openKey("") and
// deleteKey("") reach this key itself.
std::vector<std::wstring> joined(const std::vector<std::wstring>& base, std::wstring_view subkey) {
  std::vector<std::wstring> names = base;
  for (auto& name : splitKeyPath(subkey)) names.push_back(std::move(name));
  return names;
}

// The names of an existing key's path as the keys spell them.
std::vector<std::wstring> spelledPath(RegistryTree& tree, RootKey root, const std::vector<std::wstring>& names) {
  // Each name is taken as present; callers run this only after create or a successful find under
  // the same lock.
  std::vector<std::wstring> spelled;
  const RegistryNode* node = &tree.root(root);
  for (const auto& name : names) {
    node = node->children.find(name)->second.get();
    spelled.push_back(node->name);
  }
  return spelled;
}

}  // namespace

std::wstring Registry::defaultPath() {
  std::wstring path = fromEnvironment("ORVANE_REGISTRY");
  if (!path.empty()) return path;
  std::wstring config = fromEnvironment("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::wstring home = fromEnvironment("HOME");
    if (home.empty()) throw std::runtime_error("Neither ORVANE_REGISTRY, XDG_CONFIG_HOME nor HOME is set");
    config = joinPath(home, L".config");
  }
  return joinPath(config, L"orvane/registry.ini");
}

Registry::Registry(std::wstring path) : path_(std::move(path)) {}

RegistryKey Registry::root(RootKey root) const { return RegistryKey(path_, root, {}); }

std::wstring RegistryKey::path() const {
  std::wstring out;
  for (const auto& name : names_) out += (out.empty() ? L"" : L"\\") + name;
  return out;
}

bool RegistryKey::exists() const {
  return readTree(file_, [&](RegistryTree& tree) { return tree.find(root_, names_) != nullptr; });
}

RegistryKey RegistryKey::createKey(std::wstring_view subkey) const {
  std::vector<std::wstring> names = joined(names_, subkey);
  // Each key keeps the spelling it was first created with.
  return changeTree(file_, [&](RegistryTree& tree) {
    tree.create(root_, names);
    // The returned key takes its names from the stored nodes, not from subkey.
    return RegistryKey(file_, root_, spelledPath(tree, root_, names));
  });
}

std::optional<RegistryKey> RegistryKey::openKey(std::wstring_view subkey) const {
  const std::vector<std::wstring> names = joined(names_, subkey);
  return readTree(file_, [&](RegistryTree& tree) -> std::optional<RegistryKey> {
    if (tree.find(root_, names) == nullptr) return std::nullopt;
    return RegistryKey(file_, root_, spelledPath(tree, root_, names));
  });
}

bool RegistryKey::deleteKey(std::wstring_view subkey) const {
  const std::vector<std::wstring> names = joined(names_, subkey);
  // This check runs before the lock, so asking to delete a root touches no file.
  if (names.empty()) throw std::invalid_argument("A root key cannot be deleted");
  FileLock lock(file_, true, "the registry file");
  RegistryTree tree = load(file_);
  // When nothing is removed, nothing is saved.
  if (!tree.remove(root_, names)) return false;
  saveFileAtomically(file_, tree.serialize());
  return true;
}

std::optional<RegistryValue> RegistryKey::queryValue(std::wstring_view name) const {
  return readTree(file_, [&](RegistryTree& tree) -> std::optional<RegistryValue> {
    const RegistryNode* node = tree.find(root_, names_);
    if (node == nullptr) return std::nullopt;
    const auto value = node->values.find(name);
    if (value == node->values.end()) return std::nullopt;
    return value->second;
  });
}

std::wstring RegistryKey::getString(std::wstring_view name, std::wstring_view defaultValue) const {
  const auto value = queryValue(name);
  if (!value || value->type != RegistryValue::Type::String) return std::wstring(defaultValue);
  return value->text;
}

std::uint32_t RegistryKey::getDword(std::wstring_view name, std::uint32_t defaultValue) const {
  const auto value = queryValue(name);
  if (!value || value->type != RegistryValue::Type::Dword) return defaultValue;
  return value->number;
}

void RegistryKey::setValue(std::wstring_view name, RegistryValue value) const {
  requireValueName(name);
  // The key is looked up again in the freshly loaded file; if it was deleted after this
  // RegistryKey was made, the throw skips the save.
  changeTree(file_, [&](RegistryTree& tree) {
    RegistryNode* node = tree.find(root_, names_);
    if (node == nullptr) {
      throw std::runtime_error("The registry key '" + toUtf8(rootKeyName(root_)) + "\\" + toUtf8(path()) +
                               "' no longer exists");
    }
    // An existing name keeps its spelling, as in the registry.
    node->values.insert_or_assign(std::wstring(name), std::move(value));
    // This true only gives changeTree a result to return.
    return true;
  });
}

void RegistryKey::setString(std::wstring_view name, std::wstring_view text) const {
  if (text.find(L'\0') != std::wstring_view::npos) {
    throw std::invalid_argument("A registry string must not hold NUL");
  }
  RegistryValue value;
  value.text = text;
  setValue(name, std::move(value));
}

void RegistryKey::setDword(std::wstring_view name, std::uint32_t number) const {
  RegistryValue value;
  value.type = RegistryValue::Type::Dword;
  value.number = number;
  setValue(name, std::move(value));
}

// When the key or the value is missing, this returns false and the file is not rewritten.
bool RegistryKey::deleteValue(std::wstring_view name) const {
  FileLock lock(file_, true, "the registry file");
  RegistryTree tree = load(file_);
  RegistryNode* node = tree.find(root_, names_);
  if (node == nullptr) return false;
  const auto value = node->values.find(name);
  if (value == node->values.end()) return false;
  node->values.erase(value);
  saveFileAtomically(file_, tree.serialize());
  return true;
}

std::vector<std::wstring> RegistryKey::subkeyNames() const {
  return readTree(file_, [&](RegistryTree& tree) {
    std::vector<std::wstring> names;
    if (const RegistryNode* node = tree.find(root_, names_)) {
      // The stored child names are listed, so each subkey appears as the file spells it, in the
      // map's order.
      for (const auto& [name, child] : node->children) names.push_back(child->name);
    }
    return names;
  });
}

std::vector<std::wstring> RegistryKey::valueNames() const {
  return readTree(file_, [&](RegistryTree& tree) {
    std::vector<std::wstring> names;
    if (const RegistryNode* node = tree.find(root_, names_)) {
      for (const auto& [name, value] : node->values) names.push_back(name);
    }
    return names;
  });
}

}  // namespace orvane
