/*
 * Stores Variant values as elements and reads them back. Writers check the value first, then set
 * "vt" from the dereferenced value and its text through XmlValue. Readers take "vt", return EMPTY
 * and NULL directly, and convert the text for any other type. The list functions pair elements of
 * one name with a vector of values.
 */
#include "platform/xml/variant_element.h"

#include "platform/oleaut/conversion.h"
#include "platform/xml/xml_element.h"
#include "platform/xml/xml_value.h"

namespace orvane {

void writeVariantValue(XmlNode element, const Variant& value) {
  checkStorableVariant(value);
  XmlElement e(element);
  // A by-reference value is stored as the value it refers to, under that value's own type.
  const Variant& v = value.deref();
  e.ensureAttribute(L"vt").setLong(v.vt());
  XmlValue(element).setVariant(v);
}

XmlNode writeVariantElement(XmlNode parent, const std::wstring& name, const Variant& value, bool appendNew) {
  checkStorableVariant(value);
  XmlNode element = appendNew ? appendChildElement(parent, name) : ensureChildElement(parent, name);
  writeVariantValue(element, value);
  return element;
}

void writeVariantList(XmlNode element, const std::wstring& name, const std::vector<Variant>& values) {
  for (const Variant& v : values) checkStorableVariant(v);
  removeAllChildren(element);
  for (const Variant& v : values) writeVariantValue(appendChildElement(element, name), v);
}

Variant readVariantValue(const XmlNode& element) {
  const XmlElement e(element);
  const std::int32_t vt = e.attribute(L"vt").getLong();
  if (vt == VT_EMPTY) return Variant();
  if (vt == VT_NULL) return Variant::null();
  return variantFromStoredText(vt, XmlValue(element).getString());
}

void readVariantElement(const XmlNode& node, const std::wstring& name, Variant& out) {
  out = readVariantValue(requireChildElement(node, name));
}

void readVariantList(const XmlNode& element, const std::wstring& name, std::vector<Variant>& out) {
  out.clear();
  for (const XmlNode& child : descendantElements(element, name)) out.push_back(readVariantValue(child));
}

}  // namespace orvane
