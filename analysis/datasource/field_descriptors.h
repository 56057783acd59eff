// Column descriptions of a row stream: each column's name and its type in ADO terms.
//
// FieldDescriptors is a plain value (copyable, assignable); the position of a descriptor is
// the column index of the source that produced it. Names are matched ignoring case, because
// database and log column names are case-insensitive everywhere the system reads them.
//
// Not thread-safe: one user at a time, like the sources that fill it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// ADO data type codes (DataTypeEnum) of the columns that sources compute themselves.
constexpr std::int32_t kAdoInteger = 3;
constexpr std::int32_t kAdoDouble = 5;
constexpr std::int32_t kAdoChar = 129;
constexpr std::int32_t kAdoDBTimeStamp = 135;
// Attribute bit of an ADO field that admits NULL.
constexpr std::int32_t kAdoFieldIsNullable = 0x20;

// One column's type. The typed factories describe the columns that the log sources compute;
// the ADO source fills every field from the recordset's field.
struct FieldType {
  std::int32_t adoType = 0;
  std::int32_t definedSize = 0;
  std::uint8_t precision = 0;
  std::uint8_t numericScale = 0;
  bool isNullable = false;

  FieldType() = default;
  FieldType(std::int32_t adoType_p, std::int32_t definedSize_p, std::uint8_t precision_p,
            std::uint8_t numericScale_p, bool isNullable_p)
      : adoType(adoType_p), definedSize(definedSize_p), precision(precision_p),
        numericScale(numericScale_p), isNullable(isNullable_p) {}

  // Computed columns are never NULL, so the typed factories leave isNullable false.
  static FieldType forLong() { return {kAdoInteger, 4, 0, 0, false}; }
  static FieldType forDouble() { return {kAdoDouble, 8, 10, 1, false}; }
  static FieldType forText() { return {kAdoChar, 250, 1, 1, false}; }
  static FieldType forDate() { return {kAdoDBTimeStamp, 8, 1, 1, false}; }

  friend bool operator==(const FieldType&, const FieldType&) = default;
};

struct FieldDescriptor {
  std::wstring name;
  FieldType type;

  FieldDescriptor() = default;
  FieldDescriptor(std::wstring name_p, FieldType type_p)
      : name(std::move(name_p)), type(type_p) {}
  friend bool operator==(const FieldDescriptor&, const FieldDescriptor&) = default;
};

class FieldDescriptors {
 public:
  using const_iterator = std::vector<FieldDescriptor>::const_iterator;

  FieldDescriptors() = default;
  FieldDescriptors(std::initializer_list<FieldDescriptor> items) : items_(items) {}
  explicit FieldDescriptors(std::vector<FieldDescriptor> items) : items_(std::move(items)) {}
  // The descriptors of source named by names, in the order of names (a name given twice is
  // taken twice). A name that is not a column of source throws std::runtime_error
  // "Column '<name>' is unknown"; check with containsAll first when that is not an error.
  FieldDescriptors(const FieldDescriptors& source, const std::vector<std::wstring>& names);

  // Position of the first descriptor whose name equals name ignoring case; -1 when none.
  int indexOf(const std::wstring& name) const;
  // True when indexOf finds every name (true for an empty list).
  bool containsAll(const std::vector<std::wstring>& names) const;

  void push_back(FieldDescriptor d) { items_.push_back(std::move(d)); }
  void clear() noexcept { items_.clear(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  // Unchecked, as for vector; at() throws std::out_of_range.
  const FieldDescriptor& operator[](std::size_t i) const { return items_[i]; }
  FieldDescriptor& operator[](std::size_t i) { return items_[i]; }
  const FieldDescriptor& at(std::size_t i) const { return items_.at(i); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const std::vector<FieldDescriptor>& items() const noexcept { return items_; }

  friend bool operator==(const FieldDescriptors&, const FieldDescriptors&) = default;

 private:
  std::vector<FieldDescriptor> items_;
};

}  // namespace orvane
