#include "platform/xml/xml_value.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/number_format.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_text.h"

namespace orvane {
namespace {

constexpr std::uint16_t kFixedFlags = VARIANT_NOUSEROVERRIDE;

Variant convertText(const std::string& utf8, VarType vt) {
  return changeType(Variant(fromUtf8(utf8)), vt, kLocaleEnglishUS, kFixedFlags);
}

// US English date text, or the date's shortest exact number when the text would not read back
// as exactly this date (the text holds whole seconds only); readers take both.
std::wstring exactDateText(double oleDate) {
  std::wstring text = toText(Variant::fromDate(oleDate), kLocaleEnglishUS);
  Variant back;
  if (variantChangeType(back, Variant(text), 0, VT_DATE, kLocaleEnglishUS) < 0 || back.date() != oleDate)
    text = shortestDoubleWideText(oleDate);
  return text;
}

}  // namespace

Variant variantFromStoredText(std::int32_t vt, const std::wstring& text) {
  if (vt < 0 || vt > 0xFFFF) throw ComError(DISP_E_BADVARTYPE, L"Unknown value type", kConversionErrorSource);
  Variant out;
  const HRESULT hr = variantChangeType(out, Variant(text), VARIANT_NOUSEROVERRIDE, static_cast<VarType>(vt),
                                       kLocaleEnglishUS);
  if (hr >= 0) return out;
  if (vt == VT_DATE) {
    Variant number;
    if (variantChangeType(number, Variant(text), VARIANT_NOUSEROVERRIDE, VT_R8, kLocaleEnglishUS) >= 0 &&
        std::isfinite(number.r8()))
      return Variant::fromDate(number.r8());
  }
  return changeType(Variant(text), static_cast<VarType>(vt), kLocaleEnglishUS, VARIANT_NOUSEROVERRIDE);
}

void checkStorableVariant(const Variant& value) {
  const Variant& v = value.deref();
  switch (v.vt()) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_UI8: case VT_CY: case VT_DATE: case VT_BSTR: case VT_BOOL:
    case VT_DECIMAL:
      return;
    case VT_R4: case VT_R8:
      // The text conversion reads no infinity or NaN back.
      if (std::isfinite(v.vt() == VT_R4 ? static_cast<double>(v.r4()) : v.r8())) return;
      throw std::runtime_error("A number that is not finite cannot be stored in XML");
    default:
      if (v.isArray()) throw std::runtime_error("Saving SafeArrays is not implemented");
      throw std::runtime_error("Values of type " + std::to_string(v.vt()) + " cannot be stored in XML");
  }
}

XmlValue::XmlValue(XmlNode element, pugi::xml_attribute attribute) : element_(element), attribute_(attribute) {}

XmlValue::XmlValue(XmlNode element) : element_(element) {
  if (!element) throw ComError(E_POINTER, L"A value was read from a missing element");
}

namespace {

// NUL-terminated where it is compared with names.
constexpr std::string_view kCompanionSuffix = ".escaped";
// What a stand-in holds in place of each character XML cannot hold: U+FFFD in UTF-8.
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// True when name is "<own>.escaped", or "escaped" for an empty own. Most names differ from own
// in their first characters, where the comparison ends (a name's NUL differs from every
// character of own, so no name is read past its end).
bool isCompanionName(const char* name, std::string_view own) noexcept {
  for (const char c : own)
    if (*name++ != c) return false;
  for (const char* suffix = kCompanionSuffix.data() + (own.empty() ? 1 : 0); *suffix != '\0'; ++suffix)
    if (*name++ != *suffix) return false;
  return *name == '\0';
}

}  // namespace

std::string XmlValue::escapedCompanionName(std::string_view attributeName) {
  if (attributeName.empty()) return std::string(kCompanionSuffix.substr(1));
  std::string name(attributeName);
  name += kCompanionSuffix;
  return name;
}

pugi::xml_attribute XmlValue::companion() const {
  if (!element_) return {};
  // Asked at every read and write of a value: the names are compared in place, without a copy.
  const std::string_view own = attribute_ ? std::string_view(attribute_.name()) : std::string_view();
  for (pugi::xml_attribute a = element_.first_attribute(); a; a = a.next_attribute())
    if (isCompanionName(a.name(), own)) return a;
  return {};
}

std::string XmlValue::describe() const {
  if (attribute_) return "attribute '" + std::string(attribute_.name()) + "'";
  return "element '" + std::string(element_.name()) + "'";
}

const char* XmlValue::rawText() const { return attribute_ ? attribute_.value() : element_.child_value(); }

std::string XmlValue::utf8Text() const { return rawText(); }

void XmlValue::setRawText(const char* utf8) {
  if (const pugi::xml_attribute stale = companion()) element_.remove_attribute(stale);
  if (attribute_) {
    attribute_.set_value(utf8);
    return;
  }
  while (element_.first_child()) element_.remove_child(element_.first_child());
  if (*utf8) element_.append_child(pugi::node_pcdata).set_value(utf8);
}

std::wstring XmlValue::getString() const {
  const char* stored = rawText();
  // A companion belongs only to a stand-in, which holds U+FFFD where its text held what XML
  // cannot: any other text is read as it stands, without looking for one.
  if (std::strstr(stored, kReplacementUtf8) == nullptr) return fromUtf8(stored);
  if (const pugi::xml_attribute escaped = companion()) {
    // The companion belongs to the text only while the text is its stand-in: a value changed in
    // place by another program is read as changed.
    std::optional<std::wstring> exact = xmlUnescapedText(escaped.value());
    if (exact && xmlStandInUtf8(*exact) == stored) return std::move(*exact);
  }
  return fromUtf8(stored);
}

