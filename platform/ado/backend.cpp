#include "platform/ado/backend.h"

#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {

std::vector<Variant> Backend::readRow(const std::wstring& /*table*/, const Variant& /*key*/) {
  throw ComError(adErrFeatureNotAvailable, L"Rows of this connection cannot be read back by their key.",
                 kAdoErrorSource);
}

}  // namespace orvane::ado
