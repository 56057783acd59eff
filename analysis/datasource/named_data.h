// AbstractNamedData: a row presented as values by column name, which is all that filter
// clauses evaluate against; DataSourceNamedData presents the current row of a source.
//
// Thread rules: one thread at a time, like the source behind it.
#pragma once

#include <string>

#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class DataSource;

class AbstractNamedData {
 public:
  virtual ~AbstractNamedData() = default;
  // Value of the named column. What an unknown name does is the implementation's: the
  // source-backed view throws as DataSource::getValue does.
  virtual Variant getValue(const std::wstring& name) const = 0;
};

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
