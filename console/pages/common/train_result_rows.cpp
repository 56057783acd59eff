/*
 * Answers a row source's requests from a fixed vector of results: the row count is the vector's
 * size, and each row is built on demand as three texts.
 */
#include "console/pages/common/train_result_rows.h"

#include "console/runs/run_outcomes.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {

// Row indexes go through at(), so an index outside 0 to rowCount()-1 throws std::out_of_range
// instead of reading past the vector. The columns are, in order, name, status, and details with
// the mail outcome appended.
void TrainResultRows::fetchRow(std::int32_t row, Variant& data) {
  const TrainResult& r = rows_.at(static_cast<std::size_t>(row));
  data = makeBstrArray({r.name, statusText(r), detailsWithMail(r.details, mailOutcomeText(r.mail))});
}

}  // namespace orvane
