// Number arrays of XmlElement: inline text or a binary side file beside the document.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/data_file_read.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"
#include "platform/xml/xml_element.h"
#include "platform/xml/xml_text.h"

namespace orvane {
namespace {

static_assert(std::endian::native == std::endian::little,
              "side files are little-endian and are written as the numbers lie in memory");

// The subject of every error message below; readArray drops its first four characters ("The ") to
// reuse it after "of".
std::string where(const XmlNode& element, const std::wstring& name) {
  return "The attribute '" + toUtf8(name) + "' of element '" + element.name() + "'";
}

// Fills 16 bytes from random_device, four per 32-bit draw, low byte first. It then sets the
// version nibble to 4 and the variant bits to 10, as a random UUID has.
std::wstring newGuidText() {
  std::random_device device;
  std::array<std::uint8_t, 16> b{};
  for (std::size_t i = 0; i < b.size(); i += 4) {
    const std::uint32_t word = device();
    for (std::size_t k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static const char hex[] = "0123456789ABCDEF";
  std::wstring text;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout of 36 upper-case characters
    // that XmlDocument::isSideFileName accepts.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += L'-';
    text += static_cast<wchar_t>(hex[b[i] >> 4]);
    text += static_cast<wchar_t>(hex[b[i] & 0xF]);
  }
  return text;
}

// The side file a stored attribute text names, confined to the document's folder: only the
// last component of a stored path counts, so a document moved with its folder finds its side
// files and no document can name a file elsewhere.
std::wstring confinedSideFile(const XmlDocument& document, const std::wstring& stored, const std::string& what) {
  // Either separator counts, so Windows and POSIX paths both reduce to their name. An empty, "."
  // or ".." name throws instead of resolving to the folder or its parent.
  const std::size_t cut = stored.find_last_of(L"/\\");
  const std::wstring name = cut == std::wstring::npos ? stored : stored.substr(cut + 1);
  if (name.empty() || name == L"." || name == L"..")
    throw std::runtime_error(what + " names no side file ('" + toUtf8(stored) + "')");
  return joinPath(parentFolder(document.path()), name);
}

// Checks only the last component against the document-name.GUID form.
bool looksLikeSideFileName(const std::wstring& path) { return XmlDocument::isSideFileName(fileName(path)); }

// Side files need the document's path and bookkeeping, which are found through the registry of
// loaded documents.
XmlDocument& requireDocument(const XmlNode& element, const std::string& what) {
  XmlDocument* document = XmlDocument::owning(element);
  if (!document) throw std::runtime_error(what + " belongs to no document file, so it cannot use a side file");
  return *document;
}

template <typename T>
std::string formatValue(T v) {
  if constexpr (std::is_same_v<T, bool>) {
    // Booleans are stored as 0 and 1, and numbers as formatNumberG10 renders them after widening
    // to double.
    return v ? "1" : "0";
  } else {
    return formatNumberG10(static_cast<double>(v));
  }
}

template <typename T>
bool parseValue(const char* first, const char* last, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    // A boolean must be exactly '0' or '1'. For numbers, from_chars must consume the whole word.
    if (last - first != 1 || (*first != '0' && *first != '1')) return false;
    out = *first == '1';
    return true;
  } else {
    const auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
  }
}

// The whitespace characters of XML.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::wstring XmlElement::sideFilePath(const std::wstring&) const {
  const XmlDocument& document = requireDocument(element_, "The element '" + std::string(element_.name()) + "'");
  // Each call gives a new random name beside the document, so rewriting an array never reuses the
  // name the saved version on disk holds.
  return document.path() + L"." + newGuidText();
}

template <typename T>
void XmlElement::writeArray(const std::wstring& name, const T* values, std::size_t count) {
  const std::string what = where(element_, name);
  // The old text is captured before the attribute is overwritten, so the file it named can be
  // released afterwards.
  const bool hadAttribute = !isAttributeMissing(name);
  const std::wstring previous = hadAttribute ? attribute(name).getString() : std::wstring();
  XmlValue target = ensureAttribute(name);
  XmlDocument* document = XmlDocument::owning(element_);
  // Resolves the old text as confinedSideFile does, but returns quietly on a name it would refuse.
  // noteSideFileReplaced deletes the file only if it was written since the last save.
  auto noteReplaced = [&] {
    if (!document || previous.empty()) return;
    const std::size_t cut = previous.find_last_of(L"/\\");
    const std::wstring last = cut == std::wstring::npos ? previous : previous.substr(cut + 1);
    if (last.empty() || last == L"." || last == L"..") return;
    const std::wstring old = joinPath(parentFolder(document->path()), last);
    if (looksLikeSideFileName(old) && fileExists(old)) document->noteSideFileReplaced(old);
  };
  // Short arrays are stored inline as values separated by single blanks.
  if (count <= kMaxInlineArray) {
    std::string text;
    text.reserve(count * 8);
    for (std::size_t i = 0; i < count; ++i) {
      if (i) text += ' ';
      text += formatValue(values[i]);
    }
    target.setUtf8(text);
    // Runs after the attribute holds the new content, so the old file is released only once this
    // attribute no longer names it.
    noteReplaced();
    return;
  }
  // A long array needs a document, and an element of none throws here.
  XmlDocument& owner = requireDocument(element_, what);
  const std::wstring path = sideFilePath(name);
  std::string bytes(count * sizeof(T), '\0');
  if constexpr (std::is_same_v<T, bool>) {
    // One byte per bool, 1 or 0, whatever representation bool has in memory.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = values[i] ? 1 : 0;
  } else {
    std::memcpy(bytes.data(), values, bytes.size());
  }
  // Recorded as unsaved so the document deletes it if never saved. The attribute keeps only the
  // file name, which confinedSideFile resolves in the document's folder.
  saveFileAtomically(path, bytes);
  owner.noteSideFileWritten(path);
  target.setString(fileName(path));
  noteReplaced();
}

bool XmlElement::mayHoldArray(const std::wstring& name, std::size_t count, std::size_t elementSize) const {
  // Nothing to check when the array is empty or the attribute is absent.
  if (count == 0 || isAttributeMissing(name)) return true;
  const std::string text = pugi::xml_attribute(element_.attribute(toUtf8(name).c_str())).value();
  // Inline, each number takes a character and a blank after all but the last.
  if (count <= kMaxInlineArray) return text.size() >= 2 * count - 1;
  const XmlDocument* document = XmlDocument::owning(element_);
  if (!document) return false;
  try {
    const std::wstring path = confinedSideFile(*document, fromUtf8(text), where(element_, name));
    struct stat info {};
    // lstat does not follow a symbolic link, so a link does not count as a regular file here. The
    // size must equal count elements exactly: 1000 doubles need 8000 bytes.
    return ::lstat(toUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) / elementSize == count &&
           static_cast<std::uint64_t>(info.st_size) % elementSize == 0;
  } catch (const std::exception&) {
    // Names that confinedSideFile refuses count as unable to hold the array.
    return false;
  }
}

template <typename T>
void XmlElement::readArray(const std::wstring& name, T* values, std::size_t count) const {
  const std::string what = where(element_, name);
  const XmlValue source = attribute(name);
  // Inline or side file is chosen by count, as writeArray chose, so the reader must pass the count
  // the array was written with.
  if (count <= kMaxInlineArray) {
    const std::string text = pugi::xml_attribute(element_.attribute(toUtf8(name).c_str())).value();
    const char* p = text.data();
    const char* end = p + text.size();
    std::size_t n = 0;
    while (true) {
      while (p < end && isBlank(*p)) ++p;
      if (p == end) break;
      const char* word = p;
      while (p < end && !isBlank(*p)) ++p;
      // Thrown on the first surplus word, before that word is parsed.
      if (n == count)
        throw std::runtime_error(what + " holds more than the " + std::to_string(count) + " values expected");
      if (!parseValue(word, p, values[n]))
        throw std::runtime_error(what + " holds '" + std::string(word, p) + "', which is not a value of its kind");
      ++n;
    }
    if (n != count)
      throw std::runtime_error(what + " holds " + std::to_string(n) + " of the " + std::to_string(count) +
                               " values expected");
    return;
  }
  const XmlDocument& document = requireDocument(element_, what);
  const std::wstring path = confinedSideFile(document, source.getString(), what);
  const std::string fileWhat = "The side file '" + toUtf8(path) + "' of " + what.substr(4);
  // Opened and read as data files are (a run's Stop ends an open or a read that waits).
  const DataFileOpening opened = openDataFile(path, O_NOFOLLOW);
  if (opened.fd < 0) throw std::runtime_error(fileWhat + " cannot be opened: " + systemErrorText(opened.error));
  const int fd = opened.fd;
  const struct stat& info = opened.status;
  // Failures are held as text so the descriptor is closed before throwing.
  std::string failure;
  const std::size_t size = count * sizeof(T);
  // Type and exact size come from the open descriptor's status, before any byte is read.
  if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != size) {
    failure = "it holds " + std::to_string(info.st_size) + " bytes, not the " + std::to_string(size) + " expected";
  } else {
    try {
      const std::string bytes = readWholeDataFile(fd, path, size, size);
      if (bytes.size() != size) {
        failure = "it holds " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(size) + " expected";
      } else if constexpr (std::is_same_v<T, bool>) {
        // Any non-zero byte reads as true.
        for (std::size_t i = 0; i < count; ++i) values[i] = bytes[i] != 0;
      } else {
        std::memcpy(values, bytes.data(), size);
      }
    } catch (const std::runtime_error& e) {
      ::close(fd);
      if (dynamic_cast<const ComError*>(&e) != nullptr) throw;  // a stop
      // Other read errors are rewrapped with the file's name.
      throw std::runtime_error(fileWhat + " cannot be read: " + e.what());
    }
  }
  ::close(fd);
  if (!failure.empty()) throw std::runtime_error(fileWhat + " cannot be read: " + failure);
}

// These typed entry points instantiate the templates for float, double and bool within this file.
void XmlElement::writeFloatArray(const std::wstring& name, const float* values, std::size_t count) {
  writeArray(name, values, count);
}
void XmlElement::writeDoubleArray(const std::wstring& name, const double* values, std::size_t count) {
  writeArray(name, values, count);
}
void XmlElement::writeBoolArray(const std::wstring& name, const bool* values, std::size_t count) {
  writeArray(name, values, count);
}
void XmlElement::readFloatArray(const std::wstring& name, float* values, std::size_t count) const {
  readArray(name, values, count);
}
void XmlElement::readDoubleArray(const std::wstring& name, double* values, std::size_t count) const {
  readArray(name, values, count);
}
void XmlElement::readBoolArray(const std::wstring& name, bool* values, std::size_t count) const {
  readArray(name, values, count);
}

}  // namespace orvane
