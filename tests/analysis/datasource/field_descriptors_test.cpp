/*
 * Covers how a data source describes its columns. It checks the ADO type, size, precision and
 * scale that each FieldType factory yields, whole-name lookup in FieldDescriptors that ignores
 * case, and a selection built in the order of the given names. It also checks the helpers that
 * rewrite spaces and report unknown columns, and the DataSource base methods that empty the lists
 * they are handed.
 */
#include "analysis/datasource/field_descriptors.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/datasource/data_source.h"

namespace orvane {
namespace {

FieldDescriptors abc() {
  // The last column has the default type, and its mixed-case name is used to test lookup that
  // ignores case.
  return {{L"a", FieldType::forLong()}, {L"b", FieldType::forText()}, {L"SrcIP", FieldType()}};
}

TEST(FieldType, TypedFactoriesDescribeComputedColumns) {
  struct Case {
    FieldType type;
    std::int32_t adoType, size;
    int precision, scale;
  };
  const Case cases[] = {
      {FieldType(), 0, 0, 0, 0},
      {FieldType::forLong(), 3, 4, 0, 0},
      {FieldType::forDouble(), 5, 8, 10, 1},
      {FieldType::forText(), 129, 250, 1, 1},
      {FieldType::forDate(), 135, 8, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.adoType, c.adoType);
    EXPECT_EQ(c.type.definedSize, c.size) << c.adoType;
    EXPECT_EQ(c.type.precision, c.precision) << c.adoType;
    EXPECT_EQ(c.type.numericScale, c.scale) << c.adoType;
    // None of the factories marks its column nullable.
    EXPECT_FALSE(c.type.isNullable);
  }
}

TEST(FieldDescriptors, FindsNamesIgnoringCase) {
  const FieldDescriptors columns = abc();
  EXPECT_EQ(columns.indexOf(L"srcip"), 2);
  EXPECT_EQ(columns.indexOf(L"B"), 1);
  // Only whole names match: a prefix of "SrcIP" gives -1, and so does the empty name.
  EXPECT_EQ(columns.indexOf(L"Src"), -1) << "whole names only";
  EXPECT_EQ(columns.indexOf(L""), -1);
  // An empty list of names counts as contained in any set of columns.
  EXPECT_TRUE(columns.containsAll({}));
  EXPECT_TRUE(columns.containsAll({L"A", L"srcIP"}));
  EXPECT_FALSE(columns.containsAll({L"a", L"c"}));
}

TEST(FieldDescriptors, SelectionFollowsTheOrderOfNames) {
  // Each name is found ignoring case and copied with the source's own spelling and type, so "B"
  // yields the column named "b".
  const FieldDescriptors selected(abc(), {L"B", L"a", L"b"});
  ASSERT_EQ(selected.size(), 3u);
  EXPECT_EQ(selected[0].name, L"b");
  EXPECT_EQ(selected[0].type, FieldType::forText());
  EXPECT_EQ(selected[1].name, L"a");
  EXPECT_EQ(selected[2].name, L"b") << "a name given twice is taken twice";
  try {
    // An unknown name throws a runtime_error that names it; constructing a temporary is enough to
    // trigger it.
    FieldDescriptors(abc(), {L"a", L"nope"});
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Column 'nope' is unknown");
  }
}

TEST(ColumnNames, SpacesBecomeUnderscoresAndUnknownNamesAreNamed) {
  EXPECT_EQ(spacesToUnderscores(L"Source IP"), L"Source_IP");
  // Only spaces are replaced, each by one underscore; leading, trailing and doubled spaces keep
  // their count.
  EXPECT_EQ(spacesToUnderscores(L" a  b "), L"_a__b_");
  // A tab is not a space here and stays as it is.
  EXPECT_EQ(spacesToUnderscores(L"tab\there"), L"tab\there");
  try {
    throwUnknownColumn(L"Zie\u00DF");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The wide name goes into the message as UTF-8, so ß becomes the bytes C3 9F.
    EXPECT_STREQ(e.what(), "Column 'Zie\xC3\x9F' is unknown");
  }
}

TEST(DataSource, BaseColumnListsAreEmptied) {
  // Bare overrides only what it must, so requiredColumns and derivedColumns come from DataSource
  // itself.
  struct Bare : DataSource {
    FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return out; }
    bool atEof() const override { return true; }
    bool moveNext(bool) override { return false; }
    std::int32_t fieldCount() const override { return 0; }
    std::wstring fieldName(std::int32_t) const override { return {}; }
    Variant getValue(const std::wstring&) override { return {}; }
    Variant getValueAt(std::int32_t) override { return {}; }
    Variant getRows(std::int32_t) override { return {}; }
    void close() override {}
  } bare;
  std::vector<std::wstring> names = {L"x"};
  std::vector<std::wstring> optional = {L"y"};
  // The base requiredColumns clears the required list and, when one is passed, the optional list
  // too.
  bare.requiredColumns(names, &optional);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(optional.empty());
  names = {L"x"};
  bare.requiredColumns(names);
  EXPECT_TRUE(names.empty());
  names = {L"z"};
  bare.derivedColumns(names);
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace orvane
