#include "analysis/store/dictionary_xml.h"

#include <cstring>
#include <stdexcept>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_element.h"

namespace orvane {

void writeValueDictionary(XmlNode node, const std::wstring& name, const ValueDictionary& dictionary) {
  for (std::int32_t i = 0; i < dictionary.size(); ++i) checkStorableVariant(dictionary.valueAt(i));
  XmlNode section = ensureChildElement(node, name);
  removeAllChildren(section);
  for (std::int32_t i = 0; i < dictionary.size(); ++i) {
    const Variant& value = dictionary.valueAt(i).deref();
    XmlElement entry(appendChildElement(section, L"DictionaryEntry"));
    entry.ensureAttribute(L"vt").setLong(value.vt() & ~VT_BYREF);
    if (!value.isEmptyOrNull()) entry.ensureAttribute(L"key").setVariant(value);
    entry.ensureAttribute(L"count").setLong(dictionary.entryAt(i).count);
  }
}

namespace {

[[noreturn]] void throwRepeatedValue(const std::wstring& name, const Variant& value) {
  throw std::runtime_error("The dictionary '" + toUtf8(name) + "' holds the value '" +
                           toUtf8(value.isNull() ? std::wstring(L"(null)") : toText(value, kLocaleEnglishUS)) +
                           "' twice");
}

// The entries' values and counts are read first and numbered together, which is much cheaper
// than entering them one by one; the failure reported is still that of the first faulty
// entry, a repeated value included.
void assignEntries(ValueDictionary& dictionary, const std::wstring& name, std::vector<Variant>& values,
                   const std::vector<std::int32_t>& counts) {
  const std::int64_t repeated = dictionary.assignDistinct(values, counts);
  if (repeated >= 0) throwRepeatedValue(name, values[static_cast<std::size_t>(repeated)]);
}

// An entry's three attributes found in one walk over its attributes (the first of each name,
// as a lookup by name finds); one that is missing is asked for by name, which says so.
struct EntryAttributes {
  pugi::xml_attribute vt, key, count;

  explicit EntryAttributes(const XmlNode& entry) {
    for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (!vt && std::strcmp(name, "vt") == 0)
        vt = a;
      else if (!key && std::strcmp(name, "key") == 0)
        key = a;
      else if (!count && std::strcmp(name, "count") == 0)
        count = a;
    }
  }
  static XmlValue present(pugi::xml_attribute found, const XmlNode& entry, const wchar_t* name) {
    return found ? XmlValue(entry, found) : XmlElement(entry).attribute(name);
  }
};

}  // namespace

void readValueDictionary(const XmlNode& node, const std::wstring& name, ValueDictionary& dictionary) {
  const XmlNode section = requireChildElement(node, name);
  const std::vector<XmlNode> entries = descendantElements(section, L"DictionaryEntry");
  std::vector<Variant> values;
  std::vector<std::int32_t> counts;
  values.reserve(entries.size());
  counts.reserve(entries.size());
  try {
    for (const XmlNode& entry : entries) {
      const EntryAttributes found(entry);
      const std::int32_t vt = EntryAttributes::present(found.vt, entry, L"vt").getLong();
      // A text is its own stored form: taken as it is, without a conversion's copy.
      auto key = [&] { return EntryAttributes::present(found.key, entry, L"key").getString(); };
      Variant value = vt == VT_BSTR                      ? Variant(key())
                      : vt != VT_EMPTY && vt != VT_NULL ? variantFromStoredText(vt, key())
                                                        : Variant::null();
      counts.push_back(EntryAttributes::present(found.count, entry, L"count").getLong());
      values.push_back(std::move(value));
    }
  } catch (...) {
    ValueDictionary readBefore;
    assignEntries(readBefore, name, values, counts);
    throw;
  }
  ValueDictionary loaded;
  assignEntries(loaded, name, values, counts);
  dictionary = std::move(loaded);
}

void writeTimePeriod(XmlNode element, const TimePeriod& period) {
  XmlElement e(element);
  e.ensureAttribute(L"variety").setLong(period.variety());
  if (period.variety() == TimePeriod::kFixedDates) {
    e.ensureAttribute(L"startDate").setDate(period.storedStartDate().value());
    e.ensureAttribute(L"finishDate").setDate(period.storedFinishDate().value());
  } else if (period.variety() == TimePeriod::kLastDays) {
    e.ensureAttribute(L"nDays").setLong(period.nDays());
  }
}

void readTimePeriod(const XmlNode& element, TimePeriod& period) {
  const XmlElement e(element);
  const std::int32_t variety = e.readLong(L"variety", 0);
  if (variety == TimePeriod::kFixedDates) {
    const DateTime finish(e.attribute(L"finishDate").getDate());
    const DateTime start(e.attribute(L"startDate").getDate());
    period.setDates(start, finish);
  } else if (variety == TimePeriod::kLastDays) {
    period.setLastDays(e.attribute(L"nDays").getLong());
  }
}

}  // namespace orvane
