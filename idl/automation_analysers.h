// The interfaces of the three stream analysers of OrvaneAutomation: class ids, interface ids,
// ProgIDs and the members that scripts reach by name, with their dispatch ids.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/member_table.h"

namespace orvane {

// Has the same clsid, iid, ProgID and description as AggregationCalculatorClass in
// idl/automation.h. It does not derive from AutomationClass, so unlike that spec it has no
// module().
struct AggregationCalculatorSpec {
  static constexpr Guid clsid = guid("18735596-7DD3-459F-88BB-84DD28B88CBF");
  static constexpr Guid iid = guid("DA9E5103-234D-49F5-91A4-0A135F0F3256");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.AggregationCalculator";
  static constexpr const wchar_t* description = L"AggregationCalculator Class";

  template <class T>
  static MemberTable<T> members() {
    // Ids 1 to 9 and their bindings match the first nine entries of
    // AggregationCalculatorClass::members, so for these names either table gives a caller the same
    // dispatch id. processDataSource and processDenseWindows are not listed here.
    return MemberTable<T>()
        .property(L"groupingColumns", 1, &T::groupingColumns, &T::setGroupingColumns)
        .property(L"timeInterval", 2, &T::timeInterval, &T::setTimeInterval)
        .property(L"samplingPercentage", 3, &T::samplingPercentage, &T::setSamplingPercentage)
        .property(L"holdoutPercentage", 4, &T::holdoutPercentage, &T::setHoldoutPercentage)
        .property(L"eventHandler", 5, &T::eventHandler, &T::setEventHandler)
        .method(L"processRow", 6, &T::processRow)
        .property(L"timeColumnName", 7, &T::timeColumnName, &T::setTimeColumnName)
        .property(L"primaryKey", 8, &T::primaryKey, &T::setPrimaryKey)
        .property(L"distinctColumns", 9, &T::distinctColumns, &T::setDistinctColumns);
  }
};

// Shares every id and text with SlowScanRecognizerClass in idl/automation.h. Like the other specs
// in this header, it has no module().
struct SlowScanRecognizerSpec {
  static constexpr Guid clsid = guid("9217C7A0-4C14-4D0F-B3B7-7BE6A2A4CDE9");
  static constexpr Guid iid = guid("9B48DDF1-7E0D-428B-8A4E-BC93957C0910");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.SlowScanRecognizer";
  static constexpr const wchar_t* description = L"SlowScanRecognizer Class";

  template <class T>
  static MemberTable<T> members() {
    // processRow stays at 8 between the properties, following the interface's order rather than
    // member kind. The table ends at 10, one short of SlowScanRecognizerClass, which adds
    // processDataSource at 11.
    return MemberTable<T>()
        .property(L"timestampColumn", 1, &T::timestampColumn, &T::setTimestampColumn)
        .property(L"recidColumn", 2, &T::recidColumn, &T::setRecidColumn)
        .property(L"secondsInHistory", 3, &T::secondsInHistory, &T::setSecondsInHistory)
        .property(L"minChainLength", 4, &T::minChainLength, &T::setMinChainLength)
        .property(L"portColumn", 5, &T::portColumn, &T::setPortColumn)
        .property(L"ipColumn", 6, &T::ipColumn, &T::setIpColumn)
        .property(L"dumperCallback", 7, &T::dumperCallback, &T::setDumperCallback)
        .method(L"processRow", 8, &T::processRow)
        .property(L"samplingPercentage", 9, &T::samplingPercentage, &T::setSamplingPercentage)
        .property(L"holdoutPercentage", 10, &T::holdoutPercentage, &T::setHoldoutPercentage);
  }
};

// Shares every id and text with DT05102006Class in idl/automation.h.
struct DT05102006Spec {
  static constexpr Guid clsid = guid("205844DC-B4AF-4185-A2D0-2354B8057607");
  static constexpr Guid iid = guid("53DE40D2-2047-42DA-9304-5F7B15AC5C78");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.DT05102006";
  static constexpr const wchar_t* description = L"DT05102006 Class";

  template <class T>
  static MemberTable<T> members() {
    // Ends at groupingColumn1 (10); oneSequencePerEvent at 11 exists only in DT05102006Class.
    // analizeDataSource is kept as spelled there.
    return MemberTable<T>()
        .property(L"recordIdColumn", 1, &T::recordIdColumn, &T::setRecordIdColumn)
        .property(L"timestampColumn", 2, &T::timestampColumn, &T::setTimestampColumn)
        .method(L"analizeDataSource", 3, &T::analizeDataSource)
        .property(L"targetConnection", 4, &T::targetConnection, &T::setTargetConnection)
        .property(L"groupingColumn", 5, &T::groupingColumn, &T::setGroupingColumn)
        .property(L"maxInterval", 6, &T::maxInterval, &T::setMaxInterval)
        .property(L"minInterval", 7, &T::minInterval, &T::setMinInterval)
        .property(L"shortestSequenceLength", 8, &T::shortestSequenceLength,
                  &T::setShortestSequenceLength)
        .property(L"sourceIPColumn", 9, &T::sourceIPColumn, &T::setSourceIPColumn)
        .property(L"groupingColumn1", 10, &T::groupingColumn1, &T::setGroupingColumn1);
  }
};

}  // namespace orvane
