#include "automation/value_list.h"

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array_vector.h"

namespace orvane {

std::int32_t CValueList::check(const Variant& value) const {
  Variant copy = values_;  // attach takes over what it reads; the stored list stays
  const SafeArrayVector elements = SafeArrayVector::attach(copy);
  for (std::int64_t i = 0; i < elements.size(); ++i) {
    if (varCmp(value, elements.at(i), LOCALE_USER_DEFAULT, NORM_IGNORECASE) == VARCMP_EQ) return -1;
  }
  return 0;
}

}  // namespace orvane
