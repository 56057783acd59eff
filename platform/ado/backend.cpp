#include "platform/ado/backend.h"

#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {

class AppendThroughRows final : public PreparedAppend {
 public:
  AppendThroughRows(Backend& backend, std::wstring table, std::vector<std::wstring> names)
      : backend_(backend), table_(std::move(table)), names_(std::move(names)), values_(names_.size()) {}
  Variant append(const CellValue* const* cells) override {
    for (std::size_t i = 0; i < names_.size(); ++i) values_[i] = cellVariant(*cells[i]);
    return backend_.appendRow(table_, names_, values_);
  }

 private:
  Backend& backend_;
  std::wstring table_;
  std::vector<std::wstring> names_;
  std::vector<Variant> values_;
};

}  // namespace

std::unique_ptr<PreparedAppend> Backend::prepareAppend(const std::wstring& table,
                                                       const std::vector<std::wstring>& names) {
  return std::make_unique<AppendThroughRows>(*this, table, names);
}

std::vector<Variant> Backend::readRow(const std::wstring& /*table*/, const Variant& /*key*/) {
  throw ComError(adErrFeatureNotAvailable, L"Rows of this connection cannot be read back by their key.",
                 kAdoErrorSource);
}

}  // namespace orvane::ado
