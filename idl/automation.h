// The classes of the automation module (liborvane_automation.so): class ids, interface ids,
// ProgIDs and the member tables of their dispatch interfaces.
//
// Each class is a spec struct (see platform/com/dispatch.h): clsid, iid, progId (without the
// ".1" version), description, module(), and members<T>() binding the interface's names and
// dispatch ids to the implementing class T. Ids and member order are the interfaces' own:
// scripts and the console rely on them.
#pragma once

#include "platform/com/com_module.h"
#include "platform/com/guid.h"
#include "platform/com/member_table.h"

namespace orvane::idl {

// The id and display name of the module's type library; none of the class specs below refer to
// them, so they change independently of any class's clsid or iid.
inline constexpr Guid kAutomationTypeLibrary = guid("CC5AD421-160D-4786-9AE1-0498464ED7AE");
inline constexpr const wchar_t* kAutomationTypeLibraryName = L"OrvaneAutomation 1.0 Type Library";

}  // namespace orvane::idl

namespace orvane {
// The module's one ComModule (automation/automation_module.cpp).
ComModule& automationModule();
}  // namespace orvane

namespace orvane::idl {

// Base of every spec in this header. Its one member, module(), forwards to automationModule(), so
// each derived spec reports the same ComModule without naming it.
struct AutomationClass {
  static ComModule& module() { return automationModule(); }
};

struct ModelClass : AutomationClass {
  static constexpr Guid clsid = guid("29DDD287-64DE-4310-80CF-50DBC1C1B889");
  static constexpr Guid iid = guid("4794EF75-450D-4228-AF36-9FC36911F989");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.Model";
  static constexpr const wchar_t* description = L"Model Class";
  template <class T>
  static MemberTable<T> members() {
    // Built on each call to members(). Only getDataSource uses it here, with three defaults:
    // missing, then two 32-bit integer zeros.
    const Variant missing = Variant::missing();
    // Each builder call adds one member and returns the table, so the chain yields the whole table
    // in one expression. get binds a reader only, put a writer only, property a reader and a
    // writer, and method a callable. Script names need not match T's: getNamedParameter calls
    // T::namedParameter and getDataSource calls T::dataSource.
    return MemberTable<T>()
        .get(L"columns", 1, &T::columns)
        .method(L"tokenizeData", 2, &T::tokenizeData)
        .property(L"name", 3, &T::name, &T::setName)
        .method(L"getNamedParameter", 4, &T::namedParameter)
        .method(L"getDataSource", 5, &T::dataSource, {missing, Variant(std::int32_t{0}), Variant(std::int32_t{0})})
        .method(L"copyClassifiedData", 6, &T::copyClassifiedData)
        .property(L"samplingPercentage", 7, &T::samplingPercentage, &T::setSamplingPercentage)
        .property(L"holdoutPercentage", 8, &T::holdoutPercentage, &T::setHoldoutPercentage)
        .method(L"saveTrainedClusterData", 9, &T::saveTrainedClusterData)
        .method(L"loadTrainedClusterData", 10, &T::loadTrainedClusterData)
        .method(L"hasTrainedClusterData", 11, &T::hasTrainedClusterData)
        .property(L"modelFolder", 12, &T::modelFolder, &T::setModelFolder);
  }
};

struct ColumnClass : AutomationClass {
  static constexpr Guid clsid = guid("340A08D0-862E-4B98-A26A-F559DC97AB20");
  static constexpr Guid iid = guid("CD885D16-B15D-4992-8FD4-367B49236FF1");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.Column";
  static constexpr const wchar_t* description = L"Column Class";
  template <class T>
  static MemberTable<T> members() {
    // Both entries are get only, so through this interface a script can read a column's name and
    // isDiscrete but can set neither.
    return MemberTable<T>().get(L"name", 1, &T::name).get(L"isDiscrete", 2, &T::isDiscrete);
  }
};

struct DataSourceClass : AutomationClass {
  static constexpr Guid clsid = guid("E1CBE9A7-3D78-4F66-9AC6-F5F8BCCEC609");
  static constexpr Guid iid = guid("6F4E41E9-6879-45E8-B0CA-B22B9AF5386B");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.DataSource";
  static constexpr const wchar_t* description = L"DataSource Class";
  template <class T>
  static MemberTable<T> members() {
    // Open is capitalised unlike its neighbours, yet it binds to T::open.
    // impl_getInProcClassInstance also appears on ClassificationTarget, with id 10. Ids belong to
    // each interface, so the same name may carry different ids.
    return MemberTable<T>()
        .method(L"atEof", 1, &T::atEof)
        .method(L"moveNext", 2, &T::moveNext)
        .method(L"getValue", 3, &T::getValue)
        .method(L"close", 4, &T::close)
        .method(L"Open", 5, &T::open)
        .method(L"impl_getInProcClassInstance", 6, &T::inProcClassInstance)
        .get(L"fieldDescriptors", 7, &T::fieldDescriptors);
  }
};

struct ClassificationTargetClass : AutomationClass {
  static constexpr Guid clsid = guid("841645A6-4CDC-4F3F-BED5-72AB41DB0DA2");
  static constexpr Guid iid = guid("A7B65266-73D7-4752-82EB-AB10435243FB");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.ClassificationTarget";
  static constexpr const wchar_t* description = L"ClassificationTarget Class";
  template <class T>
  static MemberTable<T> members() {
    const Variant missing = Variant::missing();
    // startNewSequence gets one missing default, clearUp one 32-bit zero, and runSQLStatements two
    // missing values. clusterGUID binds T::clusterGuid and runSQLStatements binds
    // T::runSqlStatements. impl_rawJetTarget is put only, so a script can set it but not read it
    // back.
    return MemberTable<T>()
        .get(L"connection", 1, &T::connection)
        .method(L"startNewSequence", 2, &T::startNewSequence, {missing})
        .property(L"modelName", 3, &T::modelName, &T::setModelName)
        .property(L"clusterGUID", 4, &T::clusterGuid, &T::setClusterGuid)
        .method(L"setStandardTopmostNames", 5, &T::setStandardTopmostNames)
        .method(L"setupSelfFor", 6, &T::setupSelfFor)
        .method(L"clearUp", 7, &T::clearUp, {Variant(std::int32_t{0})})
        .method(L"runSQLStatements", 8, &T::runSqlStatements, {missing, missing})
        .property(L"mainTableName", 9, &T::mainTableName, &T::setMainTableName)
        .method(L"impl_getInProcClassInstance", 10, &T::inProcClassInstance)
        .put(L"impl_rawJetTarget", 11, &T::setRawJetTarget)
        .property(L"modelFolder", 12, &T::modelFolder, &T::setModelFolder)
        .property(L"targetFolder", 13, &T::targetFolder, &T::setTargetFolder);
  }
};

struct ValueListClass : AutomationClass {
  static constexpr Guid clsid = guid("035B9A45-773A-4DC6-BA9C-9A835A39DE13");
  static constexpr Guid iid = guid("E66695A0-C2B3-408A-A598-6A41E0041984");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.ValueList";
  static constexpr const wchar_t* description = L"ValueList Class";
  template <class T>
  static MemberTable<T> members() {
    // values has both a reader and a writer, so a script may replace the whole list through
    // setValues as well as read it.
    return MemberTable<T>().property(L"values", 1, &T::values, &T::setValues).method(L"check", 2, &T::check);
  }
};

struct AggregationCalculatorClass : AutomationClass {
  static constexpr Guid clsid = guid("18735596-7DD3-459F-88BB-84DD28B88CBF");
  static constexpr Guid iid = guid("DA9E5103-234D-49F5-91A4-0A135F0F3256");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.AggregationCalculator";
  static constexpr const wchar_t* description = L"AggregationCalculator Class";
  template <class T>
  static MemberTable<T> members() {
    // Ids 1 to 9 are the same as in AggregationCalculatorSpec in idl/automation_analysers.h, which
    // shares this clsid and iid. processDataSource (10) and processDenseWindows (11) appear only
    // in this table. samplingPercentage and holdoutPercentage sit at 3 and 4 here but at 7 and 8
    // on Model, so a cached id holds only for its own interface.
    return MemberTable<T>()
        .property(L"groupingColumns", 1, &T::groupingColumns, &T::setGroupingColumns)
        .property(L"timeInterval", 2, &T::timeInterval, &T::setTimeInterval)
        .property(L"samplingPercentage", 3, &T::samplingPercentage, &T::setSamplingPercentage)
        .property(L"holdoutPercentage", 4, &T::holdoutPercentage, &T::setHoldoutPercentage)
        .property(L"eventHandler", 5, &T::eventHandler, &T::setEventHandler)
        .method(L"processRow", 6, &T::processRow)
        .property(L"timeColumnName", 7, &T::timeColumnName, &T::setTimeColumnName)
        .property(L"primaryKey", 8, &T::primaryKey, &T::setPrimaryKey)
        .property(L"distinctColumns", 9, &T::distinctColumns, &T::setDistinctColumns)
        .method(L"processDataSource", 10, &T::processDataSource)
        .method(L"processDenseWindows", 11, &T::processDenseWindows);
  }};

struct StatCalculatorClass : AutomationClass {
  static constexpr Guid clsid = guid("EF0B5453-174A-4A06-BAF4-0995BB200886");
  static constexpr Guid iid = guid("2238E0D5-6944-4B11-8535-E7432CAD64B2");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.StatCalculator";
  static constexpr const wchar_t* description = L"StatCalculator Class";
  template <class T>
  static MemberTable<T> members() {
    // processNumber is the one method. average, dispersion, maxValue, minValue and count are get
    // only, so a script can read these results but never set them.
    return MemberTable<T>()
        .method(L"processNumber", 1, &T::processNumber)
        .get(L"average", 2, &T::average)
        .get(L"dispersion", 3, &T::dispersion)
        .get(L"maxValue", 4, &T::maxValue)
        .get(L"minValue", 5, &T::minValue)
        .get(L"count", 6, &T::count);
  }
};

// Declared by the module but neither registered nor creatable: its objects come only from
// DataSource.fieldDescriptors.
struct FieldDescriptrClass : AutomationClass {
  static constexpr Guid clsid = guid("08B7CFC5-0F0E-49AD-8C93-F6FC214BF73F");
  static constexpr Guid iid = guid("D0E72C33-61D7-4890-870C-E8DD406F3D9E");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.FieldDescriptr";
  static constexpr const wchar_t* description = L"FieldDescriptr Class";
  template <class T>
  static MemberTable<T> members() {
    // The fieldDescriptors list that hands these objects out is get only, but name and adoType
    // both have writers, so a script can change a descriptor it has received.
    return MemberTable<T>()
        .property(L"name", 1, &T::name, &T::setName)
        .property(L"adoType", 2, &T::adoType, &T::setAdoType);
  }
};

struct SlowScanRecognizerClass : AutomationClass {
  static constexpr Guid clsid = guid("9217C7A0-4C14-4D0F-B3B7-7BE6A2A4CDE9");
  static constexpr Guid iid = guid("9B48DDF1-7E0D-428B-8A4E-BC93957C0910");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.SlowScanRecognizer";
  static constexpr const wchar_t* description = L"SlowScanRecognizer Class";
  template <class T>
  static MemberTable<T> members() {
    // samplingPercentage and holdoutPercentage take ids 9 and 10 here, after processRow at 8. A
    // member keeps its place in the interface's order whatever its kind. processDataSource (11) is
    // absent from SlowScanRecognizerSpec in idl/automation_analysers.h, which has the same clsid
    // and iid.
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
        .property(L"holdoutPercentage", 10, &T::holdoutPercentage, &T::setHoldoutPercentage)
        .method(L"processDataSource", 11, &T::processDataSource);
  }};

struct DT05102006Class : AutomationClass {
  static constexpr Guid clsid = guid("205844DC-B4AF-4185-A2D0-2354B8057607");
  static constexpr Guid iid = guid("53DE40D2-2047-42DA-9304-5F7B15AC5C78");
  static constexpr const wchar_t* progId = L"OrvaneAutomation.DT05102006";
  static constexpr const wchar_t* description = L"DT05102006 Class";
  template <class T>
  static MemberTable<T> members() {
    // analizeDataSource sits at 3 among the properties and keeps that spelling. groupingColumn (5)
    // and groupingColumn1 (10) are separate properties with their own setters. oneSequencePerEvent
    // (11) is absent from DT05102006Spec in idl/automation_analysers.h, whose table stops at 10.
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
        .property(L"groupingColumn1", 10, &T::groupingColumn1, &T::setGroupingColumn1)
        .property(L"oneSequencePerEvent", 11, &T::oneSequencePerEvent, &T::setOneSequencePerEvent);
  }};

}  // namespace orvane::idl
