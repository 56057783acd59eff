// RawColumnSet: the unmodelled source columns that travel with compiled events.
//
// Each raw column is coded into one double per row: numeric columns (ADO types 2, 3, 4, 5, 7,
// 16, 17, 18, 19) hold the number itself (NULL as a quiet NaN); every other column holds the
// index of its value in the column's own ValueDictionary. Columns are numbered in
// case-insensitive name order, so the raw values of a row appear in that order.
//
// Copies share the column records, and so their dictionaries: coding a value through a copy
// extends the dictionary every copy sees.
//
// Thread rule: encodeValue extends dictionaries, so a set and all its copies are used by one
// thread at a time. Lookups by name do not modify the set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/field_descriptors.h"
#include "analysis/datasource/value_dictionary.h"
#include "analysis/engine/exact_value_codes.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class ModelColumns;

struct RawColumn {
  std::wstring name;
  bool isNumeric = false;
  FieldType fieldType;
  ValueDictionary dictionary;  // text values of a non-numeric column
  ExactValueCodes codes;       // the dictionary's indices of values met, by their exact form
  std::int32_t index = 0;      // position among the raw columns
};

// One field of a recordset as the result views read it: a name and a type (all zero by
// default).
struct AdoFieldInfo {
  std::wstring name;
  FieldType type;
};

// True for the ADO types coded as numbers: small integer, integer, single, double, date, tiny
// integer, unsigned tiny, unsigned small and unsigned integer. Currency, decimal, numeric,
// boolean and big integer go through a dictionary.
bool isNumericAdoType(std::int32_t adoType) noexcept;

class RawColumnSet {
 public:
  RawColumnSet() = default;
  // One raw column for every field that is not a model column (ModelColumns::hasColumn).
  RawColumnSet(const FieldDescriptors& fields, const ModelColumns& columns);
  // One raw column per pair of the two sequences, stopping at the shorter one.
  RawColumnSet(const std::vector<std::wstring>& names, const std::vector<FieldType>& fieldTypes);

  std::int32_t size() const noexcept { return static_cast<std::int32_t>(columns_.size()); }
  bool empty() const noexcept { return columns_.empty(); }
  // The column at position j (0 .. size()-1); out of range throws std::out_of_range.
  const RawColumn& column(std::int32_t j) const;

  // Case-insensitive lookup.
  bool contains(const std::wstring& name) const noexcept;
  // Position of the column of that name; -1 when there is none.
  std::int32_t indexOf(const std::wstring& name) const noexcept;

  // Codes a value of column j: non-numeric columns give the value's dictionary index (the
  // value is added, and counted, when new; a value met before in the same form is not looked
  // up in the dictionary again); numeric columns give NaN for NULL and otherwise
  // the value converted to double (a value that cannot be converted throws ComError and
  // changes nothing). j out of range throws std::out_of_range.
  double encodeValue(std::int32_t j, const Variant& value);
  // The code of a value of a numeric column, as encodeValue gives it; reads nothing of a set,
  // so any thread may code numbers.
  static double numberCode(const Variant& value);

  // The value a code stands for: non-numeric columns give the dictionary value (a code that
  // is not an index of the dictionary throws std::out_of_range); numeric columns give NULL
  // for NaN, a date for ADO type 7, a double for types 4 and 5, and for the integer types a
  // 32-bit integer when the rounded value fits (unsigned 32-bit for type 19 when it fits
  // that), else the double itself, so no value is lost or wrapped.
  Variant decodeValue(std::int32_t j, double coded) const;
  // For a non-numeric column, the dictionary's own value that decodeValue gives a copy of;
  // nullptr for numeric columns. Same failures as decodeValue.
  const Variant* dictionaryValue(std::int32_t j, double coded) const;

 private:
  void add(const std::wstring& name, const FieldType& type);
  void number();

  // Sorted by name, case-insensitively; a name given twice keeps its first column.
  std::vector<std::shared_ptr<RawColumn>> columns_;
};

}  // namespace orvane