bool XmlValue::getBool() const { return convertText(utf8Text(), VT_BOOL).boolean(); }

std::int32_t XmlValue::getLong() const {
  // Most stored numbers are plain digits, which need neither the wide text nor the locale's
  // number rules; every other text takes the full conversion.
  const char* text = rawText();
  const bool negative = *text == '-';
  const char* digits = text + (negative ? 1 : 0);
  constexpr int kSafeDigits = 9;  // any nine digits fit
  std::int32_t magnitude = 0;
  int count = 0;
  for (; count < kSafeDigits && digits[count] >= '0' && digits[count] <= '9'; ++count)
    magnitude = magnitude * 10 + (digits[count] - '0');
  if (count > 0 && digits[count] == '\0') return negative ? -magnitude : magnitude;
  return convertText(utf8Text(), VT_I4).i4();
}

float XmlValue::getFloat() const { return convertText(utf8Text(), VT_R4).r4(); }

double XmlValue::getDouble() const { return convertText(utf8Text(), VT_R8).r8(); }

Variant XmlValue::getVariant() const { return Variant(getString()); }

double XmlValue::getDate() const {
  const Variant text(getString());
  Variant out;
  HRESULT hr = variantChangeType(out, text, 0, VT_DATE, kLocaleEnglishUS);
  if (hr == E_OUTOFMEMORY) throw ComError(E_OUTOFMEMORY);
  if (hr >= 0) return out.date();
  hr = variantChangeType(out, text, kFixedFlags, VT_R8, kLocaleEnglishUS);
  if (hr >= 0 && std::isfinite(out.r8())) return out.r8();
  return 0.0;
}

std::int32_t XmlValue::getComparisonOperation() const {
  const std::string text = utf8Text();
  if (text.empty()) return 0;
  switch (text[0]) {
    case '=': return 0;
    case '<':
      if (text.size() == 1) return 2;
      return text[1] == '=' ? 3 : 1;
    case '>': return text.size() == 1 ? 4 : 5;
    case 'l': case 'L': return 6;
    default: return 0;
  }
}

std::int32_t XmlValue::getCheckedEnum(const char* name, std::initializer_list<std::int32_t> allowed) const {
  const std::int32_t v = getLong();
  for (std::int32_t a : allowed)
    if (a == v) return v;
  throw std::runtime_error("Invalid Value " + std::to_string(v) + " for enum " + name);
}

std::int32_t XmlValue::getMiningDataType() const {
  return getCheckedEnum("MiningDataType", {0x101, 0x102, 0x104, 0x108, 0x201, 0x202});
}
std::int32_t XmlValue::getStandardPowerDegrees() const {
  return getCheckedEnum("StandardPowerDegrees", {0, 1, 2, 3, 10, 11});
}
std::int32_t XmlValue::getDiscretizationAlgorithm() const {
  return getCheckedEnum("DiscretizationAlgorithm", {0, 1, 2, 3, 4});
}
std::int32_t XmlValue::getKernelVariety() const { return getCheckedEnum("KernelVariety", {0, 1}); }
std::int32_t XmlValue::getKernelAlgorithm() const { return getCheckedEnum("KernelAlgorithm", {0, 1, 2, 3}); }
std::int32_t XmlValue::getLearningAlgorithm() const { return getCheckedEnum("LearningAlgorithm", {0, 1, 2}); }
std::int32_t XmlValue::getDataSourceVariety() const {
  return getCheckedEnum("DataSourceVariety", {0, 1, 2, 3, 4, 5});
}

const std::wstring& XmlValue::setString(const std::wstring& text) {
  if (xmlCanHoldText(text)) {
    setRawText(toUtf8(text).c_str());
    return text;
  }
  const std::string escaped = xmlEscapedUtf8(text);
  setRawText(xmlStandInUtf8(text).c_str());
  const std::string name = escapedCompanionName(attribute_ ? attribute_.name() : "");
  element_.append_attribute(name.c_str()).set_value(escaped.c_str());
  return text;
}

void XmlValue::setUtf8(const std::string& text) { setRawText(text.c_str()); }

bool XmlValue::setBool(bool v) {
  setRawText(v ? "True" : "False");
  return v;
}

std::int32_t XmlValue::setLong(std::int32_t v) {
  setRawText(std::to_string(v).c_str());
  return v;
}

float XmlValue::setFloat(float v) {
  setRawText(formatNumberG10(static_cast<double>(v)).c_str());
  return v;
}

double XmlValue::setDouble(double v) {
  setRawText(formatNumberG10(v).c_str());
  return v;
}

double XmlValue::setDate(double oleDate) {
  setString(exactDateText(oleDate));
  return oleDate;
}

const Variant& XmlValue::setVariant(const Variant& value) {
  checkStorableVariant(value);
  const Variant& v = value.deref();
  switch (v.vt()) {
    case VT_EMPTY: case VT_NULL: setRawText(""); break;
    case VT_R4: setRawText(formatNumberG10(static_cast<double>(v.r4())).c_str()); break;
    case VT_R8: setRawText(shortestDoubleText(v.r8()).c_str()); break;
    case VT_DATE: setString(exactDateText(v.date())); break;
    default: setString(toText(v, kLocaleEnglishUS)); break;
  }
  return value;
}

std::int32_t XmlValue::setComparisonOperation(std::int32_t code) {
  static const char* const texts[] = {"=", "<>", "<", "<=", ">", ">=", "like"};
  if (code >= 0 && code <= 6) setRawText(texts[code]);
  return code;
}

}  // namespace orvane
