/*
 * Turns a recordset's columns and rows into the XML rowset document and back. Writing looks up
 * each column's ADO type in kTypeForms, picks an attribute name for each column, writes the
 * s:Schema part with one s:AttributeType per column, and then writes one z:row per row, with each
 * non-NULL value as text. Reading goes the other way: it rebuilds ColumnInfo and a TypeForm from
 * each AttributeType, then parses each row attribute back into the column's Variant type. Text
 * columns go through XmlValue in both directions so that text XML cannot hold survives. The
 * namespaced helpers at the bottom match element and attribute names by local part only.
 */
#include "platform/ado/xml_persistence.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "platform/xml/xml_value.h"

namespace orvane::ado {
namespace {

// The namespace URIs declared on the root element. Reading never compares them, because it matches
// every name by its local part.
constexpr const char* kSchemaNs = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
constexpr const char* kDataTypeNs = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr const char* kRowsetNs = "urn:schemas-microsoft-com:rowset";

// How one ADO type is written: its data type, the provider's type where the data type is
// shared, and the two flags that set the fixed and long text and binary types apart.
struct TypeForm {
  std::int32_t type;
  const char* dataType;
  const char* dbType;  // "" when none is written
  bool fixedLength;
  bool isLong;
  VarType valueType;
};

constexpr VarType kBytes = VT_ARRAY | VT_UI1;

// Each ADO type appears once, so formOfType finds one form per type. Reading takes the first match
// of each pass in formOfText, so the order decides which type wins among entries that share a data
// type. For example, "number" with an unknown provider's type and the fixed flag set reads as
// adCurrency, the first "number" entry.
constexpr TypeForm kTypeForms[] = {
    {adSmallInt, "i2", "", true, false, VT_I2},
    {adInteger, "int", "", true, false, VT_I4},
    {adSingle, "r4", "", true, false, VT_R4},
    {adDouble, "float", "", true, false, VT_R8},
    {adCurrency, "number", "currency", true, false, VT_CY},
    {adDate, "dateTime", "variantdate", true, false, VT_DATE},
    {adBSTR, "string", "bstr", false, false, VT_BSTR},
    {adBoolean, "boolean", "", true, false, VT_BOOL},
    {adVariant, "string", "variant", false, false, VT_BSTR},
    {adDecimal, "number", "decimal", true, false, VT_DECIMAL},
    {adTinyInt, "i1", "", true, false, VT_I1},
    {adUnsignedTinyInt, "ui1", "", true, false, VT_UI1},
    {adUnsignedSmallInt, "ui2", "", true, false, VT_UI2},
    {adUnsignedInt, "ui4", "", true, false, VT_UI4},
    {adBigInt, "i8", "", true, false, VT_I8},
    {adUnsignedBigInt, "ui8", "", true, false, VT_UI8},
    {adFileTime, "dateTime", "filetime", true, false, VT_DATE},
    {adGUID, "uuid", "", true, false, VT_BSTR},
    {adBinary, "bin.hex", "", true, false, kBytes},
    {adChar, "string", "str", true, false, VT_BSTR},
    {adWChar, "string", "", true, false, VT_BSTR},
    {adNumeric, "number", "numeric", true, false, VT_DECIMAL},
    {adDBDate, "date", "", true, false, VT_DATE},
    {adDBTime, "time", "", true, false, VT_DATE},
    {adDBTimeStamp, "dateTime", "timestamp", true, false, VT_DATE},
    {adVarNumeric, "number", "varnumeric", false, false, VT_DECIMAL},
    {adVarChar, "string", "str", false, false, VT_BSTR},
    {adLongVarChar, "string", "str", false, true, VT_BSTR},
    {adVarWChar, "string", "", false, false, VT_BSTR},
    {adLongVarWChar, "string", "", false, true, VT_BSTR},
    {adVarBinary, "bin.hex", "", false, false, kBytes},
    {adLongVarBinary, "bin.hex", "", false, true, kBytes},
};

// Returns nullptr for a type that is not in the table. recordsetXmlText turns that into a failure
// before it writes anything.
const TypeForm* formOfType(std::int32_t type) {
  for (const TypeForm& f : kTypeForms)
    if (f.type == type) return &f;
  return nullptr;
}

// The exact form first; files of other writers may leave out the flags, so the data type with
// the provider's type, and then the data type alone, are tried next.
const TypeForm* formOfText(const std::string& dataType, const std::string& dbType, bool fixed, bool isLong) {
  for (const TypeForm& f : kTypeForms)
    if (dataType == f.dataType && dbType == f.dbType && fixed == f.fixedLength && isLong == f.isLong) return &f;
  for (const TypeForm& f : kTypeForms)
    if (dataType == f.dataType && dbType == f.dbType) return &f;
  // In this pass a file that says the field is not fixed skips the fixed forms. For example,
  // "number" with an unknown dbtype and no flags reads as adVarNumeric, the only "number" entry
  // that is not fixed.
  for (const TypeForm& f : kTypeForms)
    if (dataType == f.dataType && (fixed || !f.fixedLength)) return &f;
  for (const TypeForm& f : kTypeForms)
    if (dataType == f.dataType) return &f;
  return nullptr;
}

// Every failure raised here carries E_FAIL and the ADO error source.
[[noreturn]] void fail(const std::wstring& text) { throw ComError(E_FAIL, text, kAdoErrorSource); }

// Names that can stand as XML attribute names as they are (ASCII only, to stay on the safe side
// of the XML name rules; "xml..." is reserved). A name ending like an escaped companion
// (XmlValue) is not one: a row's text value that XML cannot hold puts its exact text there.
bool isPlainXmlName(const std::wstring& name) {
  if (name.empty()) return false;
  // The tail that XmlValue uses for an escaped companion, taken with an empty base name so that
  // only the tail is left.
  const std::wstring companionEnd = fromUtf8(XmlValue::escapedCompanionName(""));
  // The check is on the tail after a '.', ignoring ASCII case. If a column name of that shape were
  // used as an attribute, a row's escaped text could collide with it.
  if (name.size() > companionEnd.size() && name[name.size() - companionEnd.size() - 1] == L'.' &&
      equalsAsciiNoCase(name.substr(name.size() - companionEnd.size()), companionEnd))
    return false;
  auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; };
  if (!letter(name[0])) return false;
  for (wchar_t c : name)
    if (!letter(c) && !(c >= L'0' && c <= L'9') && c != L'-' && c != L'.') return false;
  // Rejects any name that starts with "xml" in any letter case.
  return !(name.size() >= 3 && equalsAsciiNoCase(name.substr(0, 3), L"xml"));
}

// The attribute name of each column: its own name when that is a plain XML name not taken by
// an earlier column, else "c<number>" made unique among all names of the row (the real name
// then goes to rs:name). A recordset may hold two columns of one name; a row cannot hold two
// attributes of one name.
std::vector<std::string> attributeNames(const std::vector<ColumnInfo>& columns) {
  // The set is filled with every plain name first, so a generated "c<i>" can never take a name
  // that a later column uses as its own. For example, with columns "a b" and "c0", the first
  // column becomes "c0_" and the second keeps "c0".
  std::set<std::string> used;
  for (const ColumnInfo& c : columns)
    if (isPlainXmlName(c.name)) used.insert(toUtf8(c.name));
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // A second column with the same plain name falls through to a generated name. For example,
    // "id", "x", "id" gives "id", "x", "c2".
    if (isPlainXmlName(columns[i].name) && taken.insert(toUtf8(columns[i].name)).second) {
      names.push_back(toUtf8(columns[i].name));
      continue;
    }
    std::string name = "c" + std::to_string(i);
    while (used.count(name)) name += "_";
    used.insert(name);
    names.push_back(name);
  }
  return names;
}

