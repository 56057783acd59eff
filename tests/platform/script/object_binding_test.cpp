/*
 * Tests the named-value list helpers and createObjectWithProperties. The helpers cover lookups
 * that ignore case and take the first match, setting and appending values, and copying
 * knownServicePorts across a map of lists. createObjectWithProperties binds a script component by
 * moniker and puts each listed property on it in order. A failure surfaces as a ComError whose
 * HRESULT failureOf returns.
 */
#include "platform/script/object_binding.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/com/call_by_name.h"
#include "platform/script/named_values.h"
#include "script_test_support.h"

namespace orvane {
namespace {

using ObjectBindingTest = testing::ScriptFolderTest;

// Keeps entries in the given order, duplicates included, so tests can depend on which entry comes
// first.
NamedValueList listOf(std::initializer_list<std::pair<std::wstring, Variant>> entries) {
  NamedValueList list;
  list.entries.assign(entries.begin(), entries.end());
  return list;
}

TEST(NamedValues, LookupsIgnoreCaseAndTheFirstEntryCounts) {
  // Case folding must also cover the accented letters, not just ASCII.
  NamedValueList list = listOf({{L"model", Variant(L"a")}, {L"Model", Variant(L"b")}, {L"\u00c9t\u00e9", Variant(1.5)}});
  EXPECT_EQ(getNamedValue(list, L"MODEL", Variant()), Variant(L"a"));
  EXPECT_EQ(getNamedValue(list, L"\u00e9T\u00c9", Variant()), Variant(1.5));
  EXPECT_EQ(getNamedValue(list, L"none", Variant(std::int32_t{7})), Variant(std::int32_t{7}));

  // Only the first matching entry is replaced; a name with no match is appended at the end.
  setNamedValue(list, L"MODEL", Variant(L"c"));  // only the first of the two
  setNamedValue(list, L"added", Variant::null());
  const NamedValueList expected = listOf(
      {{L"model", Variant(L"c")}, {L"Model", Variant(L"b")}, {L"\u00c9t\u00e9", Variant(1.5)}, {L"added", Variant::null()}});
  EXPECT_EQ(list, expected);

  // Null text compares equal to an empty string.
  EXPECT_EQ(compareNoCase(Variant::nullText().bstr(), L""), 0);
  EXPECT_LT(compareNoCase(L"abc", L"ABD"), 0);
  EXPECT_GT(compareNoCase(L"abcd", L"ABC"), 0);
}

// With a single entry, nothing is copied. When the first list has no impl__isUsed, each non-empty
// later list gets impl__isUsed as the 16-bit integer 0 and a copy of knownServicePorts, while an
// empty list stays empty. When the first list has the flag, later lists get it as a 16-bit integer
// but get no ports.
TEST(NamedValues, KnownServicePortsGoFromTheFirstEntryToTheSecond) {
  using Map = std::map<std::wstring, NamedValueList>;
  Map one{{L"a", listOf({{L"knownServicePorts", Variant(L"80")}})}};
  const Map before = one;
  syncKnownServicePorts(one);
  EXPECT_EQ(one, before);

  Map noFlag{{L"a", listOf({{L"knownServicePorts", Variant(L"80,443")}})},
             {L"b", listOf({{L"impl__isUsed", Variant(L"x")}})},
             {L"c", NamedValueList{}}};
  syncKnownServicePorts(noFlag);
  EXPECT_EQ(noFlag[L"b"], listOf({{L"impl__isUsed", Variant(std::int16_t{0})}, {L"knownServicePorts", Variant(L"80,443")}}));
  EXPECT_TRUE(noFlag[L"c"].entries.empty());

  Map flagged{{L"a", listOf({{L"impl__isUsed", Variant(L"-1")}})}, {L"b", NamedValueList{}}};
  syncKnownServicePorts(flagged);
  const Variant used = getNamedValue(flagged[L"b"], L"impl__isUsed", Variant());
  EXPECT_EQ(used.vt(), VT_I2);
  EXPECT_EQ(used.i2(), -1);
  EXPECT_TRUE(getNamedValue(flagged[L"b"], L"knownServicePorts", Variant(L"x")).isEmpty());
}

TEST_F(ObjectBindingTest, PropertiesArePutInOrderOnTheBoundObject) {
  ScriptObjectSettings settings;
  settings.displayName = sampleMoniker();
  // LABEL and label name the same property, so the later put wins; the sample's setter stores the
  // value with a "label:" prefix.
  settings.properties = listOf({{L"LABEL", Variant(L"first")}, {L"threshold", Variant(0.75)}, {L"label", Variant(L"second")}});
  ComPtr<Dispatch> object = createObjectWithProperties(settings, context_);
  EXPECT_EQ(getProperty(*object, L"label"), Variant(L"label:second"));
  EXPECT_EQ(getProperty(*object, L"threshold"), Variant(0.75));
}

TEST_F(ObjectBindingTest, FailuresCarryTheFailingHresult) {
  ScriptObjectSettings settings;
  // A prefix in front of the script moniker is rejected as a syntax error before anything is
  // bound.
  settings.displayName = L"session:3!new:" + sampleMoniker();
  EXPECT_EQ(failureOf([&] { createObjectWithProperties(settings, context_); }), MK_E_SYNTAX);
  settings.displayName = sampleMoniker();
  settings.properties = listOf({{L"threshold", Variant(1.0)}, {L"noSuchProperty", Variant(1.0)}});
  // An unknown property name fails with DISP_E_UNKNOWNNAME even though an earlier valid put
  // succeeded; a read-only property fails with DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(failureOf([&] { createObjectWithProperties(settings, context_); }), DISP_E_UNKNOWNNAME);
  settings.properties = listOf({{L"version", Variant(1.0)}});  // read-only
  EXPECT_EQ(failureOf([&] { createObjectWithProperties(settings, context_); }), DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace orvane
