#include "console/pages/common/train_result_rows.h"

#include "console/runs/run_strings.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {

void TrainResultRows::fetchRow(std::int32_t row, Variant& data) {
  const TrainResult& r = rows_.at(static_cast<std::size_t>(row));
  // A successful analysis whose report mail failed never reads plain "Successful".
  const wchar_t* status = !r.successful                                   ? (r.stopped ? run_text::kStopped : run_text::kFailed)
                          : r.mail.kind == MailOutcome::Kind::NotSent     ? run_text::kMailingFailed
                          : r.mail.kind == MailOutcome::Kind::Unconfirmed ? run_text::kMailingUnconfirmedStatus
                                                                          : run_text::kSuccessful;
  data = makeBstrArray({r.name, status, r.details});
}

}  // namespace orvane
