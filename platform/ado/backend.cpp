#include "platform/ado/backend.h"

#include <algorithm>

#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {

class AppendThroughRows final : public PreparedAppend {
 public:
  AppendThroughRows(Backend& backend, std::wstring table, std::vector<std::wstring> names,
                    const std::vector<CellValue>& fixed)
      : backend_(backend), table_(std::move(table)), names_(std::move(names)), values_(names_.size()),
        given_(names_.size() - fixed.size()) {
    for (std::size_t i = 0; i < fixed.size(); ++i) values_[given_ + i] = cellVariant(fixed[i]);
  }
  Variant append(const CellValue* const* cells, std::size_t rows) override {
    Variant key;
    for (std::size_t r = 0; r < rows; ++r, cells += given_) {
      for (std::size_t i = 0; i < given_; ++i) values_[i] = cellVariant(*cells[i]);
      key = backend_.appendRow(table_, names_, values_);
    }
    return key;
  }

 private:
  Backend& backend_;
  std::wstring table_;
  std::vector<std::wstring> names_;
  std::vector<Variant> values_;  // the fixed values after the given ones
  std::size_t given_;            // the names whose values the cells give
};

}  // namespace

std::unique_ptr<PreparedAppend> Backend::prepareAppend(const std::wstring& table, const std::vector<std::wstring>& names,
                                                       const std::vector<CellValue>& fixed) {
  return std::make_unique<AppendThroughRows>(*this, table, names, fixed);
}

std::wstring Backend::writtenOrderColumn(const std::wstring& table) {
  std::wstring found;
  for (const ColumnInfo& column : tableColumns(table)) {
    if (!column.autoIncrement) continue;
    if (!found.empty()) return {};
    found = column.name;
  }
  return found;
}

namespace {

// What a column typedByValues has held, ordered so that a wider kind holds the narrower
// numbers exactly: a 32-bit integer, a 64-bit one, a double; text and bytes hold no number.
enum class HeldKind { Integer, BigInt, Double, Text, Bytes };

HeldKind kindOfValue(const Variant& v) {
  switch (v.vt()) {
    case VT_I1: case VT_I2: case VT_I4: case VT_UI1: case VT_UI2: return HeldKind::Integer;
    case VT_I8: case VT_UI4: return HeldKind::BigInt;
    case VT_R4: case VT_R8: return HeldKind::Double;
    default: return (v.vt() & VT_ARRAY) ? HeldKind::Bytes : HeldKind::Text;
  }
}

HeldKind kindOfColumn(const ColumnInfo& column) {
  switch (column.type) {
    case adInteger: return HeldKind::Integer;
    case adBigInt: return HeldKind::BigInt;
    case adDouble: return HeldKind::Double;
    case adLongVarBinary: return HeldKind::Bytes;
    default: return HeldKind::Text;
  }
}

}  // namespace

void widenColumnByValue(ColumnInfo& column, const Variant& value, bool typed) {
  const Variant& v = value.deref();
  if (v.isEmptyOrNull()) return;
  HeldKind kind = kindOfValue(v);
  if (typed) {
    const HeldKind held = kindOfColumn(column);
    // Numbers widen to the kind that holds both; bytes with anything else, like text with
    // anything, keep only as text (a byte value then cannot be saved, and says so).
    if (held != kind)
      kind = held == HeldKind::Text || kind == HeldKind::Text || held == HeldKind::Bytes || kind == HeldKind::Bytes
                 ? HeldKind::Text
                 : std::max(held, kind);
  }
  const auto set = [&column](std::int32_t type, std::int32_t size, std::uint8_t precision) {
    column.type = type, column.definedSize = size, column.precision = precision, column.scale = 0;
  };
  switch (kind) {
    case HeldKind::Integer: set(adInteger, 4, 10); break;
    case HeldKind::BigInt: set(adBigInt, 8, 19); break;
    case HeldKind::Double: set(adDouble, 8, 15); break;
    case HeldKind::Text: set(adVarWChar, 255, 0); break;
    case HeldKind::Bytes: set(adLongVarBinary, 2147483647, 0); break;
  }
}

std::vector<Variant> Backend::readRow(const std::wstring& /*table*/, const Variant& /*key*/) {
  throw ComError(adErrFeatureNotAvailable, L"Rows of this connection cannot be read back by their key.",
                 kAdoErrorSource);
}

}  // namespace orvane::ado
