/*
 * Looks up the stored data source of a family's configuration and, only when it loads and can be
 * reached, returns its columns.
 */
#include "console/pages/common/training_source.h"

#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/source_factory.h"

namespace orvane {

FieldDescriptors trainingSourceFields(ModelFamily& family) {
  DataSourceDescription description;
  // Either a failed load or a source that is reported unavailable gives an empty set of columns,
  // so callers cannot tell the two cases apart.
  if (!family.configuration().loadDataSource(description, true, false) || !isDataSourceAvailable(description))
    return {};
  return getDataSourceFields(description);
}

}  // namespace orvane
