/*
 * Each lookup goes to whatever row of the borrowed source is current.
 */
#include "analysis/datasource/data_source_named_data.h"

#include "analysis/datasource/data_source.h"

namespace orvane {

Variant DataSourceNamedData::getValue(const std::wstring& name) const {
  return source_.getValue(name);
}

}  // namespace orvane
