// The built module registered with the built registrar into a temporary registry, then
// objects created from it by ProgID and class id through the loader.
#include <dlfcn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "automation/data_source_object.h"
#include "idl/automation.h"
#include "platform/ado/catalog.h"
#include "platform/com/activation.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"
#include "tests/automation/automation_test_support.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

using testing::failureOf;
using testing::listKeys;
using testing::RegistryScope;
using Keys = std::set<std::wstring>;

// Runs the registrar program through the shell with its output discarded and returns its exit
// code, or -1 when it did not exit normally, for example when a signal killed it.
int runRegistrar(const std::string& arguments) {
  const int status = std::system((std::string(ORVANE_REGSVR_PROGRAM) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The keys of one class, as the registration of the module lists them.
Keys keysOf(const std::wstring& name, const std::wstring& clsid, const std::wstring& module) {
  // Entries are key paths, with "|=" and data for a default value and "|Name=" for a named value.
  // Each class has a versioned ProgID ending in ".1", a version-independent ProgID whose CurVer
  // names the versioned one, and a CLSID key with both ProgIDs, Programmable, an
  // apartment-threaded InprocServer32 naming the module, and the type library.
  const std::wstring progId = L"OrvaneAutomation." + name;
  const std::wstring key = L"CLSID\\" + clsid;
  return {progId + L".1", progId + L".1|=" + name + L" Class", progId + L".1\\CLSID", progId + L".1\\CLSID|=" + clsid,
          progId, progId + L"|=" + name + L" Class", progId + L"\\CLSID", progId + L"\\CLSID|=" + clsid,
          progId + L"\\CurVer", progId + L"\\CurVer|=" + progId + L".1",
          key, key + L"|=" + name + L" Class",
          key + L"\\ProgID", key + L"\\ProgID|=" + progId + L".1",
          key + L"\\VersionIndependentProgID", key + L"\\VersionIndependentProgID|=" + progId,
          key + L"\\Programmable",
          key + L"\\InprocServer32", key + L"\\InprocServer32|=" + module,
          key + L"\\InprocServer32|ThreadingModel=Apartment",
          key + L"\\TypeLib", key + L"\\TypeLib|={CC5AD421-160D-4786-9AE1-0498464ED7AE}"};
}

class AutomationModuleRegistration : public ::testing::Test {
 protected:
  // Each test runs against its own temporary registry, and this reads that registry's classes
  // root.
  RegistryKey classes() const { return scope_.registry().root(RootKey::ClassesRoot); }
  RegistryScope scope_;
};

TEST_F(AutomationModuleRegistration, RegistrarWritesExactlyTheClassKeysAndRemovesThem) {
  // The registration stores an absolute module path, so the expected InprocServer32 value is
  // compared with the resolved path; realpath allocates with malloc, hence the free below.
  char* resolved = ::realpath(ORVANE_AUTOMATION_MODULE, nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::wstring module = fromUtf8(resolved);
  ::free(resolved);

  ASSERT_EQ(runRegistrar(ORVANE_AUTOMATION_MODULE), 0);
  // The CLSID parent key is listed as well, so it starts the expected set; the nine classes then
  // add their keys.
  Keys expected = {L"CLSID"};
  for (const auto& [name, clsid] : std::vector<std::pair<std::wstring, Guid>>{
           {L"Model", idl::ModelClass::clsid},
           {L"Column", idl::ColumnClass::clsid},
           {L"DataSource", idl::DataSourceClass::clsid},
           {L"ClassificationTarget", idl::ClassificationTargetClass::clsid},
           {L"ValueList", idl::ValueListClass::clsid},
           {L"AggregationCalculator", idl::AggregationCalculatorClass::clsid},
           {L"StatCalculator", idl::StatCalculatorClass::clsid},
           {L"SlowScanRecognizer", idl::SlowScanRecognizerClass::clsid},
           {L"DT05102006", idl::DT05102006Class::clsid}}) {
    expected.merge(keysOf(name, guidText(clsid), module));
  }
  EXPECT_EQ(listKeys(classes()), expected);

  ASSERT_EQ(runRegistrar(std::string(ORVANE_AUTOMATION_MODULE) + " /u"), 0);
  // Unregistering with /u removes every class key written above.
  EXPECT_EQ(listKeys(classes()), Keys{L"CLSID"});  // the CLSID key itself stays
}

TEST_F(AutomationModuleRegistration, RegistrarReportsWhatWentWrong) {
  // Exit code 1 for no module or two modules, 3 for a file that cannot be loaded, and 4 for a
  // library that loads but is not the automation module; none of these runs leaves any key behind.
  EXPECT_EQ(runRegistrar(""), 1);
  EXPECT_EQ(runRegistrar("a.so b.so"), 1);
  EXPECT_EQ(runRegistrar("/nonexistent/liborvane_none.so"), 3);
  EXPECT_EQ(runRegistrar("libm.so.6"), 4);
  EXPECT_TRUE(listKeys(classes()).empty());
}

TEST_F(AutomationModuleRegistration, ObjectsComeFromTheLoadedModuleByProgIdAndClassId) {
  ASSERT_EQ(runRegistrar(ORVANE_AUTOMATION_MODULE), 0);
  {
    // Created by version-independent ProgID; the average of 1, 2, 3 and 4 is 10 / 4 = 2.5.
    ComPtr<Dispatch> calculator = createInstance(L"OrvaneAutomation.StatCalculator");
    ASSERT_TRUE(calculator);
    for (int v : {1, 2, 3, 4}) callMethod(*calculator, L"processNumber", {Variant(std::int32_t{v})});
    EXPECT_EQ(getProperty(*calculator, L"average"), Variant(2.5));
    // Created by class id and interface; it reports error info for its own interface only, not for
    // IDispatch.
    ComPtr<Dispatch> list = createInstance(idl::ValueListClass::clsid, idl::ValueListClass::iid);
    EXPECT_TRUE(list->supportsErrorInfo(idl::ValueListClass::iid));
    EXPECT_FALSE(list->supportsErrorInfo(IID_IDispatch));
    EXPECT_TRUE(createInstance(L"OrvaneAutomation.DataSource.1"));
    EXPECT_TRUE(createInstance(L"OrvaneAutomation.Column"));
    EXPECT_TRUE(createInstance(L"OrvaneAutomation.Model"));
    EXPECT_TRUE(createInstance(idl::ClassificationTargetClass::clsid, idl::ClassificationTargetClass::iid));

    // The loader's copy of the module counts the objects alive.
    void* loaded = ::dlopen(ORVANE_AUTOMATION_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    // RTLD_NOLOAD returns the copy the loader already holds without loading another.
    // DllCanUnloadNow gives S_FALSE while the calculator and list are alive and S_OK once both are
    // released, because the objects from the EXPECT_TRUE lines were already released as
    // temporaries.
    auto* canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction*>(::dlsym(loaded, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    calculator = nullptr;
    list = nullptr;
    EXPECT_EQ(canUnloadNow(), S_OK);
    ::dlclose(loaded);
  }
  // A class that was never registered fails with REGDB_E_CLASSNOTREG by class id and with
  // CO_E_CLASSSTRING by ProgID.
  EXPECT_EQ(failureOf([] { createInstance(idl::FieldDescriptrClass::clsid); }), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(failureOf([] { createInstance(L"OrvaneAutomation.FieldDescriptr"); }), CO_E_CLASSSTRING);
}

TEST_F(AutomationModuleRegistration, ADataSourceOfTheLoadedModuleResolvesAsAnArgumentHere) {
  ASSERT_EQ(runRegistrar(ORVANE_AUTOMATION_MODULE), 0);
  const std::wstring database =
      L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + scope_.folder().wide("hosts.mdb");
  ado::Catalog::create(database);
  auto connection = makeCom<ado::Connection>();
  connection->open(database);
  connection->execute(L"create table hosts (name text)");
  connection->execute(L"insert into hosts values ('alpha')");

  // This object comes from the module the loader opened, not from the code linked into the test.
  ComPtr<Dispatch> loaded = createInstance(L"OrvaneAutomation.DataSource");
  callMethod(*loaded, L"Open", {Variant(L"hosts"), Variant(database), Variant(std::int32_t{0}), Variant(std::int32_t{1})});
  // The stream inside an object of the other copy of the module, as another object of this one
  // would take it.
  DataSource& stream = resolveDataSourceArgument(Variant::fromDispatch(ComPtr<Unknown>(loaded)));
  // The single row inserted above is readable through the stream of the other copy.
  EXPECT_EQ(stream.getValue(L"name"), Variant(L"alpha"));
}

TEST(AutomationModuleClassObjects, RefuseClassesOutsideTheTable) {
  ClassFactory* factory = nullptr;
  // The module's class table in this binary refuses a class it does not list and leaves the out
  // pointer null.
  EXPECT_EQ(automationModule().getClassObject(idl::FieldDescriptrClass::clsid, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(automationModule().getClassObject(idl::DataSourceClass::clsid, IID_IClassFactory, &factory), S_OK);
  // held takes its own reference, so releasing the out reference leaves held as the only owner.
  ComPtr<ClassFactory> held(factory);
  factory->release();
  EXPECT_TRUE(held->createInstance(idl::DataSourceClass::iid));
  // The DataSource factory refuses another class's interface with E_NOINTERFACE.
  EXPECT_EQ(failureOf([&] { held->createInstance(idl::ValueListClass::iid); }), E_NOINTERFACE);
}

}  // namespace
}  // namespace orvane
