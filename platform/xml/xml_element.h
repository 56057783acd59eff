// XmlElement: one element of a document and its attributes, as the model documents read and
// write them; number arrays in attributes (number_array.cpp).
//
// Number arrays: up to kMaxInlineArray elements the attribute holds the numbers as text
// separated by single spaces (floats and doubles "%.10g", booleans "1"/"0"); larger arrays go
// to a binary side file beside the document (raw little-endian data, no header) and the
// attribute holds the side file's name. Side files are confined to the document's folder: the
// attribute names only a file (a stored path is reduced to its last component), symbolic links
// are not followed, and a new side file is written for every write (the one it replaces is
// deleted once the document is saved, and an unsaved one when the document is discarded), so
// a document on disk never names a half-written or newer side file.
//
// A handle: copies refer to the same element. One thread at a time, as its document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xml/xml_document.h"
#include "platform/xml/xml_value.h"

namespace orvane {

class XmlElement {
 public:
  static constexpr std::size_t kMaxInlineArray = 0xFFFF;

  // An empty element throws ComError E_POINTER.
  explicit XmlElement(XmlNode element);

  XmlNode node() const noexcept { return element_; }

  // The attribute; attribute_missing "Missing attribute; name=<name>" when absent.
  XmlValue attribute(const std::wstring& name) const;
  // The attribute, added with empty text when absent.
  XmlValue ensureAttribute(const std::wstring& name);
  bool isAttributeMissing(const std::wstring& name) const;
  // Removes every attribute whose name differs from name ignoring (ASCII) case (the escaped
  // companion of the one kept stays with it: xml_value.h).
  void removeAttributesExcept(const std::wstring& name);
  // Removes the attribute and its escaped companion; nothing when there is none.
  void removeAttribute(const std::wstring& name);

  // The default when the attribute is missing, else its value (conversion errors as XmlValue).
  std::int32_t readLong(const std::wstring& name, std::int32_t defaultValue) const;
  std::int32_t readInt(const std::wstring& name, std::int32_t defaultValue) const {
    return readLong(name, defaultValue);
  }
  bool readBool(const std::wstring& name, bool defaultValue) const;
  std::wstring readString(const std::wstring& name, const std::wstring& defaultValue) const;

  // Writes count values into the attribute (created when absent). A side file that cannot be
  // written throws std::runtime_error naming it; an element outside an XmlDocument cannot hold
  // a large array (std::runtime_error).
  void writeFloatArray(const std::wstring& name, const float* values, std::size_t count);
  void writeDoubleArray(const std::wstring& name, const double* values, std::size_t count);
  void writeBoolArray(const std::wstring& name, const bool* values, std::size_t count);
  // Fills exactly count values from the attribute (attribute_missing when absent). Text that
  // holds fewer or more than count numbers, or a word that is not a number, throws
  // std::runtime_error naming the attribute and the element; a side file that is missing,
  // unreadable, of another size than count values, a link, or named by an unsafe name throws
  // std::runtime_error naming it. values may be partly written when a read fails.
  void readFloatArray(const std::wstring& name, float* values, std::size_t count) const;
  void readDoubleArray(const std::wstring& name, double* values, std::size_t count) const;
  void readBoolArray(const std::wstring& name, bool* values, std::size_t count) const;
  // False when the attribute certainly holds fewer than count values of elementSize bytes (text
  // too short for count numbers, a side file of another size or missing), so a caller can refuse
  // a damaged count before it allocates room for it. True otherwise, a missing attribute
  // included (the read then says what is wrong).
  bool mayHoldArray(const std::wstring& name, std::size_t count, std::size_t elementSize) const;
  // The path the next side-file write of the attribute uses: the document's path, "." and a
  // new GUID (36 upper-case characters).
  std::wstring sideFilePath(const std::wstring& name) const;

 private:
  template <typename T>
  void writeArray(const std::wstring& name, const T* values, std::size_t count);
  template <typename T>
  void readArray(const std::wstring& name, T* values, std::size_t count) const;

  XmlNode element_;
};

}  // namespace orvane
