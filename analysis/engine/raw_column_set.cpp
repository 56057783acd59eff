/*
 * Keeps the source columns that are not model columns, sorted case-insensitively by name, and
 * turns each row value into one double and back. The constructors call add for each name, which
 * inserts in sorted order and skips a name already present, and then call number once to store
 * each column's position. encodeValue codes a value by its column's numeric flag: a dictionary
 * index for text-like columns, found through the codes cache before the dictionary, or the number
 * itself through numberCode. decodeValue and dictionaryValue invert that coding.
 */
#include "analysis/engine/raw_column_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/base/model_columns.h"
#include "analysis/base/variant_utilities.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

namespace {

// ADO type numbers that decodeValue branches on; they are among the numeric cases of
// isNumericAdoType.
constexpr std::int32_t kAdoDate = 7;
constexpr std::int32_t kAdoSingle = 4;
constexpr std::int32_t kAdoUnsignedInt = 19;

// Comparator for std::lower_bound, taking the stored column first and the searched name second; it
// holds the columns_ order, which ignores case.
bool nameLess(const std::shared_ptr<RawColumn>& column, const std::wstring& name) {
  return compareNoCase(column->name, name) < 0;
}

}  // namespace

bool isNumericAdoType(std::int32_t adoType) noexcept {
  switch (adoType) {
    case 2:   // small integer
    case 3:   // integer
    case 4:   // single
    case 5:   // double
    case 7:   // date
    case 16:  // tiny integer
    case 17:  // unsigned tiny integer
    case 18:  // unsigned small integer
    case 19:  // unsigned integer
      return true;
    default:
      return false;
  }
}

// A field whose name the model columns hold gets no raw column, and a name repeated among the
// fields keeps the type of its first occurrence.
RawColumnSet::RawColumnSet(const FieldDescriptors& fields, const ModelColumns& columns) {
  for (const FieldDescriptor& field : fields) {
    if (!columns.hasColumn(field.name)) add(field.name, field.type);
  }
  // Positions are stored only once every column is in, because each sorted insertion shifts the
  // columns after it.
  number();
}

RawColumnSet::RawColumnSet(const std::vector<std::wstring>& names,
                           const std::vector<FieldType>& fieldTypes) {
  // Extra entries of the longer sequence are ignored: three names and two types give two columns.
  const std::size_t n = std::min(names.size(), fieldTypes.size());
  for (std::size_t i = 0; i < n; ++i) add(names[i], fieldTypes[i]);
  number();
}

void RawColumnSet::add(const std::wstring& name, const FieldType& type) {
  // Binary search for the first column not sorting before name, e.g. "beta" lands between "Alpha"
  // and "Gamma"; if that column equals name ignoring case, as "ALPHA" would, nothing is added.
  auto at = std::lower_bound(columns_.begin(), columns_.end(), name, nameLess);
  if (at != columns_.end() && equalNoCase((*at)->name, name)) return;
  auto column = std::make_shared<RawColumn>();
  column->name = name;
  column->fieldType = type;
  // The numeric flag is fixed here from the ADO type and chooses the coding path of every later
  // encodeValue and decodeValue call.
  column->isNumeric = isNumericAdoType(type.adoType);
  // Inserting before the found position keeps columns_ sorted; index stays 0 until number() runs.
  columns_.insert(at, std::move(column));
}

void RawColumnSet::number() {
  for (std::size_t j = 0; j < columns_.size(); ++j) {
    columns_[j]->index = static_cast<std::int32_t>(j);
  }
}

const RawColumn& RawColumnSet::column(std::int32_t j) const {
  if (j < 0 || j >= size()) throw std::out_of_range("Raw column index out of range");
  return *columns_[static_cast<std::size_t>(j)];
}

bool RawColumnSet::contains(const std::wstring& name) const noexcept {
  return indexOf(name) >= 0;
}

// Same search as add, so a name matches in any case and the result equals the column's stored
// index.
std::int32_t RawColumnSet::indexOf(const std::wstring& name) const noexcept {
  auto at = std::lower_bound(columns_.begin(), columns_.end(), name, nameLess);
  if (at == columns_.end() || !equalNoCase((*at)->name, name)) return -1;
  return static_cast<std::int32_t>(at - columns_.begin());
}

double RawColumnSet::encodeValue(std::int32_t j, const Variant& value) {
  (void)column(j);  // range check
  // column(j) has already checked j, so the mutable record can be taken directly.
  RawColumn& c = *columns_[static_cast<std::size_t>(j)];
  if (!c.isNumeric) {
    // A value seen before in the same exact form gets its stored index without searching the
    // dictionary.
    if (const std::optional<std::int32_t> known = c.codes.find(value)) return static_cast<double>(*known);
    // A new value's index from the dictionary is remembered, so the next value of that form takes
    // the fast path above.
    const std::int32_t index = c.dictionary.add(value);
    c.codes.remember(value, index);
    return static_cast<double>(index);
  }
  return numberCode(value);
}

double RawColumnSet::numberCode(const Variant& value) {
  // NULL, even behind a reference, codes as a quiet NaN, which decodeValue turns back into NULL.
  if (value.deref().isNull()) return std::numeric_limits<double>::quiet_NaN();
  if (const std::optional<double> number = binaryDouble(value)) return *number;
  // The conversion works on a copy of the dereferenced value, so the caller's variant is left
  // unchanged.
  Variant number(value.deref());
  changeVariantType(number, VT_R8, false);
  return number.r8();
}

const Variant* RawColumnSet::dictionaryValue(std::int32_t j, double coded) const {
  const RawColumn& c = column(j);
  // nullptr tells decodeValue to rebuild the value from the number itself.
  if (c.isNumeric) return nullptr;
  // NaN and fractions are no index; the range test of valueAt catches the rest.
  if (!(coded >= 0.0) || coded != std::floor(coded) ||
      coded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    throw std::out_of_range("Raw value is not a dictionary index");
  }
  return &c.dictionary.valueAt(static_cast<std::int32_t>(coded));
}

Variant RawColumnSet::decodeValue(std::int32_t j, double coded) const {
  if (const Variant* known = dictionaryValue(j, coded)) return *known;
  const RawColumn& c = column(j);
  if (std::isnan(coded)) return Variant::null();
  const std::int32_t type = c.fieldType.adoType;
  // The code of a date is its serial double, so it is wrapped back as a date.
  if (type == kAdoDate) return Variant::fromDate(coded);
  if (type == kAdoSingle || type == kAdoDouble) return Variant(coded);
  // Integer types. Round as the automation conversion does (half to even) and test the range
  // on the rounded double with both bounds, so no value wraps.
  const double rounded = std::nearbyint(coded);
  // Worked values: 2.5 rounds to 2 and 3.5 to 4, both returned as 32-bit integers; 3000000000.0
  // fails this test and becomes an unsigned integer only for type 19.
  if (rounded >= -2147483648.0 && rounded <= 2147483647.0) {
    return Variant(static_cast<std::int32_t>(rounded));
  }
  if (type == kAdoUnsignedInt && rounded >= 0.0 && rounded <= 4294967295.0) {
    return Variant(static_cast<std::uint32_t>(rounded));
  }
  // Integer codes outside both ranges come back as the unrounded double.
  return Variant(coded);
}

}  // namespace orvane
