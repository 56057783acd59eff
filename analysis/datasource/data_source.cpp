#include "analysis/datasource/data_source.h"

#include <algorithm>
#include <stdexcept>

#include "platform/oleaut/utf8.h"

namespace orvane {

void DataSource::requiredColumns(std::vector<std::wstring>& names,
                                 std::vector<std::wstring>* optionalNames) const {
  names.clear();
  if (optionalNames) optionalNames->clear();
}

void DataSource::derivedColumns(std::vector<std::wstring>& names) const { names.clear(); }

void throwUnknownColumn(const std::wstring& name) {
  throw std::runtime_error("Column '" + toUtf8(name) + "' is unknown");
}

std::wstring spacesToUnderscores(std::wstring name) {
  std::replace(name.begin(), name.end(), L' ', L'_');
  return name;
}

}  // namespace orvane
