/*
 * Tests the ComModule class table: writing and removing its registry keys, serving class
 * factories, deciding whether the module can unload, and creating objects by ProgID or CLSID.
 * testModule() is a function-local static that the tests share. It holds two class entries, both
 * made from the Widget creator, and one type library id. Registry tests run inside a RegistryScope
 * and compare sets of strings from listKeys, where the expected set lists each key path alone and
 * each value as path|name=data, with an empty name for the default value.
 */
#include "platform/com/com_module.h"

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/call_by_name.h"
#include "platform/com/com_hresult.h"
#include "platform/com/dispatch_object.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

using testing::listKeys;
using testing::RegistryScope;
using Keys = std::set<std::wstring>;

// kWidgetIid is the widget's interface id; the class-object test also passes it as a class id that
// the module does not serve. kLibrary is the type library id, and it also serves as an interface
// the widget does not answer.
constexpr Guid kWidgetClsid = guid("11111111-2222-3333-4444-555555555555");
constexpr Guid kGadgetClsid = guid("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
constexpr Guid kLibrary = guid("CC5AD421-160D-4786-9AE1-0498464ED7AE");
constexpr Guid kWidgetIid = guid("01234567-89AB-CDEF-0123-456789ABCDEF");

// Declared ahead so that WidgetSpec::module can name the module before its definition below.
ComModule& testModule();

// Gives DispatchObject the widget's interface id, its module, and a member table with one
// read-only "kind" at dispid 1.
struct WidgetSpec {
  static constexpr Guid iid = kWidgetIid;
  static ComModule& module() { return testModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>().get(L"kind", 1, &T::kind);
  }
};

class Widget : public DispatchObject<Widget, WidgetSpec> {
 public:
  std::wstring kind() const { return L"widget"; }
};

// Built on first call and shared by every test in the file. The Gadget ProgID and CLSID use the
// Widget creator too, so both classes make the same kind of object.
ComModule& testModule() {
  static ComModule module(
      {{{kWidgetClsid, L"OrvaneTest.Widget", L"Widget Class"}, creatorOf<Widget>()},
       {{kGadgetClsid, L"OrvaneTest.Gadget", L"Gadget Class"}, creatorOf<Widget>()}},
      kLibrary);
  return module;
}

// The full key set for one class: a versioned ".1" ProgID, a version-independent ProgID with
// CurVer pointing to it, and the CLSID key with both ProgIDs, Programmable, the server path with
// its apartment threading model, and the type library.
const Keys kWidgetKeys = {
    L"OrvaneTest.Widget.1",
    L"OrvaneTest.Widget.1|=Widget Class",
    L"OrvaneTest.Widget.1\\CLSID",
    L"OrvaneTest.Widget.1\\CLSID|={11111111-2222-3333-4444-555555555555}",
    L"OrvaneTest.Widget",
    L"OrvaneTest.Widget|=Widget Class",
    L"OrvaneTest.Widget\\CLSID",
    L"OrvaneTest.Widget\\CLSID|={11111111-2222-3333-4444-555555555555}",
    L"OrvaneTest.Widget\\CurVer",
    L"OrvaneTest.Widget\\CurVer|=OrvaneTest.Widget.1",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}|=Widget Class",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\ProgID",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\ProgID|=OrvaneTest.Widget.1",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\VersionIndependentProgID",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\VersionIndependentProgID|=OrvaneTest.Widget",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\Programmable",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32|=/opt/orvane/libtest.so",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32|ThreadingModel=Apartment",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\TypeLib",
    L"CLSID\\{11111111-2222-3333-4444-555555555555}\\TypeLib|={CC5AD421-160D-4786-9AE1-0498464ED7AE}",
};

// RegistryScope gives each test its own registry, and classes() opens its ClassesRoot.
class ModuleRegistration : public ::testing::Test {
 protected:
  RegistryKey classes() const { return scope_.registry().root(RootKey::ClassesRoot); }
  RegistryScope scope_;
};

TEST_F(ModuleRegistration, WritesExactlyTheClassKeysAndRemovesThem) {
  // Keys of others that registration must neither touch nor remove.
  classes().createKey(L"CLSID\\{99999999-2222-3333-4444-555555555555}").setString(L"", L"Other Class");
  classes().createKey(L".txt").setString(L"", L"txtfile");
  // The snapshot is taken before the stale key is added, so matching it after unregistering proves
  // the stale key was removed too.
  const Keys before = listKeys(classes());
  // A stale registration of the class is replaced whole, not merged.
  classes().createKey(L"CLSID\\{11111111-2222-3333-4444-555555555555}\\Stale").setString(L"x", L"y");

  ASSERT_EQ(testModule().registerServer(L"/opt/orvane/libtest.so", scope_.registry()), S_OK);
  Keys all = listKeys(classes());
  // Erasing each expected key must remove exactly one entry, so every key is present once;
  // whatever is left was written by registration.
  for (const auto& key : before) EXPECT_EQ(all.erase(key), 1u) << key;
  for (const auto& key : kWidgetKeys) EXPECT_EQ(all.erase(key), 1u) << key;
  // What is left is the gadget's registration, shaped the same.
  EXPECT_EQ(all.size(), kWidgetKeys.size());
  for (const auto& key : all)
    EXPECT_TRUE(key.find(L"Gadget") != key.npos || key.find(L"AAAAAAAA") != key.npos) << key;

  // Registering again changes nothing.
  const Keys registered = listKeys(classes());
  ASSERT_EQ(testModule().registerServer(L"/opt/orvane/libtest.so", scope_.registry()), S_OK);
  EXPECT_EQ(listKeys(classes()), registered);

  ASSERT_EQ(testModule().unregisterServer(scope_.registry()), S_OK);
  EXPECT_EQ(listKeys(classes()), before);  // the CLSID key itself stays
}

