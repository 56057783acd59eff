/*
 * Reads, adds and removes the attributes of one element, wrapping each attribute found in an
 * XmlValue together with its element. Lookups go through findAttribute, which skips building a
 * UTF-8 string for short ASCII names. Only ensureAttribute checks that a name is one XML can hold;
 * the other calls simply find nothing for a name no attribute can carry. The escaped companion
 * that XmlValue keeps beside a value is removed or kept along with its attribute.
 */
#include "platform/xml/xml_element.h"

#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/text_case.h"
#include "platform/xml/xml_text.h"

namespace orvane {
namespace {

// Attribute names are nearly always short ASCII words, which are their own UTF-8: those are
// looked up without building a string.
pugi::xml_attribute findAttribute(const XmlNode& element, const std::wstring& name) {
  // The buffer has room for 31 characters and the terminating NUL, so a name of 32 characters or
  // more takes the UTF-8 path below.
  char ascii[32];
  if (name.size() < sizeof ascii) {
    std::size_t i = 0;
    // Copying stops at the first character outside ASCII, and the buffer is used only when every
    // character was copied (i reached the size).
    for (; i < name.size() && name[i] >= 0 && name[i] < 0x80; ++i) ascii[i] = static_cast<char>(name[i]);
    if (i == name.size()) {
      ascii[i] = '\0';
      return element.attribute(ascii);
    }
  }
  return element.attribute(toUtf8(name).c_str());
}

}  // namespace

XmlElement::XmlElement(XmlNode element) : element_(element) {
  if (!element) throw ComError(E_POINTER, L"A missing element was used");
}

XmlValue XmlElement::attribute(const std::wstring& name) const {
  const pugi::xml_attribute a = findAttribute(element_, name);
  if (!a) throw attribute_missing("Missing attribute; name=" + toUtf8(name));
  return XmlValue(element_, a);
}

XmlValue XmlElement::ensureAttribute(const std::wstring& name) {
  // Throws before anything changes when the name holds a character XML cannot store, because an
  // appended attribute would be written into the file.
  const std::string utf8 = xmlTextUtf8(name, "An attribute name");
  pugi::xml_attribute a = element_.attribute(utf8.c_str());
  if (!a) a = element_.append_attribute(utf8.c_str());
  return XmlValue(element_, a);
}

bool XmlElement::isAttributeMissing(const std::wstring& name) const {
  return !findAttribute(element_, name);
}

void XmlElement::removeAttributesExcept(const std::wstring& name) {
  // The kept attribute keeps its exact text, which may be in its companion.
  const std::wstring companion = fromUtf8(XmlValue::escapedCompanionName(toUtf8(name)));
  // Names are collected first and removed afterwards, because removing inside the loop would drop
  // the attribute the loop is standing on.
  std::vector<std::string> doomed;
  for (pugi::xml_attribute a : element_.attributes()) {
    const std::wstring attributeName = fromUtf8(a.name());
    // Both comparisons ignore case, so for name "Id" the attributes "ID" and "id.escaped" are kept
    // too.
    if (!equalNoCase(attributeName, name) && !equalNoCase(attributeName, companion)) doomed.emplace_back(a.name());
  }
  for (const std::string& n : doomed) element_.remove_attribute(n.c_str());
}

void XmlElement::removeAttribute(const std::wstring& name) {
  const std::string utf8 = toUtf8(name);
  element_.remove_attribute(utf8.c_str());
  // The companion goes as well, so no escaped text outlives its attribute; removing an absent name
  // changes nothing.
  element_.remove_attribute(XmlValue::escapedCompanionName(utf8).c_str());
}

std::int32_t XmlElement::readLong(const std::wstring& name, std::int32_t defaultValue) const {
  // There are two lookups here: the missing check, then attribute(), which cannot throw
  // attribute_missing at this point; getLong's conversion errors still propagate.
  return isAttributeMissing(name) ? defaultValue : attribute(name).getLong();
}

bool XmlElement::readBool(const std::wstring& name, bool defaultValue) const {
  return isAttributeMissing(name) ? defaultValue : attribute(name).getBool();
}

std::wstring XmlElement::readString(const std::wstring& name, const std::wstring& defaultValue) const {
  return isAttributeMissing(name) ? defaultValue : attribute(name).getString();
}

}  // namespace orvane
