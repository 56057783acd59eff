/*
 * Turns the registry file's text into a tree with one node per root, and turns the tree back into
 * text. Parsing goes line by line: a "[root\path]" header selects a key, creating it and every key
 * above it, and each following line sets one value of that key; blank lines and lines starting
 * with ';' are skipped. Serialising writes every key under its full path, so parsing the output
 * rebuilds the same tree. A malformed line ends the parse with a std::runtime_error naming its
 * line.
 */
#include "platform/registry/registry_tree.h"

#include <cwchar>
#include <string>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

struct RootName {
  RootKey root;
  const wchar_t* full;
  const wchar_t* abbreviation;
};

// rootKeyName indexes this table by the RootKey value, so the entries must follow the enum's
// order.
constexpr RootName kRootNames[] = {
    {RootKey::ClassesRoot, L"HKEY_CLASSES_ROOT", L"HKCR"},
    {RootKey::CurrentUser, L"HKEY_CURRENT_USER", L"HKCU"},
    {RootKey::LocalMachine, L"HKEY_LOCAL_MACHINE", L"HKLM"},
};

bool hasControlCharacter(std::wstring_view text) {
  for (wchar_t c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Escapes backslash, double quote, LF and CR, the escapes quoted() reads back; for example, a"b
// becomes "a\"b". Every other character, a tab included, is written as it is.
std::wstring quote(std::wstring_view text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'"': out += L"\\\""; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      default: out += c;
    }
  }
  return out + L"\"";
}

class LineParser {
 public:
  LineParser(std::wstring_view line, std::size_t lineNumber) : line_(line), lineNumber_(lineNumber) {}

