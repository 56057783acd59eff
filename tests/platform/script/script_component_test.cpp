#include "platform/script/script_component.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/activation.h"
#include "platform/com/call_by_name.h"
#include "platform/com/class_factory.h"
#include "platform/com/dispatch_object.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/script_moniker.h"
#include "script_test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using ScriptComponentTest = testing::ScriptFolderTest;

// A host object for scripts: a property, a method, and a hook that sets the run's stop flag.
// The line of the sample fixture that holds the text.
int lineOf(const std::string& text) {
  std::ifstream in(fs::path(ORVANE_FIXTURES_DIR) / "scripts" / "sample.wsc");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  return 0;
}

class Counter : public DispatchObject<Counter> {
 public:
  static MemberTable<Counter> members() {
    return MemberTable<Counter>()
        .property(L"count", 1, &Counter::count, &Counter::setCount)
        .method(L"add", 2, &Counter::add)
        .method(L"fire", 3, &Counter::fire);
  }
  std::int32_t count() const { return count_; }
  void setCount(std::int32_t v) { count_ = v; }
  std::int32_t add(std::int32_t step) {
    std::this_thread::sleep_for(pause);
    count_ += step;
    if (stopAt && count_ >= stopAt) stop->store(true);
    return count_;
  }
  // Calls a script handler by name, as the analysers call theirs: onEvent is required,
  // onMissing optional (and absent).
  Variant fire(ComPtr<Dispatch> handler) {
    NamedMember event(handler, L"ONEVENT");
    NamedMember missing(handler, L"onMissing", kOptional);
    missing.call({Variant(std::int32_t{1})});
    const Variant sum = event.call({Variant(std::int32_t{40}), Variant(std::int32_t{2})});
    return Variant(toText(sum) + L"," + toText(getProperty(*handler, L"hits")));
  }

  std::int32_t stopAt = 0;
  std::chrono::milliseconds pause{0};  // each add takes this long
  std::shared_ptr<std::atomic<bool>> stop;

 private:
  std::int32_t count_ = 0;
};

TEST_F(ScriptComponentTest, PublicPropertiesAndMethodsByName) {
  auto c = sample();
  EXPECT_EQ(c->file().progId, L"Orvane.SampleSchema");
  EXPECT_EQ(getProperty(*c, L"THRESHOLD"), Variant(0.5));  // a variable, names ignore case
  putProperty(*c, L"threshold", Variant(std::int32_t{2}));
  EXPECT_EQ(getProperty(*c, L"threshold"), Variant(std::int32_t{2}));
  EXPECT_EQ(getProperty(*c, L"label"), Variant(L"initial"));  // get_label / put_label
  putProperty(*c, L"label", Variant(L"x"));
  EXPECT_EQ(getProperty(*c, L"label"), Variant(L"label:x"));
  EXPECT_EQ(getProperty(*c, L"version"), Variant(std::int32_t{3}));
  EXPECT_EQ(failureOf([&] { putProperty(*c, L"version", Variant(std::int32_t{4})); }), DISP_E_MEMBERNOTFOUND);
  putProperty(*c, L"secret", Variant(L"s"));
  EXPECT_EQ(failureOf([&] { getProperty(*c, L"secret"); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(failureOf([&] { c->idOfName(L"nothing"); }), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"undefinedFunction"); }), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(callMethod(*c, L"resourceText", {Variant(L"SQL.create")}), Variant(L"create table t (a int)"));
  // Each component has its own heap: another binding of the same file starts afresh.
  auto other = sample();
  EXPECT_EQ(getProperty(*other, L"threshold"), Variant(0.5));
  EXPECT_EQ(getProperty(*other, L"label"), Variant(L"initial"));
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"resourceText", {Variant(L"none")}); }), DISP_E_EXCEPTION);
}

