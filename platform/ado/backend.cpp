#include "platform/ado/backend.h"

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

void typeColumnByValue(ColumnInfo& column, const Variant& value) {
  const Variant& v = value.deref();
  const auto set = [&column](std::int32_t type, std::int32_t size, std::uint8_t precision) {
    column.type = type, column.definedSize = size, column.precision = precision, column.scale = 0;
  };
  switch (v.vt()) {
    case VT_I2: case VT_I4: set(adInteger, 4, 10); break;
    case VT_I8: set(adBigInt, 8, 19); break;
    case VT_R4: case VT_R8: set(adDouble, 8, 15); break;
    case VT_BSTR: set(adVarWChar, 255, 0); break;
    default:
      if (v.vt() & VT_ARRAY) set(adLongVarBinary, 2147483647, 0);
      break;
  }
}

std::vector<Variant> Backend::readRow(const std::wstring& /*table*/, const Variant& /*key*/) {
  throw ComError(adErrFeatureNotAvailable, L"Rows of this connection cannot be read back by their key.",
                 kAdoErrorSource);
}

}  // namespace orvane::ado
