#include "console/pages/common/train_result_rows.h"

#include "console/runs/run_strings.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {

void TrainResultRows::fetchRow(std::int32_t row, Variant& data) {
  const TrainResult& r = rows_.at(static_cast<std::size_t>(row));
  const wchar_t* status = r.successful ? run_text::kSuccessful : r.stopped ? run_text::kStopped : run_text::kFailed;
  data = makeBstrArray({r.name, status, r.details});
}

}  // namespace orvane
