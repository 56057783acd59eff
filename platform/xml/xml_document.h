// The XML document layer: every XML file of the system (model documents, family files, cluster
// and report descriptors, the model-type catalogue) and the filter and rule XML are read and
// written through it, on pugixml.
//
//   XmlDocument   one document in memory and the file it belongs to; save() replaces the file
//                 atomically
//   XmlNode       a node of a document (pugixml's handle: cheap to copy, valid while the
//                 document lives); an empty handle stands for "no such node"
//   the free functions below find, add and remove child elements
//
// Text is UTF-8 in the file and std::wstring everywhere else; xml_text.h says which characters
// an XML file can hold.
//
// Thread rules: a document and the nodes taken from it belong to one thread at a time; the
// process-wide table through which a node finds its document (for side files) is locked. One
// process at a time saves a given document (a save removes side files of the document that
// neither it nor the version it replaces names, which another process may be about to name).
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

using XmlNode = pugi::xml_node;

// Thrown when a document is created with failIfExists over a file that exists:
// "File already exists: <path>".
class xml_file_exists : public std::runtime_error {
 public:
  explicit xml_file_exists(const std::string& message) : std::runtime_error(message) {}
};

// Thrown when a required attribute is missing: "Missing attribute; name=<name>".
class attribute_missing : public std::runtime_error {
 public:
  explicit attribute_missing(const std::string& message) : std::runtime_error(message) {}
};

// Thrown when a file cannot be loaded as a document. what() is the full text below, the
// offending line included; path(), reason() and line() are the parts a user can be shown
// without the file's own bytes.
class xml_load_error : public std::runtime_error {
 public:
  xml_load_error(const std::string& message, std::wstring path, std::string reason, long line)
      : std::runtime_error(message), path_(std::move(path)), reason_(std::move(reason)), line_(line) {}
  const std::wstring& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }
  // 1 for the first line; 0 when the file could not be read at all.
  long line() const noexcept { return line_; }

 private:
  std::wstring path_;
  std::string reason_;
  long line_;
};

// The largest XML document read (family files, cluster documents, reports, markers): a cluster
// trained on a million events, with the dictionaries of its text columns, stays far below.
inline constexpr std::uint64_t kLargestXmlDocumentBytes = std::uint64_t{256} << 20;

class XmlDocument {
 public:
  // create true: a new document in memory holding the declaration (version 1.0, utf-8) and the
  // root element rootName with xmlns:dt="urn:schemas-microsoft-com:datatypes"; nothing touches
  // the disk until save(). With failIfExists an existing file at path throws xml_file_exists
  // and is left alone; without it an existing file stays as it is until save() replaces it
  // whole (so a failure before the save loses nothing).
  // create false: loads path (rootName is not used, the root's name is not checked), read as
  // readWholeDataFile reads (platform/win32/file_ops.h) with the bound kLargestXmlDocumentBytes.
  // A file that is missing, cannot be read, is larger, or is not well formed throws xml_load_error
  // "Loading XML from [<path>] produced the error <reason> at the line <n>\n. <source line>\n"
  // and no document is made.
  XmlDocument(std::wstring path, bool create, bool failIfExists, const std::wstring& rootName);
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  // Deletes the side files written since the last save (nothing refers to them on disk).
  virtual ~XmlDocument();

  // Writes the whole document to its path atomically (saveFileAtomically: the old file stays
  // whole when the save fails, which throws std::runtime_error "Cannot save '<path>': ...").
  // After a successful save the side files of this document ("<file name>.<GUID>" beside it)
  // that neither it nor the version it replaced names are deleted: the replaced version's stay
  // until the next save, so a reader that has just read that version still finds them, and
  // side files a crash left behind go. Nothing is deleted while another reader holds the
  // folder's lock shared (folder_lock.h), as one that reads a version and its side files in one
  // go does: the next save deletes them. The document stays in memory and can be changed and
  // saved again.
  virtual void save();

  // The root element (empty when the loaded file has none, which loading refuses).
  XmlNode documentElement() const;
  const std::wstring& path() const noexcept { return path_; }
  pugi::xml_document& dom() noexcept { return dom_; }

  // Side-file bookkeeping for number_array.cpp: a side file written for this document, and a
  // side file that an attribute named before it was rewritten.
  void noteSideFileWritten(const std::wstring& path);
  void noteSideFileReplaced(const std::wstring& path);
  // The document a node belongs to; null for a node of a pugixml document made elsewhere.
  static XmlDocument* owning(const XmlNode& node);
  // True for the names this layer gives side files ("<anything>.<GUID>", upper-case hexadecimal
  // digits), the only files it ever deletes.
  static bool isSideFileName(const std::wstring& fileName);

 private:
  // Side files the document in memory names (names, not paths).
  std::vector<std::wstring> sideFilesNamed() const;
  void deleteOldSideFiles(const std::vector<std::wstring>& keep) const;

  std::wstring path_;
  pugi::xml_document dom_;
  std::vector<std::wstring> unsavedSideFiles_;
  // What the version on disk names: kept by the next save.
  std::vector<std::wstring> savedSideFiles_;
};

// Creates an element of that name and appends it as the node's last child; returns it.
// An empty node throws ComError E_POINTER.
XmlNode appendChildElement(XmlNode node, const std::wstring& name);
// The node's first child element of that name, appended when there is none.
XmlNode ensureChildElement(XmlNode node, const std::wstring& name);
// The node's first child element of that name; an empty handle when there is none.
XmlNode childElement(const XmlNode& node, const std::wstring& name);
// As childElement, but a missing child (or an empty node) throws ComError E_POINTER
// "The element '<node>' has no child element '<name>'".
XmlNode requireChildElement(const XmlNode& node, const std::wstring& name);
// Removes every child node (elements, text, comments).
void removeAllChildren(XmlNode node);
// Removes the first child element of that name; nothing when there is none.
void removeChildElement(XmlNode node, const std::wstring& name);
// Every element of that name below the node, at any depth, in document order (the node itself
// not included).
std::vector<XmlNode> descendantElements(const XmlNode& node, const std::wstring& name);
// The element's name as wide text.
std::wstring elementName(const XmlNode& node);

}  // namespace orvane
