#include "automation/class_table.h"

#include "automation/classification_target.h"
#include "automation/column_object.h"
#include "automation/data_source_object.h"
#include "automation/model_object.h"
#include "automation/stat_calculator.h"
#include "automation/value_list.h"
#include "idl/automation.h"

namespace orvane {

// Registration runs in this order. FieldDescriptr is deliberately absent: its objects come
// only from DataSource.fieldDescriptors. AggregationCalculator goes sixth, SlowScanRecognizer
// and DT05102006 last, when they are built.
std::vector<ClassEntry> automationClassTable() {
  return {
      creatableClass<CModel, idl::ModelClass>(),
      creatableClass<CColumn, idl::ColumnClass>(),
      creatableClass<CDataSource, idl::DataSourceClass>(),
      creatableClass<CClassificationTarget, idl::ClassificationTargetClass>(),
      creatableClass<CValueList, idl::ValueListClass>(),
      creatableClass<CStatCalculator, idl::StatCalculatorClass>(),
  };
}

}  // namespace orvane