  // Line numbers count from 1 over every line of the file, skipped ones included.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("The registry file is damaged at line " + std::to_string(lineNumber_) +
                             ": " + what);
  }
  bool atEnd() const { return pos_ >= line_.size(); }
  bool take(wchar_t c) {
    if (pos_ < line_.size() && line_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool take(std::wstring_view text) {
    if (line_.substr(pos_, text.size()) == text) {
      pos_ += text.size();
      return true;
    }
    return false;
  }
  std::wstring quoted() {
    if (!take(L'"')) fail("a quoted text is expected");
    std::wstring out;
    while (pos_ < line_.size()) {
      const wchar_t c = line_[pos_++];
      if (c == L'"') return out;
      if (c != L'\\') {
        out += c;
        continue;
      }
      if (pos_ >= line_.size()) break;
      const wchar_t e = line_[pos_++];
      if (e == L'n') {
        out += L'\n';
      } else if (e == L'r') {
        out += L'\r';
      } else if (e == L'\\' || e == L'"') {
        out += e;
      } else {
        fail("unknown escape");
      }
    }
    fail("a quoted text is not closed");
  }
  // The eight digits must end the line, so nothing may follow a dword; for example, 0000002A gives
  // 42. Eight digits fill exactly 32 bits, so value cannot overflow.
  std::uint32_t hex8() {
    if (line_.size() - pos_ != 8) fail("a dword needs eight hex digits");
    std::uint32_t value = 0;
    for (; pos_ < line_.size(); ++pos_) {
      const wchar_t c = line_[pos_];
      int digit = -1;
      if (c >= L'0' && c <= L'9') digit = c - L'0';
      if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
      if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
      if (digit < 0) fail("a dword needs eight hex digits");
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
  }

 private:
  std::wstring_view line_;
  std::size_t lineNumber_;
  std::size_t pos_ = 0;
};

// A root without values gets no header, yet its children are still written. A key below a root
// always gets a header, so an empty key survives a round trip.
void writeNode(std::wstring& out, const std::wstring& path, const RegistryNode& node, bool isRoot) {
  if (!isRoot || !node.values.empty()) {
    out += L"[" + path + L"]\n";
    for (const auto& [name, value] : node.values) {
      out += name.empty() ? std::wstring(L"@") : quote(name);
      out += L"=";
      if (value.type == RegistryValue::Type::String) {
        out += quote(value.text);
      } else {
        wchar_t digits[16];
        // "dword:" plus eight hex digits take 14 characters and the NUL, within the 16.
        std::swprintf(digits, 16, L"dword:%08x", static_cast<unsigned>(value.number));
        out += digits;
      }
      out += L"\n";
    }
    out += L"\n";
  }
  for (const auto& [name, child] : node.children) {
    writeNode(out, path + L"\\" + child->name, *child, false);
  }
}

// A run may read the registry (a script's ActiveXObject): its Stop is heard in the largest file.
constexpr std::size_t kLinesBetweenInterruptionChecks = 4096;

std::string tooDeep() {
  return "A registry key may lie at most " + std::to_string(kMaxRegistryKeyDepth) + " keys below its root";
}

}  // namespace

const wchar_t* rootKeyName(RootKey root) noexcept { return kRootNames[static_cast<int>(root)].full; }

// For example, "Software\orvane\" gives {"Software","orvane"}. A leading or doubled backslash
// yields an empty name and throws, as does a path of more than kMaxRegistryKeyDepth names.
std::vector<std::wstring> splitKeyPath(std::wstring_view path) {
  std::vector<std::wstring> names;
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  if (path.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(L'\\', start);
    const std::wstring_view name = path.substr(start, end == std::wstring_view::npos ? end : end - start);
    if (name.empty()) throw std::invalid_argument("A registry key path must not hold an empty key name");
    if (hasControlCharacter(name)) {
      throw std::invalid_argument("A registry key name must not hold control characters");
    }
    if (names.size() == kMaxRegistryKeyDepth) throw std::invalid_argument(tooDeep());
    names.emplace_back(name);
    if (end == std::wstring_view::npos) return names;
    start = end + 1;
  }
}

RegistryTree::RegistryTree() {
  for (const auto& r : kRootNames) {
    roots_[static_cast<int>(r.root)] = std::make_unique<RegistryNode>();
    roots_[static_cast<int>(r.root)]->name = r.full;
  }
}

RegistryTree RegistryTree::parse(std::string_view bytes) {
  RegistryTree tree;
  const std::wstring text = fromUtf8(bytes);
  RegistryNode* current = nullptr;
  std::size_t start = 0;
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  // The condition start <= size also reads a last line without an LF; a file ending in an LF
  // yields a final empty line, which is skipped.
  for (std::size_t lineNumber = 1; start <= text.size(); ++lineNumber) {
    pace.step();
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    if (line.empty() || line.front() == L';') continue;
    LineParser p(line, lineNumber);
    // The root is matched ignoring case against full names and abbreviations, so [hkcu\Software]
    // selects HKEY_CURRENT_USER\Software. A header holding only the root, with or without one
    // trailing backslash, selects the root itself.
    if (line.front() == L'[') {
      if (line.back() != L']') p.fail("a key header must end in ']'");
      const std::wstring_view full = line.substr(1, line.size() - 2);
      const std::size_t slash = full.find(L'\\');
      const std::wstring_view rootName = full.substr(0, slash);
      const RootName* root = nullptr;
      for (const auto& r : kRootNames) {
        if (equalNoCase(rootName, r.full) || equalNoCase(rootName, r.abbreviation)) root = &r;
      }
      if (root == nullptr) p.fail("unknown root key");
      try {
        // For a repeated header, create returns the existing node, so the new values merge with
        // the earlier ones. Path errors become damage errors carrying this line's number.
        current = &tree.create(root->root, splitKeyPath(slash == std::wstring_view::npos
                                                            ? std::wstring_view()
                                                            : full.substr(slash + 1)));
      } catch (const std::invalid_argument& e) {
        p.fail(e.what());
      }
      continue;
    }
    if (current == nullptr) p.fail("a value before the first key");
    // No blanks are allowed: a value line is '@' or a quoted name, then '=', then a quoted text or
    // dword: with eight hex digits, as in "Count"=dword:0000000a. A name set twice keeps its later
    // value.
    const std::wstring name = p.take(L'@') ? std::wstring() : p.quoted();
    if (!p.take(L'=')) p.fail("'=' is expected after the value name");
    RegistryValue value;
    if (p.take(L"dword:")) {
      value.type = RegistryValue::Type::Dword;
      value.number = p.hex8();
    } else {
      value.text = p.quoted();
      if (!p.atEnd()) p.fail("text after the value");
    }
    current->values.insert_or_assign(name, std::move(value));
  }
  return tree;
}

std::string RegistryTree::serialize() const {
  std::wstring out;
  for (const auto& r : kRootNames) writeNode(out, r.full, root(r.root), true);
  return toUtf8(out);
}

RegistryNode* RegistryTree::find(RootKey rootKey, const std::vector<std::wstring>& path) noexcept {
  RegistryNode* node = &root(rootKey);
  for (const auto& name : path) {
    const auto child = node->children.find(name);
    if (child == node->children.end()) return nullptr;
    node = child->second.get();
  }
  return node;
}

RegistryNode& RegistryTree::create(RootKey rootKey, const std::vector<std::wstring>& path) {
  if (path.size() > kMaxRegistryKeyDepth) throw std::invalid_argument(tooDeep());
  RegistryNode* node = &root(rootKey);
  for (const auto& name : path) {
    // operator[] adds an empty slot for a missing name, which is filled here; an existing key
    // keeps its node and its name.
    auto& child = node->children[name];
    if (!child) {
      child = std::make_unique<RegistryNode>();
      child->name = name;
    }
    node = child.get();
  }
  return *node;
}

bool RegistryTree::remove(RootKey rootKey, const std::vector<std::wstring>& path) {
  if (path.empty()) throw std::invalid_argument("A root key cannot be deleted");
  // Erasing the child drops its whole subtree. The result is false when the parent or the key is
  // missing.
  RegistryNode* parent = find(rootKey, std::vector<std::wstring>(path.begin(), path.end() - 1));
  return parent != nullptr && parent->children.erase(path.back()) > 0;
}

}  // namespace orvane
