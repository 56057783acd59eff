// AbstractNamedData: a row presented as values by column name, which is all that filter
// clauses evaluate against. The current row of a data source is presented by
// DataSourceNamedData (analysis/datasource/data_source_named_data.h).
//
// Thread rules: one thread at a time, like whatever stands behind the row.
#pragma once

#include <string>

#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class AbstractNamedData {
 public:
  virtual ~AbstractNamedData() = default;
  // Value of the named column. What an unknown name does is the implementation's: the
  // source-backed view throws as DataSource::getValue does.
  virtual Variant getValue(const std::wstring& name) const = 0;
};

}  // namespace orvane
