// Variant elements: an automation value stored as an element with the attribute "vt" (its
// type, decimal) and, unless the value is EMPTY or NULL, its text (XmlValue::setVariant: US
// English forms, doubles in their shortest exact form). Filter arguments, precedent values and
// schema properties are stored this way.
//
// Argument order (one for every caller): node or parent first, then the element name, then the
// value.
//
// One thread at a time, as the document.
#pragma once

#include <string>
#include <vector>

#include "platform/oleaut/variant.h"
#include "platform/xml/xml_document.h"

namespace orvane {

// Writes value as a variant element: a new child appended when appendNew is true, else the
// parent's first child of that name (created when absent). Returns the element. A value that
// checkStorableVariant refuses throws before anything is added or changed.
XmlNode writeVariantElement(XmlNode parent, const std::wstring& name, const Variant& value, bool appendNew);
// Writes value onto the element itself ("vt" and the text; an EMPTY or NULL value leaves no
// text). Refusals as writeVariantElement.
void writeVariantValue(XmlNode element, const Variant& value);
// Removes every child of element, then appends one variant element called name per value.
// Every value is checked before anything is removed.
void writeVariantList(XmlNode element, const std::wstring& name, const std::vector<Variant>& values);

// The value of a variant element: "vt" is required (attribute_missing); 0 and 1 give EMPTY
// and NULL; any other type converts the text with the US English conversion (ComError with
// the conversion's HRESULT when it does not read, DISP_E_BADVARTYPE for a type that is no
// value type).
Variant readVariantValue(const XmlNode& element);
// Reads the node's first child element of that name into out; a missing child throws ComError
// E_POINTER (out unchanged).
void readVariantElement(const XmlNode& node, const std::wstring& name, Variant& out);
// Clears out, then appends the value of every element of that name below element, at any
// depth, in document order.
void readVariantList(const XmlNode& element, const std::wstring& name, std::vector<Variant>& out);

}  // namespace orvane
