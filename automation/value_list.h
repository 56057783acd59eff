// CValueList: a list of values that answers whether a value is in it, comparing as automation
// compares (numbers by value across types, text ignoring case in the user locale).
//
// values is normally a one-dimensional array; it is stored as given, whatever its type, and
// check reads it: EMPTY is the empty list, a value that is no array or an array of more than
// one dimension makes check fail with E_UNEXPECTED. Members run under the method guard.
// Single-apartment.
#pragma once

#include <cstdint>

#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CValueList : public AutomationObject<CValueList, idl::ValueListClass> {
 public:
  Variant values() const { return values_; }
  void setValues(const Variant& values) { values_ = values.deref(); }
  // -1 when value equals an element, else 0 (NULL equals nothing).
  std::int32_t check(const Variant& value) const;

 private:
  Variant values_;
};

}  // namespace orvane