std::string twoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string dateText(double oleDate, std::int32_t type) {
  SystemTime t;
  // A value outside the range the conversion accepts fails with DISP_E_OVERFLOW, and the caller
  // adds the field and the row to the message.
  if (!variantTimeToSystemTime(oleDate, t)) throw ComError(DISP_E_OVERFLOW, L"The date is out of range.", kAdoErrorSource);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
  std::string time = twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
  // The fraction is written only when it is not zero: "14:07:09" or "14:07:09.250".
  if (t.milliseconds) {
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", t.milliseconds);
    time += ms;
  }
  // adDBDate keeps only the date part and adDBTime keeps only the time part. Every other date type
  // joins the two with 'T'.
  if (type == adDBDate) return date;
  if (type == adDBTime) return time;
  return std::string(date) + "T" + time;
}

// "yyyy-mm-dd", "hh:mm:ss[.fff]" or both joined by 'T' (or a blank); false for anything else.
bool parseIsoDate(const std::string& text, double& oleDate) {
  // Starting values, so that a time-only text keeps this base date and a date-only text keeps
  // midnight. An empty text skips both parts and converts these values as they are.
  SystemTime t{1899, 12, 0, 30, 0, 0, 0, 0};
  const char* p = text.c_str();
  // Reads exactly that many digits and moves p past them. The terminating NUL is not a digit, so a
  // short text fails here instead of reading past its end.
  auto number = [&p](int digits, int& out) {
    out = 0;
    for (int i = 0; i < digits; ++i, ++p) {
      if (*p < '0' || *p > '9') return false;
      out = out * 10 + (*p - '0');
    }
    return true;
  };
  // The date part is only tried when the fifth character is '-'. A time-only text such as "14:07"
  // starts directly at the hour.
  const bool hasDate = text.size() >= 10 && text[4] == '-';
  if (hasDate) {
    if (!number(4, t.year) || *p++ != '-' || !number(2, t.month) || *p++ != '-' || !number(2, t.day)) return false;
    if (*p == 'T' || *p == ' ') ++p;
    else if (*p) return false;
  }
  // Seconds and the fraction are optional, so "hh:mm" is accepted. Any character left after the
  // time makes the parse fail.
  if (*p) {
    if (!number(2, t.hour) || *p++ != ':' || !number(2, t.minute)) return false;
    if (*p == ':') {
      ++p;
      if (!number(2, t.second)) return false;
      if (*p == '.') {
        ++p;
        // Each further fraction digit counts ten times less: ".25" gives 200 + 50 = 250
        // milliseconds.
        int scale = 100;
        while (*p >= '0' && *p <= '9') {
          t.milliseconds += (*p++ - '0') * scale;
          scale /= 10;
        }
      }
    }
    if (*p) return false;
  }
  // Returns false when the fields do not form a valid time, for example month 13.
  return systemTimeToVariantTime(t, oleDate);
}