TEST_F(ScriptComponentTest, ValuesCrossBothWays) {
  auto c = sample();
  const struct {
    Variant in;
    const wchar_t* out;
  } cases[] = {
      {Variant(), L"undefined/undefined"},
      {Variant::null(), L"object/null"},
      {Variant::missing(), L"undefined/undefined"},
      {Variant::fromBool(true), L"boolean/true"},
      {Variant(std::int16_t{-7}), L"number/-7"},
      {Variant(std::uint64_t{1} << 40), L"number/1099511627776"},
      {Variant::fromCurrency({12345}), L"number/1.2345"},
      {Variant(L"text \u00e9"), L"string/text \u00e9"},
      {Variant(L"\U0001F600 pair"), L"string/\U0001F600 pair"},  // a surrogate pair inside the script
  };
  for (const auto& k : cases)
    EXPECT_EQ(callMethod(*c, L"describe", {k.in}), Variant(k.out)) << toUtf8(k.out);

  // A safe array reaches the script through VBArray, with its own bounds.
  SafeArray values(VT_VARIANT, {{3, 5}});
  for (int i = 0; i < 3; ++i) values.data()[i] = Variant(std::int32_t{i + 1});
  EXPECT_EQ(callMethod(*c, L"sumArray", {Variant::fromArray(values)}), Variant(L"6:5..7:1:1"));
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"sumArray", {Variant(std::int32_t{1})}); }), DISP_E_EXCEPTION);

  // A script array comes back as a safe array of VARIANT, nested arrays too.
  const Variant array = callMethod(*c, L"makeArray");
  ASSERT_TRUE(array.isArray());
  const SafeArray& a = array.array();
  ASSERT_EQ(a.size(), 3);
  EXPECT_EQ(a.lowerBound(1), 0);
  EXPECT_EQ(a.data()[0], Variant(std::int32_t{1}));
  EXPECT_EQ(a.data()[1], Variant(L"two"));
  ASSERT_TRUE(a.data()[2].isArray());
  EXPECT_EQ(a.data()[2].array().data()[0], Variant(3.5));
  EXPECT_TRUE(a.data()[2].array().data()[1].isNull());
}

TEST_F(ScriptComponentTest, ScriptExceptionsBecomeDispatchExceptions) {
  auto c = sample();
  std::wstring description, source;
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"fail", {Variant(L"bad input")}); }, &description, &source),
            DISP_E_EXCEPTION);
  EXPECT_EQ(source, L"sample.wsc");
  EXPECT_EQ(description, L"bad input (line " + std::to_wstring(lineOf("throw new Error(text)")) + L")");
  // A host error inside the script can be caught there, with its HRESULT and text.
  auto counter = makeCom<Counter>();
  const std::wstring caught = toText(callMethod(*c, L"failInHost", {Variant::fromDispatch(ComPtr<Unknown>(counter))}));
  EXPECT_EQ(caught.rfind(L"caught 80020005: ", 0), 0u) << toUtf8(caught);
  std::wstring missing;
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"missingMember", {Variant::fromDispatch(ComPtr<Unknown>(counter))}); }, &missing),
            DISP_E_EXCEPTION);
  EXPECT_NE(missing.find(L"doesn't support this property or method: 'noSuchMember'"), std::wstring::npos);
  // The component works on after an error.
  EXPECT_EQ(getProperty(*c, L"version"), Variant(std::int32_t{3}));
}

TEST_F(ScriptComponentTest, HostObjectsAndScriptCallbacksByName) {
  auto c = sample();
  auto counter = makeCom<Counter>();
  counter->setCount(10);
  const Variant asVariant = Variant::fromDispatch(ComPtr<Unknown>(counter));
  // obj.count = obj.count + 1 (11), obj.add(2) (13) + obj.count (13)
  EXPECT_EQ(callMethod(*c, L"useHostObject", {asVariant}), Variant(std::int32_t{26}));

  // A script object handed to the host is called by name; the absent optional member is skipped.
  const Variant handler = callMethod(*c, L"makeHandler");
  ASSERT_EQ(handler.vt(), VT_DISPATCH);
  EXPECT_EQ(callMethod(*counter, L"fire", {handler}), Variant(L"42,1"));
  EXPECT_EQ(callMethod(*counter, L"fire", {handler}), Variant(L"42,2"));
  // The same from inside the script: the host calls back into the heap that is calling it (the
  // script's global object is a handler too).
  EXPECT_EQ(callMethod(*c, L"fireFromScript", {asVariant}), Variant(L"42,1;80,10"));
  // The component itself passes as a handler too (its members are the public ones).
  EXPECT_EQ(failureOf([&] { callMethod(*counter, L"fire", {Variant::fromDispatch(ComPtr<Unknown>(c))}); }),
            DISP_E_UNKNOWNNAME);

  // Once the component is released, its objects refuse calls instead of touching a dead heap.
  ComPtr<Dispatch> kept = dispatchOf(handler);
  c = nullptr;
  EXPECT_EQ(failureOf([&] { getProperty(*kept, L"hits"); }), E_UNEXPECTED);
}

