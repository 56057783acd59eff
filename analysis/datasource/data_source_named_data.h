// DataSourceNamedData: the current row of a source as named data, which is all that filter
// clauses evaluate against.
//
// Thread rules: one thread at a time, like the source behind it.
#pragma once

#include <string>

#include "analysis/base/named_data.h"

namespace orvane {

class DataSource;

// The current row of a source, for one filter evaluation. Made on the stack; it borrows the
// source, which must outlive it, and reads whatever row is current at each call.
class DataSourceNamedData final : public AbstractNamedData {
 public:
  explicit DataSourceNamedData(DataSource& source) noexcept : source_(source) {}
  Variant getValue(const std::wstring& name) const override;

 private:
  DataSource& source_;
};

}  // namespace orvane
