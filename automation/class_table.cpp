/*
 * Lists the automation module's creatable classes. Each entry pairs a class's clsid, ProgID and
 * description from its idl spec with a creator of the implementing type, and the returned vector's
 * order is the order of registration.
 */
#include "automation/class_table.h"

#include "automation/aggregation_calculator.h"
#include "automation/classification_target.h"
#include "automation/column_object.h"
#include "automation/data_source_object.h"
#include "automation/dt05102006.h"
#include "automation/model_object.h"
#include "automation/slow_scan_recognizer.h"
#include "automation/stat_calculator.h"
#include "automation/value_list.h"
#include "idl/automation.h"

namespace orvane {

// Registration runs in this order. FieldDescriptr is deliberately absent: its objects come
// only from DataSource.fieldDescriptors.
std::vector<ClassEntry> automationClassTable() {
  // Adding a class takes one creatableClass line here and its header among the includes above.
  return {
      creatableClass<CModel, idl::ModelClass>(),
      creatableClass<CColumn, idl::ColumnClass>(),
      creatableClass<CDataSource, idl::DataSourceClass>(),
      creatableClass<CClassificationTarget, idl::ClassificationTargetClass>(),
      creatableClass<CValueList, idl::ValueListClass>(),
      creatableClass<CAggregationCalculator, idl::AggregationCalculatorClass>(),
      creatableClass<CStatCalculator, idl::StatCalculatorClass>(),
      creatableClass<CSlowScanRecognizer, idl::SlowScanRecognizerClass>(),
      creatableClass<CDT05102006, idl::DT05102006Class>(),
  };
}

}  // namespace orvane
