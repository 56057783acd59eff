// CFieldDescriptr: one column of a DataSource object (its name and ADO type code), made only by
// DataSource.fieldDescriptors; it lives on its own, so changing it changes nothing in the
// source. A new one has the empty name and type -1. Single-apartment.
#pragma once

#include <cstdint>
#include <string>

#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CFieldDescriptr : public AutomationObject<CFieldDescriptr, idl::FieldDescriptrClass> {
 public:
  const std::wstring& name() const noexcept { return name_; }
  // Stores the text as given, also the empty one.
  void setName(const std::wstring& name) { name_ = name; }
  std::int32_t adoType() const noexcept { return adoType_; }
  void setAdoType(std::int32_t type) noexcept { adoType_ = type; }

 private:
  std::wstring name_;
  std::int32_t adoType_ = -1;
};

}  // namespace orvane
