/*
 * Creates each analyser through the automation module's class factory. Checks the C++ type behind
 * each object, which interface reports error info, name-to-id lookup, a default property value,
 * and whether the module can unload.
 */
#include <gtest/gtest.h>

#include "automation/aggregation_calculator.h"
#include "automation/dt05102006.h"
#include "automation/slow_scan_recognizer.h"
#include "idl/automation.h"
#include "platform/com/call_by_name.h"

namespace orvane {
namespace {

// The analysers are creatable classes of the module: made by its class objects, answering their
// own interface, reached by name, and holding the module while they live.
template <class Spec>
ComPtr<Dispatch> createThroughTheModule() {
  ClassFactory* factory = nullptr;
  EXPECT_EQ(automationModule().getClassObject(Spec::clsid, IID_IClassFactory, &factory), S_OK);
  // Returning null lets ASSERT_TRUE report the failure instead of crashing on a null factory.
  if (!factory) return nullptr;
  ComPtr<ClassFactory> held(factory);
  // Drops the reference getClassObject returned, once held owns the factory.
  factory->release();
  return held->createInstance(Spec::iid);
}

TEST(AnalyserClasses, AreMadeByTheModuleAndHoldItWhileTheyLive) {
  {
    const ComPtr<Dispatch> aggregation = createThroughTheModule<idl::AggregationCalculatorClass>();
    const ComPtr<Dispatch> scans = createThroughTheModule<idl::SlowScanRecognizerClass>();
    const ComPtr<Dispatch> periods = createThroughTheModule<idl::DT05102006Class>();
    ASSERT_TRUE(aggregation && scans && periods);
    EXPECT_TRUE(queryObject<CAggregationCalculator>(aggregation));
    EXPECT_TRUE(queryObject<CSlowScanRecognizer>(scans));
    EXPECT_TRUE(queryObject<CDT05102006>(periods));
    EXPECT_TRUE(periods->supportsErrorInfo(idl::DT05102006Class::iid));
    EXPECT_FALSE(periods->supportsErrorInfo(IID_IDispatch));
    // The upper-case name resolves too, so lookup ignores case.
    EXPECT_EQ(aggregation->idOfName(L"PROCESSROW"), 6);
    EXPECT_EQ(scans->idOfName(L"holdoutPercentage"), 10);
    EXPECT_EQ(periods->idOfName(L"groupingColumn1"), 10);
    EXPECT_EQ(getProperty(*periods, L"maxInterval"), Variant(300.0));
    // While the analysers live, the module refuses to unload; after the block releases them, it
    // reports S_OK.
    EXPECT_EQ(automationModule().canUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(automationModule().canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace orvane