TEST_F(ScriptComponentTest, ActiveXObjectAndGetObjectCreateKnownClasses) {
  auto c = sample();
  const Guid clsid = guid("{7E0F3C39-2B43-4C63-9E3B-1C6E1C3A9B10}");
  ClassObjectRegistration registration(clsid, makeCom<FunctionClassFactory>([] { return ComPtr<Dispatch>(makeCom<Counter>()); }),
                                       L"Orvane.TestCounter");
  const Variant made = callMethod(*c, L"create", {Variant(L"Orvane.TestCounter")});
  ASSERT_NE(queryObject<Counter>(dispatchOf(made)).get(), nullptr);
  EXPECT_NE(failureOf([&] { callMethod(*c, L"create", {Variant(L"No.Such.Class")}); }), S_OK);

  // GetObject binds another component under the same roots, and refuses others.
  const Variant helper = callMethod(*c, L"bind", {Variant(moniker(dir_ / "models" / "Web" / "helper.wsc"))});
  EXPECT_EQ(callMethod(*dispatchOf(helper), L"twice", {Variant(std::int32_t{4})}), Variant(std::int32_t{8}));
  write(dir_ / "elsewhere" / "x.wsc", "<component/>");
  std::wstring description;
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"bind", {Variant(moniker(dir_ / "elsewhere" / "x.wsc"))}); }, &description),
            DISP_E_EXCEPTION);
  EXPECT_NE(description.find(L"outside the models folder"), std::wstring::npos);
}

TEST_F(ScriptComponentTest, RecordsetsBuiltSavedAndReadByScripts) {
  auto c = sample();
  const std::wstring path = fromUtf8((dir_ / "models" / "Web" / "counts-K.xmldata").string());
  EXPECT_EQ(callMethod(*c, L"buildRecordset", {Variant(path)}), Variant(std::int32_t{3}));
  EXPECT_EQ(callMethod(*c, L"readRecordset", {Variant(path)}), Variant(L"row 1=1@1,row 2=2@2,row 3=3@3"));
}

TEST_F(ScriptComponentTest, RunawayScriptsAreStopped) {
  context_.limits.timeBudget = std::chrono::milliseconds(200);
  auto c = sample();
  std::wstring description;
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"spin"); }, &description), E_ABORT);
  EXPECT_NE(description.find(L"ran longer than 0.2 s."), std::wstring::npos) << toUtf8(description);
  // A script that catches the interruption is stopped all the same.
  EXPECT_EQ(failureOf([&] { callMethod(*c, L"spinCatching"); }), E_ABORT);
  // The budget is per call: the component answers again.
  EXPECT_EQ(getProperty(*c, L"version"), Variant(std::int32_t{3}));

  // No budget: the run's stop flag, set from another thread, ends the loop.
  context_.limits.timeBudget = std::chrono::milliseconds(0);
  auto d = sample();
  std::thread stopper([stop = context_.limits.stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop->store(true);
  });
  description.clear();
  EXPECT_EQ(failureOf([&] { callMethod(*d, L"spin"); }, &description), E_ABORT);
  stopper.join();
  EXPECT_NE(description.find(L"cancelled"), std::wstring::npos);
  EXPECT_EQ(failureOf([&] { getProperty(*d, L"version"); }), E_ABORT);
}

TEST_F(ScriptComponentTest, ACallWhoseHostWorkOverranTheBudgetEndsWithAbort) {
  // Nothing interrupts the host's own work here; the call still may not report success.
  context_.limits.timeBudget = std::chrono::milliseconds(200);
  auto c = sample();
  auto counter = makeCom<Counter>();
  counter->pause = std::chrono::milliseconds(400);
  std::wstring description;
  EXPECT_EQ(failureOf([&] {
              callMethod(*c, L"callHost", {Variant::fromDispatch(ComPtr<Unknown>(counter)), Variant(std::int32_t{1})});
            }, &description),
            E_ABORT);
  EXPECT_NE(description.find(L"ran longer than 0.2 s."), std::wstring::npos) << toUtf8(description);
  EXPECT_EQ(counter->count(), 1);
}

TEST_F(ScriptComponentTest, EveryCallIntoHostObjectsChecksTheStopFlag) {
  auto c = sample();
  auto counter = makeCom<Counter>();
  counter->stopAt = 5;
  counter->stop = context_.limits.stop;
  EXPECT_EQ(failureOf([&] {
              callMethod(*c, L"callHost", {Variant::fromDispatch(ComPtr<Unknown>(counter)), Variant(std::int32_t{1000})});
            }),
            E_ABORT);
  EXPECT_EQ(counter->count(), 5);  // the sixth call never ran
}

