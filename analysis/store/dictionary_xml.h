// Value dictionaries and time periods as XML.
//
//   dictionary  <name><DictionaryEntry vt key count/>...</name>, one entry per value in index
//               order; "key" is the value's text (XmlValue::setVariant: US English, doubles in
//               their shortest exact form, so distinct keys never merge on reload); no "key"
//               for EMPTY and NULL, which both read back as NULL
//   period      attributes "variety" (1 fixed dates, 2 the last N days), "startDate" and
//               "finishDate" (variety 1), "nDays" (variety 2)
//
// Argument order: the node first, then the name, then the value written or filled.
// One thread at a time, as the document.
#pragma once

#include <string>

#include "analysis/base/time_period.h"
#include "analysis/datasource/value_dictionary.h"
#include "platform/xml/xml_document.h"

namespace orvane {

// Writes the dictionary as the child element name of node (created when absent, its children
// replaced). A value that cannot be stored (checkStorableVariant) throws before anything
// changes.
void writeValueDictionary(XmlNode node, const std::wstring& name, const ValueDictionary& dictionary);

// Replaces dictionary by the entries of node's child element name. A missing child throws
// ComError E_POINTER; a missing "vt", "key" (for a value) or "count" attribute_missing; a key
// or count that does not convert ComError; two entries holding one value (the later would
// take the earlier's index) std::runtime_error. On failure dictionary is unchanged.
void readValueDictionary(const XmlNode& node, const std::wstring& name, ValueDictionary& dictionary);

// Writes "variety", then the attributes of that variety (those of the other variety already
// on the element stay).
void writeTimePeriod(XmlNode element, const TimePeriod& period);
// Sets period from element: variety 1 needs "startDate" and "finishDate", variety 2 "nDays"
// (attribute_missing otherwise); any other variety leaves period unchanged.
void readTimePeriod(const XmlNode& element, TimePeriod& period);

}  // namespace orvane