// std::to_chars with no precision writes the shortest text that reads back as the same double.
// floatText does the same for a float.
std::string doubleText(double v) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string floatText(float v) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

std::string hexText(const Variant& value) {
  // A non-array value in a binary column fails as a type mismatch.
  if (!value.isArray()) throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch", kConversionErrorSource);
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const Variant& e : value.array().data()) {
    // Each element is converted to an integer and only its low 8 bits are kept, written as
    // lowercase hex: {10, 255} gives "0aff".
    const auto byte = static_cast<unsigned>(toInt32(e, kLocaleEnglishUS)) & 0xFFu;
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

bool isNumber(const Variant& v) {
  switch (v.vt()) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

// A number is saved only as itself: a field type that would change it (0.75 in an integer field,
// a 64-bit integer beyond 2^53 in a double one) fails the save rather than keep another number.
const Variant& keptExactly(const Variant& value, const Variant& kept) {
  // Only numeric sources are compared. Text, dates and booleans pass through, so their conversion
  // errors come from the conversion itself.
  if (isNumber(value) && varCmp(kept, value, kLocaleEnglishUS) != VARCMP_EQ)
    throw ComError(E_FAIL,
                   toText(value, kLocaleEnglishUS) + L" would be kept as " + toText(kept, kLocaleEnglishUS) +
                       L", not as itself",
                   kAdoErrorSource);
  return kept;
}

std::string valueText(const Variant& raw, const ColumnInfo& column, const TypeForm& form) {
  // A by-reference Variant is followed to its target before the type switch.
  const Variant& value = raw.deref();
  switch (form.valueType) {
    case VT_R8:
      // The double is compared with the original before it is written. A 64-bit integer that the
      // double cannot hold exactly compares unequal and fails the save.
      return doubleText(keptExactly(value, Variant(toDouble(value, kLocaleEnglishUS))).r8());
    case VT_R4:
      // The same check for single-precision columns, made against the converted float.
      return floatText(keptExactly(value, changeType(value, VT_R4, kLocaleEnglishUS)).r4());
    case VT_DATE:
      return dateText(toDate(value, kLocaleEnglishUS), column.type);
    case VT_BOOL:
      return toBool(value, kLocaleEnglishUS) ? "True" : "False";
    case kBytes:
      return hexText(value);
    default:  // integers, currency and decimals: plain digits
      // The value is first converted to the column's own Variant type, so an integer column
      // holding text "12" writes "12" and text that is not a number fails. Text is then made with
      // the English-US locale, so decimals use '.'.
      return toUtf8(toText(keptExactly(value, changeType(value, form.valueType, kLocaleEnglishUS)), kLocaleEnglishUS));
  }
}

// A value of a text field as text. A number there is written in digits that read back as that
// number: the automation text where it does (15 digits of a double), else the shortest text that
// does ("0.3333333333333333").
std::wstring textOfValue(const Variant& value) {
  // The automation text in English-US is used first, because it is the usual form of the value.
  std::wstring text = toText(value, kLocaleEnglishUS);
  const bool isDouble = value.vt() == VT_R8, isFloat = value.vt() == VT_R4;
  if (!isDouble && !isFloat) return text;
  const std::string digits = toUtf8(text);
  double read = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), read);
  // Kept only when the whole text parses and gives back the same number. For a float, the parsed
  // double is narrowed before the comparison.
  const bool same = parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size() &&
                    (isDouble ? read == value.r8() : static_cast<float>(read) == value.r4());
  // NaN never compares equal to itself, so without this case it would always take the shortest
  // form.
  if (same || (isDouble && std::isnan(value.r8())) || (isFloat && std::isnan(value.r4()))) return text;
  // For example, 1/3 has the automation text "0.333333333333333", which reads back as a different
  // double, so "0.3333333333333333" is written instead.
  return fromUtf8(isDouble ? doubleText(value.r8()) : floatText(value.r4()));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// false when the text does not read as the type.
bool parseValue(const std::string& text, const TypeForm& form, Variant& out) {
  switch (form.valueType) {
    case VT_R8:
    case VT_R4: {
      double d = 0;
      const char* end = text.data() + text.size();
      const auto r = std::from_chars(text.data(), end, d);
      if (r.ec != std::errc() || r.ptr != end) return false;
      // Both float kinds are parsed as a double. A VT_R4 column narrows the result afterwards.
      out = form.valueType == VT_R8 ? Variant(d) : Variant(static_cast<float>(d));
      return true;
    }
    case VT_DATE: {
      double d = 0;
      // The ISO forms that dateText writes are tried first. Any other text falls back to the
      // automation date parser with the English-US locale.
      if (!parseIsoDate(text, d) && FAILED(varDateFromStr(fromUtf8(text), kLocaleEnglishUS, 0, d))) return false;
      out = Variant::fromDate(d);
      return true;
    }
    case kBytes: {
      // Two hex digits make one byte, so an odd length cannot be binary. Digits are accepted in
      // either case.
      if (text.size() % 2) return false;
      SafeArray bytes = SafeArray::vector(static_cast<std::int64_t>(text.size() / 2), VT_UI1);
      for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.data()[i / 2] = Variant(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      out = Variant::fromArray(std::move(bytes));
      return true;
    }
    default:
      // Integers, currency, decimals and booleans go through the automation conversion of the text
      // to the column's Variant type. A failed HRESULT counts as text that does not read.
      return SUCCEEDED(variantChangeType(out, Variant(fromUtf8(text)), 0, form.valueType, kLocaleEnglishUS));
  }
}

// Local part of a possibly prefixed XML name.
const char* localName(const char* name) {
  // strrchr takes the part after the last ':'. A name without a prefix is returned whole.
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Returns a null node when nothing matches. pugixml returns null again for lookups on a null node,
// so calls can be chained without checks.
pugi::xml_node child(pugi::xml_node parent, const char* local) {
  for (pugi::xml_node c : parent.children())
    if (std::strcmp(localName(c.name()), local) == 0) return c;
  return {};
}

// Namespace declarations are skipped. Without that, "xmlns:type" would match "type".
pugi::xml_attribute attribute(pugi::xml_node node, const char* local) {
  for (pugi::xml_attribute a : node.attributes())
    if (std::strcmp(localName(a.name()), local) == 0 && std::strncmp(a.name(), "xmlns", 5) != 0) return a;
  return {};
}

// An absent attribute has the value "", which counts as false.
bool isTrue(pugi::xml_attribute a) {
  const std::string v = a.value();
  return v == "true" || v == "True" || v == "1" || v == "-1";
}

}  // namespace

std::string recordsetXmlText(const std::vector<ColumnInfo>& columns,
                             const std::vector<std::vector<Variant>>& rows) {
  // Every column's type is checked before the document is started, so an unsupported type fails
  // with no partial output.
  std::vector<const TypeForm*> forms;
  for (const ColumnInfo& c : columns) {
    const TypeForm* form = formOfType(c.type);
    if (!form)
      fail(L"The field '" + c.name + L"' has the type " + std::to_wstring(c.type) +
           L", which cannot be saved to a file.");
    forms.push_back(form);
  }
  const std::vector<std::string> names = attributeNames(columns);

  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("xml");
  root.append_attribute("xmlns:s") = kSchemaNs;
  root.append_attribute("xmlns:dt") = kDataTypeNs;
  root.append_attribute("xmlns:rs") = kRowsetNs;
  root.append_attribute("xmlns:z") = "#RowsetSchema";
  pugi::xml_node schema = root.append_child("s:Schema");
  schema.append_attribute("id") = "RowsetSchema";
  pugi::xml_node rowType = schema.append_child("s:ElementType");
  rowType.append_attribute("name") = "row";
  rowType.append_attribute("content") = "eltOnly";
  rowType.append_attribute("rs:updatable") = "true";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnInfo& c = columns[i];
    const TypeForm& form = *forms[i];
    pugi::xml_node a = rowType.append_child("s:AttributeType");
    a.append_attribute("name") = names[i].c_str();
    // rs:name is written only when the attribute name differs from the column's own name. XmlValue
    // may store it in escaped form.
    if (names[i] != toUtf8(c.name)) XmlValue(a, a.append_attribute("rs:name")).setString(c.name);
    // Column numbers are 1-based.
    a.append_attribute("rs:number") = static_cast<unsigned long long>(i + 1);
    if (c.nullable) a.append_attribute("rs:nullable") = "true";
    if (c.autoIncrement) a.append_attribute("rs:autoincrement") = "true";
    a.append_attribute("rs:writeunknown") = "true";
    pugi::xml_node d = a.append_child("s:datatype");
    d.append_attribute("dt:type") = form.dataType;
    if (*form.dbType) d.append_attribute("rs:dbtype") = form.dbType;
    // The defined size is always written, even when it is zero.
    d.append_attribute("dt:maxLength") = c.definedSize;
    if (c.precision) d.append_attribute("rs:precision") = static_cast<unsigned>(c.precision);
    if (c.scale) d.append_attribute("rs:scale") = static_cast<unsigned>(c.scale);
    if (form.fixedLength) d.append_attribute("rs:fixedlength") = "true";
    if (form.isLong) d.append_attribute("rs:long") = "true";
    // A non-nullable column is marked twice: it has no rs:nullable, and rs:maybenull is set to
    // false here.
    if (!c.nullable) d.append_attribute("rs:maybenull") = "false";
  }
  rowType.append_child("s:extends").append_attribute("type") = "rs:rowbase";

  pugi::xml_node data = root.append_child("rs:data");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    pugi::xml_node row = data.append_child("z:row");
    // A row with fewer values than there are columns leaves the missing ones absent, which reads
    // back as NULL. Values beyond the last column are ignored.
    for (std::size_t i = 0; i < columns.size() && i < rows[r].size(); ++i) {
      const Variant& v = rows[r][i].deref();
      // NULL and Empty values get no attribute at all.
      if (v.isEmptyOrNull()) continue;
      try {
        pugi::xml_attribute cell = row.append_attribute(names[i].c_str());
        // Text is data: whatever it holds is kept exactly, in escaped form where XML cannot hold it.
        if (forms[i]->valueType == VT_BSTR)
          XmlValue(row, cell).setString(textOfValue(v));
        else
          cell = valueText(v, columns[i], *forms[i]).c_str();
      } catch (const ComError& e) {
        // The HRESULT of the failed conversion is kept, and the message adds the field name and
        // the 1-based row number.
        throw ComError(e.hr(),
                       L"The value of field '" + columns[i].name + L"' in row " + std::to_wstring(r + 1) +
                           L" cannot be saved as the field's type: " + e.description(),
                       kAdoErrorSource);
      }
    }
  }
  std::ostringstream out;
  // The document is written as UTF-8 and indented with tabs.
  doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

void saveRecordsetXml(const std::wstring& path, const std::vector<ColumnInfo>& columns,
                      const std::vector<std::vector<Variant>>& rows) {
  // The whole document is built before the file is touched, so a value that cannot be saved leaves
  // any existing file as it was.
  const std::string text = recordsetXmlText(columns, rows);
  try {
    saveFileAtomically(path, text);
  } catch (const std::runtime_error& e) {
    // Write failures reported as std::runtime_error become E_FAIL, carrying the system's text.
    fail(fromUtf8(e.what()));
  }
}

LoadedRows parseRecordsetXml(const std::string& text, const std::wstring& where) {
  pugi::xml_document doc;
  // The parse offset is a byte offset into text.
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed)
    fail(L"The recordset file '" + where + L"' is not well-formed XML: " + fromUtf8(parsed.description()) +
         L" at offset " + std::to_wstring(parsed.offset) + L".");
  const pugi::xml_node root = doc.document_element();
  // Only the first Schema and, inside it, the first ElementType are read, whatever their prefixes
  // are.
  const pugi::xml_node rowType = child(child(root, "Schema"), "ElementType");
  if (!rowType) fail(L"The recordset file '" + where + L"' has no row schema.");

  LoadedRows loaded;
  std::vector<std::string> names;
  std::vector<const TypeForm*> forms;
  // Columns are taken in document order. rs:number is not read.
  for (pugi::xml_node a : rowType.children()) {
    if (std::strcmp(localName(a.name()), "AttributeType") != 0) continue;
    const pugi::xml_node d = child(a, "datatype");
    // name='...' is the attribute name in the rows; a prefixed name (rs:name) the field's own.
    const std::string name = a.attribute("name").value();
    // If several prefixed attributes have the local name "name", the last one found wins.
    pugi::xml_attribute realName;
    for (pugi::xml_attribute x : a.attributes())
      if (std::strchr(x.name(), ':') && std::strcmp(localName(x.name()), "name") == 0) realName = x;
    const TypeForm* form = formOfText(attribute(d, "type").value(), attribute(d, "dbtype").value(),
                                      isTrue(attribute(d, "fixedlength")), isTrue(attribute(d, "long")));
    // An AttributeType without name, or with a type formOfText cannot place, fails the whole load.
    if (name.empty() || !form)
      fail(L"The recordset file '" + where + L"' describes a field it cannot read ('" + fromUtf8(name) +
           L"', type '" + fromUtf8(attribute(d, "type").value()) + L"').");
    // Two columns with the same attribute name could not both be found in a row, so the file is
    // refused.
    if (std::find(names.begin(), names.end(), name) != names.end())
      fail(L"The recordset file '" + where + L"' describes the field '" + fromUtf8(name) + L"' twice.");
    ColumnInfo c;
    // The attribute name doubles as the field name unless rs:name is present.
    c.name = realName ? XmlValue(a, realName).getString() : fromUtf8(name);
    c.type = form->type;
    // An absent attribute reads as 0.
    c.definedSize = attribute(d, "maxLength").as_int();
    // Only the low 8 bits of a larger number are kept.
    c.precision = static_cast<std::uint8_t>(attribute(d, "precision").as_uint());
    c.scale = static_cast<std::uint8_t>(attribute(d, "scale").as_uint());
    // Nullability comes from the AttributeType's own flag. The datatype's maybenull is not read.
    c.nullable = isTrue(attribute(a, "nullable"));
    c.autoIncrement = isTrue(attribute(a, "autoincrement"));
    loaded.columns.push_back(std::move(c));
    names.push_back(name);
    forms.push_back(form);
  }

  auto readRow = [&](pugi::xml_node row) {
    // Every value starts as NULL, so an attribute missing from a row leaves NULL.
    std::vector<Variant> values(names.size(), Variant::null());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Row attributes are looked up by their exact names from the schema. Attributes the schema
      // does not describe are ignored.
      const pugi::xml_attribute a = row.attribute(names[i].c_str());
      if (!a) continue;
      if (forms[i]->valueType == VT_BSTR) {
        // XmlValue gives back the exact text, including any escaped companion written on save.
        values[i] = Variant(XmlValue(row, a).getString());
        continue;
      }
      if (!parseValue(a.value(), *forms[i], values[i]))
        fail(L"The recordset file '" + where + L"' holds the value '" + fromUtf8(a.value()) + L"' for field '" +
             loaded.columns[i].name + L"', which does not read as the field's type.");
    }
    loaded.rows.push_back(std::move(values));
  };
  // A file without rs:data yields the columns and no rows. Direct row elements are read, and so
  // are rows one level inside an insert element. Any other element is skipped.
  for (pugi::xml_node n : child(root, "data").children()) {
    const char* local = localName(n.name());
    if (std::strcmp(local, "row") == 0) {
      readRow(n);
    } else if (std::strcmp(local, "insert") == 0) {
      for (pugi::xml_node r : n.children())
        if (std::strcmp(localName(r.name()), "row") == 0) readRow(r);
    }
  }
  return loaded;
}

LoadedRows loadRecordsetXml(const std::wstring& path) {
  std::string text;
  // A pending interruption stops the load before any file access.
  throwIfInterruptionRequested();
  try {
    std::optional<std::string> bytes = readWholeDataFile(path, kLargestRecordsetFileBytes);
    // A read that returns no bytes is reported like a missing file.
    if (!bytes) throw std::runtime_error("Cannot read '" + toUtf8(path) + "': No such file or directory");
    text = std::move(*bytes);
  } catch (const ComError&) {
    throw;  // the read was interrupted
  } catch (const std::runtime_error& e) {
    fail(L"The recordset file cannot be read: " + fromUtf8(e.what()) + L".");
  }
  return parseRecordsetXml(text, path);
}

}  // namespace orvane::ado