// Judged by the path the moniker names: what lies below a root's name is inside, the links an
// administrator placed in its tree followed as its own (a model's folder on another disk); a
// path that climbs with ".." or comes in through a link from elsewhere is not.
TEST_F(ScriptComponentTest, OnlyScriptMonikersInsideTheRootsAreBound) {
  write(dir_ / "elsewhere" / "evil.wsc", "<component/>");
  fs::create_symlink(dir_ / "elsewhere" / "evil.wsc", dir_ / "models" / "link.wsc");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "builtin" / "linked-folder");
  fs::create_symlink(dir_ / "models", dir_ / "elsewhere" / "door");
  // Data files of the models folder holding a component's document: a family file, a list.
  write(dir_ / "models" / "Web" / "Net1.xml", "<component/>");
  write(dir_ / "models" / "Web" / "ports.csv", "<component/>");
  fs::create_symlink(dir_ / "models" / "Web" / "Net1.xml", dir_ / "models" / "family-link.wsc");
  const fs::path models = dir_ / "models";
  const struct {
    std::wstring name;
    HRESULT expect;
  } cases[] = {
      {fromUtf8((models / "Web" / "sample.wsc").string()), MK_E_SYNTAX},  // no "script:"
      {L"script:", MK_E_SYNTAX},
      {L"clsid:5B1C7B8E-0D0A-4B8E-9A51-6A3A3F1C2D01", MK_E_SYNTAX},
      {moniker(models / "Web" / "none.wsc"), MK_E_CANTOPENFILE},
      {moniker(models / "Web"), MK_E_CANTOPENFILE},  // a folder
      {moniker(dir_ / "elsewhere" / "evil.wsc"), E_ACCESSDENIED},
      {moniker(models / ".." / "elsewhere" / "evil.wsc"), E_ACCESSDENIED},
      {moniker(models / "Web" / ".." / "Web" / "sample.wsc"), E_ACCESSDENIED},
      {moniker(dir_ / "builtin" / "linked-folder" / ".." / "elsewhere" / "evil.wsc"), E_ACCESSDENIED},
      {moniker(dir_ / "elsewhere" / "door" / "Web" / "sample.wsc"), E_ACCESSDENIED},
      {moniker(models / "link.wsc"), S_OK},
      {moniker(dir_ / "builtin" / "linked-folder" / "evil.wsc"), S_OK},
      {moniker(models / "." / "Web" / "sample.wsc"), S_OK},
      {moniker(dir_ / "models-other.wsc"), MK_E_CANTOPENFILE},
      {moniker(models / "Web" / "Net1.xml"), E_ACCESSDENIED},
      {moniker(models / "Web" / "ports.csv"), E_ACCESSDENIED},
      {moniker(models / "family-link.wsc"), E_ACCESSDENIED},
  };
  for (const auto& k : cases)
    EXPECT_EQ(failureOf([&] { resolveScriptMoniker(k.name, context_.allowedRoots); }), k.expect) << toUtf8(k.name);
  write(dir_ / "models-x.wsc", "<component/>");  // a sibling whose name starts like the root
  EXPECT_EQ(failureOf([&] { resolveScriptMoniker(moniker(dir_ / "models-x.wsc"), context_.allowedRoots); }),
            E_ACCESSDENIED);
  EXPECT_EQ(failureOf([&] { resolveScriptMoniker(sampleMoniker(), {}); }), E_ACCESSDENIED);
  EXPECT_EQ(failureOf([&] { resolveScriptMoniker(L"SCRIPT:" + sampleMoniker().substr(7), context_.allowedRoots); }),
            S_OK);
}

TEST_F(ScriptComponentTest, FilesThatCannotRunAreRefusedClearly) {
  const struct {
    const char* text;
    const wchar_t* says;
  } cases[] = {
      {"<component><script language=\"VBScript\">Function f() : End Function</script></component>", L"VBScript"},
      {"<component><script language=\"PerlScript\">1;</script></component>", L"'PerlScript'"},
      {"<package/>", L"no <component>"},
      {"<?xml version=\"1.0\"?><component><script>if (a < b) {}</script></component>", L"not well-formed"},
      {"<component><public><method name=\"a\"/><property name=\"A\"/></public></component>", L"'A' twice"},
      {"<component><script>function (</script></component>", L"SyntaxError"},
      {"<component><script>\n\nthrow new Error('at load');</script></component>", L"at load (line 3)"},
  };
  for (const auto& k : cases) {
    write(dir_ / "models" / "bad.wsc", k.text);
    std::wstring description;
    EXPECT_NE(failureOf([&] { bindScriptComponent(moniker(dir_ / "models" / "bad.wsc"), context_); }, &description), S_OK);
    EXPECT_NE(description.find(k.says), std::wstring::npos) << toUtf8(description);
  }
}

}  // namespace
}  // namespace orvane
