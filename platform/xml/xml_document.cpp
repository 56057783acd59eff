#include "platform/xml/xml_document.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/path.h"
#include "platform/xml/xml_text.h"

namespace orvane {
namespace {

// Documents by the address of their pugixml root, so that an element can find the file its
// side files belong to.
std::mutex registryMutex;
std::map<const void*, XmlDocument*>& registry() {
  static std::map<const void*, XmlDocument*> documents;
  return documents;
}

// The whole text of the file is kept, so that whitespace of text values survives; the only
// characters taken as line ends are those the writer itself put there.
constexpr unsigned kParseOptions =
    (pugi::parse_default & ~pugi::parse_wconv_attribute & ~pugi::parse_eol) |
    pugi::parse_ws_pcdata_single;

[[noreturn]] void throwLoadError(const std::wstring& path, const std::string& reason, long line,
                                 const std::string& source) {
  throw xml_load_error("Loading XML from [" + toUtf8(path) + "] produced the error " + reason + " at the line " +
                           std::to_string(line) + "\n. " + source + "\n",
                       path, reason, line);
}

std::string nodeNameUtf8(const std::wstring& name) { return xmlTextUtf8(name, "An element name"); }

}  // namespace

XmlDocument::XmlDocument(std::wstring path, bool create, bool failIfExists, const std::wstring& rootName)
    : path_(std::move(path)) {
  if (create) {
    if (failIfExists && fileExists(path_)) throw xml_file_exists("File already exists: " + toUtf8(path_));
    pugi::xml_node declaration = dom_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = dom_.append_child(nodeNameUtf8(rootName).c_str());
    root.append_attribute("xmlns:dt") = "urn:schemas-microsoft-com:datatypes";
  } else {
    std::optional<std::string> bytes;
    try {
      bytes = readWholeDataFile(path_, kLargestXmlDocumentBytes);
    } catch (const ComError&) {
      throw;  // a stop: the document is not damaged
    } catch (const std::exception& e) {
      throwLoadError(path_, e.what(), 0, "");
    }
    if (!bytes) throwLoadError(path_, "The system cannot find the file specified.", 0, "");
    const pugi::xml_parse_result result =
        dom_.load_buffer(bytes->data(), bytes->size(), kParseOptions, pugi::encoding_auto);
    const bool noRoot = result && !dom_.document_element();
    if (!result || noRoot) {
      const std::size_t offset = std::min<std::size_t>(noRoot ? bytes->size() : static_cast<std::size_t>(result.offset),
                                                       bytes->size());
      const long line = 1 + static_cast<long>(std::count(bytes->begin(), bytes->begin() + static_cast<long>(offset), '\n'));
      const std::size_t start = bytes->rfind('\n', offset == 0 ? 0 : offset - 1);
      const std::size_t from = (start == std::string::npos || offset == 0) ? 0 : start + 1;
      const std::size_t end = bytes->find('\n', from);
      std::string source = bytes->substr(from, (end == std::string::npos ? bytes->size() : end) - from);
      if (!source.empty() && source.back() == '\r') source.pop_back();
      throwLoadError(path_, noRoot ? "No document element found" : result.description(), line, source);
    }
  }
  savedSideFiles_ = sideFilesNamed();
  std::lock_guard lock(registryMutex);
  registry()[dom_.internal_object()] = this;
}

XmlDocument::~XmlDocument() {
  {
    std::lock_guard lock(registryMutex);
    registry().erase(dom_.internal_object());
  }
  for (const std::wstring& file : unsavedSideFiles_) {
    try {
      deleteFile(file);
    } catch (const std::exception&) {
      // A side file that cannot be removed is only wasted space; nothing names it.
    }
  }
}

void XmlDocument::save() {
  std::ostringstream out;
  dom_.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
  saveFileAtomically(path_, out.str());
  unsavedSideFiles_.clear();
  std::vector<std::wstring> named = sideFilesNamed();
  std::vector<std::wstring> keep = named;
  keep.insert(keep.end(), savedSideFiles_.begin(), savedSideFiles_.end());
  deleteOldSideFiles(keep);
  savedSideFiles_ = std::move(named);
}

std::vector<std::wstring> XmlDocument::sideFilesNamed() const {
  const std::string prefix = toUtf8(fileName(path_)) + ".";
  std::vector<std::wstring> names;
  std::vector<pugi::xml_node> pending{dom_.document_element()};
  while (!pending.empty()) {
    const pugi::xml_node node = pending.back();
    pending.pop_back();
    for (const pugi::xml_attribute a : node.attributes()) {
      const std::string_view value = a.value();
      if (value.size() == prefix.size() + 36 && value.substr(0, prefix.size()) == prefix &&
          isSideFileName(fromUtf8(value)))
        names.push_back(fromUtf8(value));
    }
    for (const pugi::xml_node child : node.children())
      if (child.type() == pugi::node_element) pending.push_back(child);
  }
  return names;
}

void XmlDocument::deleteOldSideFiles(const std::vector<std::wstring>& keep) const {
  const std::wstring folder = parentFolder(path_);
  // A reader holds the folder's lock from opening a version to reading its last side file; while
  // one does, nothing is deleted, and the next save tries again.
  const FolderLock noReader(folder, FolderLock::Mode::ExclusiveIfFree);
  if (!noReader.held()) return;
  const std::wstring prefix = fileName(path_) + L".";
  std::vector<std::wstring> written;  // by documents of this process not saved yet
  {
    std::lock_guard lock(registryMutex);
    for (const auto& [root, document] : registry())
      if (document != this)
        for (const std::wstring& file : document->unsavedSideFiles_) written.push_back(fileName(file));
  }
  try {
    for (const std::wstring& name : listFiles(folder.empty() ? L"." : folder)) {
      if (name.size() != prefix.size() + 36 || name.compare(0, prefix.size(), prefix) != 0 || !isSideFileName(name))
        continue;
      if (std::find(keep.begin(), keep.end(), name) != keep.end() ||
          std::find(written.begin(), written.end(), name) != written.end())
        continue;
      deleteFile(joinPath(folder, name));
    }
  } catch (const std::exception&) {
    // A side file that cannot be removed is only wasted space; the next save tries again.
  }
}

bool XmlDocument::isSideFileName(const std::wstring& name) {
  if (name.size() < 38 || name[name.size() - 37] != L'.') return false;
  for (std::size_t i = name.size() - 36; i < name.size(); ++i) {
    const wchar_t c = name[i];
    const std::size_t pos = i - (name.size() - 36);
    const bool dash = pos == 8 || pos == 13 || pos == 18 || pos == 23;
    if (dash ? c != L'-' : !((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) return false;
  }
  return true;
}

XmlNode XmlDocument::documentElement() const { return dom_.document_element(); }

void XmlDocument::noteSideFileWritten(const std::wstring& path) { unsavedSideFiles_.push_back(path); }

void XmlDocument::noteSideFileReplaced(const std::wstring& path) {
  // A side file written and replaced before any save was never named on disk; one the version
  // on disk names stays for readers of that version until the save after next.
  auto unsaved = std::find(unsavedSideFiles_.begin(), unsavedSideFiles_.end(), path);
  if (unsaved == unsavedSideFiles_.end()) return;
  unsavedSideFiles_.erase(unsaved);
  try {
    deleteFile(path);
  } catch (const std::exception&) {
    // A best-effort cleanup: a side file no version names harms nothing if it stays.
  }
}

XmlDocument* XmlDocument::owning(const XmlNode& node) {
  if (!node) return nullptr;
  std::lock_guard lock(registryMutex);
  auto it = registry().find(node.root().internal_object());
  return it == registry().end() ? nullptr : it->second;
}

std::wstring elementName(const XmlNode& node) { return fromUtf8(node.name()); }

XmlNode appendChildElement(XmlNode node, const std::wstring& name) {
  if (!node) throw ComError(E_POINTER, L"An element was added to a missing node");
  XmlNode child = node.append_child(nodeNameUtf8(name).c_str());
  if (!child) throw ComError(E_FAIL, L"The element '" + name + L"' cannot be added here");
  return child;
}

XmlNode childElement(const XmlNode& node, const std::wstring& name) {
  if (!node) return {};
  return node.child(toUtf8(name).c_str());
}

XmlNode ensureChildElement(XmlNode node, const std::wstring& name) {
  XmlNode child = childElement(node, name);
  return child ? child : appendChildElement(node, name);
}

XmlNode requireChildElement(const XmlNode& node, const std::wstring& name) {
  XmlNode child = childElement(node, name);
  if (!child)
    throw ComError(E_POINTER, L"The element '" + (node ? elementName(node) : std::wstring(L"(none)")) +
                                  L"' has no child element '" + name + L"'");
  return child;
}

void removeAllChildren(XmlNode node) {
  while (node && node.first_child()) node.remove_child(node.first_child());
}

void removeChildElement(XmlNode node, const std::wstring& name) {
  XmlNode child = childElement(node, name);
  if (child) node.remove_child(child);
}

std::vector<XmlNode> descendantElements(const XmlNode& node, const std::wstring& name) {
  std::vector<XmlNode> found;
  const std::string wanted = toUtf8(name);
  // No element name holds a NUL, so such a name matches nothing (and strcmp below is exact).
  if (!node || wanted.find('\0') != std::string::npos) return found;
  // Iterative pre-order walk: a deeply nested hostile file cannot exhaust the stack.
  XmlNode current = node.first_child();
  while (current) {
    if (current.type() == pugi::node_element && std::strcmp(current.name(), wanted.c_str()) == 0)
      found.push_back(current);
    if (const XmlNode child = current.first_child()) {
      current = child;
      continue;
    }
    XmlNode next = current.next_sibling();
    while (!next) {
      current = current.parent();
      if (current == node) return found;
      next = current.next_sibling();
    }
    current = next;
  }
  return found;
}

}  // namespace orvane