// After registering, the version-independent ProgID is pointed at another class. Unregistering
// then leaves that ProgID in place but still removes the versioned one, which was not taken over.
TEST_F(ModuleRegistration, AProgIdTakenOverByAnotherClassIsKept) {
  ASSERT_EQ(testModule().registerServer(L"/opt/orvane/libtest.so", scope_.registry()), S_OK);
  classes().createKey(L"OrvaneTest.Widget\\CLSID").setString(L"", L"{99999999-2222-3333-4444-555555555555}");
  ASSERT_EQ(testModule().unregisterServer(scope_.registry()), S_OK);
  EXPECT_TRUE(classes().openKey(L"OrvaneTest.Widget").has_value());
  EXPECT_FALSE(classes().openKey(L"OrvaneTest.Widget.1").has_value());
}

TEST_F(ModuleRegistration, AnUnwritableRegistryFails) {
  // The scope's registry is kept in registry.ini in its folder, so writing unparsable text there
  // makes registration fail with SELFREG_E_CLASS.
  scope_.folder().write("registry.ini", "this is [not a registry\n");
  EXPECT_EQ(testModule().registerServer(L"/opt/orvane/libtest.so", scope_.registry()), SELFREG_E_CLASS);
}

// Tests class objects: an id not in the table gives CLASS_E_CLASSNOTAVAILABLE and leaves the out
// pointer null, a request for IDispatch gives E_NOINTERFACE, and a null out pointer gives
// E_POINTER.
TEST(ComModuleClassObjects, ServedFromTheTableAndCountedWhileObjectsLive) {
  ComModule& module = testModule();
  ClassFactory* raw = nullptr;
  EXPECT_EQ(module.getClassObject(kWidgetIid, IID_IClassFactory, &raw), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(module.getClassObject(kWidgetClsid, IID_IDispatch, &raw), E_NOINTERFACE);
  EXPECT_EQ(module.getClassObject(kWidgetClsid, IID_IClassFactory, nullptr), E_POINTER);

  ASSERT_EQ(module.getClassObject(kWidgetClsid, IID_IClassFactory, &raw), S_OK);
  // The reference handed out through raw is released right after factory is made from it.
  ComPtr<ClassFactory> factory(raw);
  raw->release();
  ClassFactory* second = nullptr;
  ASSERT_EQ(module.getClassObject(kWidgetClsid, IID_IUnknown, &second), S_OK);
  // Asking again, even for IUnknown, returns the same class object.
  EXPECT_EQ(second, factory.get());  // class objects are kept and handed out again
  second->release();

  // With no live objects and no lock the module can unload. Two references to one widget keep it
  // loaded until the block ends, and lockServer(true) keeps it loaded until lockServer(false).
  EXPECT_EQ(module.canUnloadNow(), S_OK);
  {
    ComPtr<Dispatch> widget = factory->createInstance(kWidgetIid);
    ComPtr<Dispatch> copy = widget;
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(getProperty(*widget, L"Kind"), Variant(L"widget"));
    // Error info is reported only for the widget's own interface id.
    EXPECT_TRUE(widget->supportsErrorInfo(kWidgetIid));
    EXPECT_FALSE(widget->supportsErrorInfo(IID_IDispatch));
  }
  EXPECT_EQ(module.canUnloadNow(), S_OK);
  factory->lockServer(true);
  EXPECT_EQ(module.canUnloadNow(), S_FALSE);
  factory->lockServer(false);
  EXPECT_EQ(module.canUnloadNow(), S_OK);

  try {
    // Creating with an interface the widget does not support throws E_NOINTERFACE, and the next
    // check shows that object no longer keeps the module loaded.
    factory->createInstance(kLibrary);  // an interface the object does not answer
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
  EXPECT_EQ(module.canUnloadNow(), S_OK);  // the refused object is gone
}

// A module built over a separate ModuleCount uses that count as its lock count. A lock taken
// straight on the count blocks unloading, and the factory's lockServer raises the same count to 1.
TEST(ComModule, AModuleOverACountKeptApartAnswersFromItAndLocksIt) {
  ModuleCount count;
  ComModule module({{{kWidgetClsid, L"OrvaneTest.Widget", L"Widget Class"}, creatorOf<Widget>()}}, count);
  EXPECT_EQ(&module.lockCount(), &count);
  count.lock();  // an object made below the module's class table
  EXPECT_EQ(module.canUnloadNow(), S_FALSE);
  count.unlock();
  EXPECT_EQ(module.canUnloadNow(), S_OK);

  ClassFactory* raw = nullptr;
  ASSERT_EQ(module.getClassObject(kWidgetClsid, IID_IClassFactory, &raw), S_OK);
  ComPtr<ClassFactory> factory(raw);
  raw->release();
  factory->lockServer(true);
  EXPECT_EQ(count.count(), 1);
  EXPECT_EQ(module.canUnloadNow(), S_FALSE);
  factory->lockServer(false);
  EXPECT_EQ(module.canUnloadNow(), S_OK);
}

// Runs work and returns S_OK, or the HRESULT of a ComError it throws, so failure codes can be
// compared with EXPECT_EQ; any other exception passes through.
HRESULT failureOf(const std::function<void()>& work) {
  try {
    work();
    return S_OK;
  } catch (const ComError& e) {
    return e.hr();
  }
}

// Registers the factory in-process for the block's lifetime. Inside the block, the ProgID in any
// case and the braced CLSID string all create a widget. Once the registration ends, the ProgID
// gives CO_E_CLASSSTRING and the CLSID gives REGDB_E_CLASSNOTREG.
TEST(Activation, InProcessClassesByClassIdAndProgId) {
  RegistryScope scope;
  ComPtr<ClassFactory> factory(new FunctionClassFactory(creatorOf<Widget>()));
  {
    ClassObjectRegistration registration(kWidgetClsid, factory, L"OrvaneTest.Widget");
    for (const wchar_t* name : {L"OrvaneTest.Widget", L"orvanetest.WIDGET", L"{11111111-2222-3333-4444-555555555555}"}) {
      ComPtr<Dispatch> widget = createInstance(name);
      ASSERT_TRUE(widget);
      EXPECT_EQ(getProperty(*widget, L"kind"), Variant(L"widget"));
    }
    EXPECT_TRUE(createInstance(kWidgetClsid, kWidgetIid));
    EXPECT_EQ(failureOf([] { createInstance(kWidgetClsid, kLibrary); }), E_NOINTERFACE);
  }
  EXPECT_EQ(failureOf([] { createInstance(L"OrvaneTest.Widget"); }), CO_E_CLASSSTRING);
  EXPECT_EQ(failureOf([] { createInstance(kWidgetClsid); }), REGDB_E_CLASSNOTREG);
}

// Registers with a library path that does not exist, so ProgIDs resolve through the registry, in
// any case and in the ".1" form, while creating objects fails.
TEST(Activation, RegisteredClassesResolveThroughTheRegistry) {
  RegistryScope scope;
  const RegistryKey classes = scope.registry().root(RootKey::ClassesRoot);
  ASSERT_EQ(testModule().registerServer(L"/nonexistent/liborvane_none.so", scope.registry()), S_OK);
  EXPECT_EQ(clsidFromProgId(L"OrvaneTest.Widget"), kWidgetClsid);
  EXPECT_EQ(clsidFromProgId(L"orvanetest.gadget.1"), kGadgetClsid);
  // A version-independent ProgID with only its CurVer still resolves.
  classes.deleteKey(L"OrvaneTest.Widget\\CLSID");
  EXPECT_EQ(clsidFromProgId(L"OrvaneTest.Widget"), kWidgetClsid);
  // A CurVer loop ends.
  classes.createKey(L"Loop\\CurVer").setString(L"", L"Loop");
  EXPECT_EQ(failureOf([] { clsidFromProgId(L"Loop"); }), CO_E_CLASSSTRING);

  // Each failure comes from one step. The missing server library gives CO_E_DLLNOTFOUND. The
  // system math library lacks the entry point, giving CO_E_ERRORINDLL. Without InprocServer32 the
  // class is not registered. An unknown ProgID gives CO_E_CLASSSTRING.
  EXPECT_EQ(failureOf([] { createInstance(L"OrvaneTest.Widget"); }), CO_E_DLLNOTFOUND);
  // A library without the entry point.
  classes.openKey(L"CLSID\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\InprocServer32")->setString(L"", L"libm.so.6");
  EXPECT_EQ(failureOf([] { createInstance(kGadgetClsid); }), CO_E_ERRORINDLL);
  classes.deleteKey(L"CLSID\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\InprocServer32");
  EXPECT_EQ(failureOf([] { createInstance(L"OrvaneTest.Gadget"); }), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(failureOf([] { createInstance(L"OrvaneTest.Nothing"); }), CO_E_CLASSSTRING);
}

}  // namespace
}  // namespace orvane
