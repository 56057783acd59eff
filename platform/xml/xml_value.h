// XmlValue: the text of one attribute or element read and written as a typed value.
//
// Text forms (the same in every user locale): booleans "True"/"False" (read: "True", "False"
// in any case, or a number, non-zero being true); integers in plain decimal; floats and
// doubles "%.10g"; dates as US English date text (or, when that text cannot hold a date
// exactly, with fractions of a second, as the date's number); comparison operators "=", "<>", "<", "<=",
// ">", ">=", "like". An element's text is its first text child; writing it replaces all of
// the element's children by one text node.
//
// Readers that convert throw ComError with the conversion's HRESULT on text that does not
// read as the type (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW; empty text included). The checked
// enumeration readers throw std::runtime_error "Invalid Value <n> for enum <Name>" for a
// number outside the enumeration.
//
// Any text can be stored (data text holds whatever a log held). A text XML can hold is written
// as it is, as documents always held it. One it cannot hold (NUL, the other C0 controls but
// TAB, LF and CR, a surrogate, U+FFFE, U+FFFF: xml_text.h) keeps a readable stand-in in its
// place, each such character written as U+FFFD, and its exact text in escaped form
// (xmlEscapedUtf8: "\u0000" and the like, backslashes doubled) in a companion attribute of the
// element: "<name>.escaped" for the attribute <name>, "escaped" for the element's own text.
// getString reads the companion only while the stand-in beside it is the one it gives, so a
// file without companions reads exactly as it always did, and a value another program changed
// in place is read as changed. Every write replaces or removes the companion.
//
// A handle: copies refer to the same node. One thread at a time, as its document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/oleaut/variant.h"
#include "platform/xml/xml_document.h"

namespace orvane {

class XmlValue {
 public:
  // The attribute of element (its owner, which holds the attribute's companion).
  XmlValue(XmlNode element, pugi::xml_attribute attribute);
  // The element's text. An empty element throws ComError E_POINTER.
  explicit XmlValue(XmlNode element);

  // The exact text (the escaped companion's, when there is one that belongs to the text).
  std::wstring getString() const;
  bool getBool() const;
  std::int32_t getLong() const;
  std::int32_t getInt() const { return getLong(); }
  float getFloat() const;
  double getDouble() const;
  // A VT_BSTR holding the text.
  Variant getVariant() const;
  // The automation date of the text: date text (US English), else a number taken as the date
  // itself, else 0 (the null date). Only out-of-memory throws.
  double getDate() const;
  // First characters: "=" 0; "<" 2, "<=" 3, "<" and any other character 1; ">" 4, ">" and any
  // character 5; "l"/"L" 6; anything else (the empty text included) 0.
  std::int32_t getComparisonOperation() const;
  std::int32_t getMiningDataType() const;
  std::int32_t getStandardPowerDegrees() const;
  std::int32_t getDiscretizationAlgorithm() const;
  std::int32_t getKernelVariety() const;
  std::int32_t getKernelAlgorithm() const;
  std::int32_t getLearningAlgorithm() const;
  std::int32_t getDataSourceVariety() const;

  // Each writer returns the value it was given.
  // Any text; one XML cannot hold as stand-in and escaped companion (above).
  const std::wstring& setString(const std::wstring& text);
  // The UTF-8 text as it stands (numbers the caller formatted).
  void setUtf8(const std::string& text);
  bool setBool(bool v);
  std::int32_t setLong(std::int32_t v);
  std::int32_t setInt(std::int32_t v) { return setLong(v); }
  float setFloat(float v);
  double setDouble(double v);
  double setDate(double oleDate);
  // Empty text for EMPTY and NULL; R4 "%.10g"; R8 its shortest exact form (so two distinct
  // doubles never read back as one); every other type its US English text (by-reference
  // values write the value they refer to). A value checkStorableVariant refuses leaves the
  // text as it was.
  const Variant& setVariant(const Variant& v);
  // Codes 0 to 6; any other code leaves the text unchanged.
  std::int32_t setComparisonOperation(std::int32_t code);

  // "attribute 'x'" or "element 'y'", for messages.
  std::string describe() const;

  // The name of the companion attribute that holds the escaped text of the attribute
  // attributeName ("<name>.escaped"), or, for an empty name, of the element's own text
  // ("escaped").
  static std::string escapedCompanionName(std::string_view attributeName);

 private:
  // The stored UTF-8, valid while the attribute or element is unchanged.
  const char* rawText() const;
  std::string utf8Text() const;
  // Writes the text as it stands and removes any companion.
  void setRawText(const char* utf8);
  pugi::xml_attribute companion() const;
  std::int32_t getCheckedEnum(const char* name, std::initializer_list<std::int32_t> allowed) const;

  XmlNode element_;  // the element, or the attribute's owner
  pugi::xml_attribute attribute_;
};

// The value of type vt whose stored text is text (US English forms); a date may also be stored
// as its number (when its text could not hold it exactly). A failed conversion throws ComError
// with its HRESULT, a vt that is no type DISP_E_BADVARTYPE.
Variant variantFromStoredText(std::int32_t vt, const std::wstring& text);

// Refuses, before anything is written, a value that setVariant could write but the readers
// could not read back (by-reference values are judged by their target): an array throws
// std::runtime_error "Saving SafeArrays is not implemented"; objects, VT_ERROR and other
// types "Values of type <vt> cannot be stored in XML"; an infinite or NaN R4/R8 "A number that
// is not finite cannot be stored in XML".
void checkStorableVariant(const Variant& v);

}  // namespace orvane
