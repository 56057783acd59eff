/*
 * Each PropertyRef getter asks the category for the item through the finder method named and reads
 * that item's value property. getText and getInteger first ask getPropertyType which kind the id
 * is, which costs one more call. A finder that returns no object becomes ComError E_INVALIDARG.
 */
#include "console/pages/common/property_access.h"

#include <stdexcept>

#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

// The values getPropertyType returns; kind() is compared against these.
enum Kind : std::int32_t { kString = 0, kSecret = 1, kPath = 2, kCheckBox = 3, kChoice = 4, kPopupEditor = 5 };

}  // namespace

std::int32_t PropertyRef::kind() const {
  return toInt32(callMethod(*category_, L"getPropertyType", {Variant(id_)}));
}

ComPtr<Dispatch> PropertyRef::find(const wchar_t* finder) const {
  ComPtr<Dispatch> item = dispatchOf(callMethod(*category_, finder, {Variant(id_)}));
  if (!item) throw ComError(E_INVALIDARG, L"The page has no property " + std::to_wstring(id_) + L".");
  return item;
}

std::wstring PropertyRef::stringValue() const {
  return toText(getProperty(*find(L"findStringProperty"), L"value"));
}

std::wstring PropertyRef::getText() const {
  switch (kind()) {
    case kString:
      return stringValue();
    case kSecret:
      return toText(getProperty(*find(L"findSecretProperty"), L"value"));
    case kPath:
      return toText(getProperty(*find(L"findPathProperty"), L"value"));
    case kChoice: {
      const ComPtr<Dispatch> choice = find(L"findChoiceProperty");
      const std::int32_t selected = toInt32(getProperty(*choice, L"value"));
      const Variant choices = getProperty(*choice, L"choices");
      // A choices value that is not a one-dimensional array yields empty text.
      if (!(choices.vt() & VT_ARRAY)) return {};
      const SafeArray& entries = choices.array();
      if (entries.dimensions() != 1) return {};
      // selected counts from the array's lower bound: with bounds 1..3 and selected 2 the entry
      // read is 3; a selected of -1 or one past the upper bound yields empty text.
      const std::int64_t at = entries.lowerBound(1) + selected;
      if (selected < 0 || at > entries.upperBound(1)) return {};
      return toText(entries.at({at}));
    }
    default:
      return {};
  }
}

bool PropertyRef::getBool() const { return toInt32(getProperty(*find(L"findBoolProperty"), L"value")) != 0; }

std::int32_t PropertyRef::getInteger() const {
  if (kind() == kChoice) return toInt32(getProperty(*find(L"findChoiceProperty"), L"value"));
  const std::wstring text = stringValue();
  // An empty string item is refused with this message before any conversion.
  if (text.empty()) throw std::runtime_error("Integer Value expected");
  return toInt32(Variant(text));
}

float PropertyRef::getFloat() const { return changeType(Variant(stringValue()), VT_R4).r4(); }

double PropertyRef::getDouble() const { return toDouble(Variant(stringValue())); }

void PropertyRef::setBool(bool on) const { putProperty(*find(L"findBoolProperty"), L"value", Variant::fromBool(on)); }

}  // namespace orvane
