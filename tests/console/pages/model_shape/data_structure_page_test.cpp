// The "Data Structure" page in a real splitter over a family on disk and a training table with
// an integer, a double, a text and a date column: type guesses, including columns, the string
// settings and their summary in the column list, columns the source lost, the check-all button
// and refused entries that leave the family file as it was.
#include "console/pages/model_shape/data_structure_page.h"

#include <gtest/gtest.h>

#include "console/pages/common/property_access.h"
#include "platform/oleaut/locale.h"
#include "idl/orvane_gui.h"
#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

using StructurePage = ModelStructureController;

// Categories (and the first id of each column's items) in source order.
constexpr std::int32_t kId = 0, kBytes = 13, kUrl = 26, kSeen = 39;

// Each test builds on a fresh family with the events table as its training source. show() must run
// before any item helper, since they all read through the list and the categories it sets.
class DataStructurePage : public testing::ModelShapeTest {
 protected:
  // Saves training settings whose numeric and discrete coefficients differ, 2 and 11, so a saved
  // column's sigmaPower shows which of the two the page took for the column's kind.
  void SetUp() override {
    ModelShapeTest::SetUp();
    useTrainingTable();
    TrainingSettings settings = newFamilyTraining;
    settings.numericPower = 2;
    settings.discretePower = 11;
    document()->saveTrainingSettings(settings);
  }
  // Puts the user locale back to 1033 before the base teardown, so a locale one test sets does not
  // carry into the next.
  void TearDown() override {
    setUserLocale(1033);
    ModelShapeTest::TearDown();
  }
  // Builds a new splitter and controller over the family, then points the fixture's control and
  // categories at the controller's own property list so commit() reaches this page's observer.
  // Calling it a second time rereads everything from the family file.
  void show() {
    splitter = createControl(guidToBstr(kRichSplitterClass.clsid), &host);
    controller = std::make_shared<StructurePage>(family);
    controller->Populate(splitter);
    control = controller->propertyList();
    categories = dispatchOf(getProperty(*control, L"categories"));
  }
  // The model columns as the family file holds them now, read fresh on each call.
  ModelColumns saved() {
    ModelColumns columns;
    document()->loadModelColumns(columns);
    return columns;
  }
  // Toggles a column's category checkbox and commits the category itself. The result is what the
  // observer's OnDataChanged returned.
  bool tick(std::int32_t column, bool on) {
    putProperty(*category(column), L"checked", Variant::fromBool(on));
    return commit(category(column));
  }
  // Item ids are the column's category id plus an offset from the controller. For example, url's
  // type choice is found as kUrl + kDataTypeOffset inside category kUrl.
  ComPtr<Dispatch> type(std::int32_t column) { return choice(column, column + StructurePage::kDataTypeOffset); }
  ComPtr<Dispatch> setting(std::int32_t column, std::int32_t offset) { return text(column, column + offset); }
  // The rows of the column list, reached through the column view's data source; rowCount and
  // row(r) go through this object on each call.
  ComPtr<Dispatch> rows() { return dispatchOf(getProperty(*controller->columnView(), L"dataSource")); }
  std::int32_t rowCount() { return toInt32(getProperty(*rows(), L"rowCount")); }
  std::vector<std::wstring> row(std::int32_t r) {
    std::vector<std::wstring> cells;
    const Variant fetched = callMethod(*rows(), L"fetchRow", {Variant(r)});
    for (const Variant& cell : fetched.array().data()) cells.push_back(toText(cell));
    return cells;
  }
  QWidget* splitterWidget() { return controlOf(*splitter)->widget(); }
  // The pane's button, as the splitter reports it.
  void pressCheckAll() {
    // Goes through the splitter's callbacks object, so the controller handles it as it would a
    // real press of the button.
    callMethod(*dispatchOf(getProperty(*splitter, L"callbacks")), L"onButtonClicked",
               {Variant(std::int32_t{1003}), Variant(std::int32_t{1})});
  }

  ComPtr<Dispatch> splitter;
  std::shared_ptr<StructurePage> controller;
};

TEST_F(DataStructurePage, ANewModelListsEverySourceColumnUncheckedWithGuessedTypes) {
  show();
  struct Case {
    std::int32_t column;
    const wchar_t* caption;
    std::int32_t typeIndex;
  };
  // Captions carry a leading space. The date column "seen" is guessed as index 4, "text
  // (discrete)", the same as the varchar column.
  for (const Case c : {Case{kId, L" id", 0}, Case{kBytes, L" bytes", 2}, Case{kUrl, L" url", 4}, Case{kSeen, L" seen", 4}}) {
    EXPECT_EQ(toText(getProperty(*category(c.column), L"name")), c.caption);
    EXPECT_FALSE(toBool(getProperty(*category(c.column), L"checked")));
    EXPECT_EQ(toText(getProperty(*category(c.column), L"checkboxCaption")), L"Include this column in the model");
    EXPECT_EQ(valueNumber(type(c.column)), c.typeIndex) << c.caption;
    // The type choice stays disabled until the column is ticked.
    EXPECT_FALSE(enabled(type(c.column)));
    EXPECT_EQ(valueText(setting(c.column, StructurePage::kWeightOffset)), L"0");
    EXPECT_EQ(valueText(setting(c.column, StructurePage::kDelimitersOffset)), L"/\\");
    EXPECT_EQ(valueText(setting(c.column, StructurePage::kMaxLengthOffset)), L"1024");
  }
  EXPECT_EQ(choicesOf(type(kId)), (std::vector<std::wstring>{L"long (continuous)", L"long (descrete)",
                                                             L"float (continuous)", L"float (descrete)",
                                                             L"text (discrete)", L"text (string)"}));
  // No column is in the model yet, so the list has no rows and no warning is shown.
  EXPECT_EQ(rowCount(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DataStructurePage, TickingAColumnSavesFullWeightAndTheCoefficientOfItsKind) {
  show();
  // Ticking enables the type choice and shows the weight as a percentage: a saved weight of 1.0
  // reads "100".
  EXPECT_TRUE(tick(kBytes, true));
  EXPECT_TRUE(enabled(type(kBytes)));
  EXPECT_EQ(valueText(setting(kBytes, StructurePage::kWeightOffset)), L"100");
  ModelColumns columns = saved();
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].name, L"bytes");
  EXPECT_EQ(columns[0].type, 0x202);
  EXPECT_FLOAT_EQ(columns[0].weight, 1.0f);
  // The float column takes numericPower, 2, from the settings saved in SetUp.
  EXPECT_EQ(columns[0].sigmaPower, 2) << "numeric coefficient";

  EXPECT_TRUE(tick(kUrl, true));
  columns = saved();
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[1].type, 0x108);
  EXPECT_EQ(columns[1].sigmaPower, 11) << "discrete coefficient";
  // Each model column is one row: a 1-based position, the name, the type caption, the weight
  // percentage and a settings summary, which is empty for this float column.
  EXPECT_EQ(rowCount(), 2);
  EXPECT_EQ(row(0), (std::vector<std::wstring>{L"1", L"bytes", L"float (continuous)", L"100", L""}));

  // Unticking removes the column from the saved list but leaves its items as they were.
  EXPECT_TRUE(tick(kBytes, false));
  EXPECT_EQ(saved().size(), 1u);
  EXPECT_EQ(valueText(setting(kBytes, StructurePage::kWeightOffset)), L"100") << "an unchecked column keeps its values";
}

TEST_F(DataStructurePage, TextStringListsTheStringSettingsAndSummarisesThem) {
  show();
  tick(kId, true);
  tick(kUrl, true);
  // While the type is still "text (discrete)", the string settings stay disabled.
  EXPECT_FALSE(enabled(setting(kUrl, StructurePage::kDelimitersOffset)));
  // Switching url to "text (string)" enables the string settings and the sort-parts checkbox, and
  // sets useSmartStrings in the saved column.
  EXPECT_TRUE(setAndCommit(type(kUrl), Variant(StructurePage::kStringTypeIndex)));
  for (std::int32_t offset : {StructurePage::kDelimitersOffset, StructurePage::kMaxLengthOffset, StructurePage::kUnorderedWeightOffset})
    EXPECT_TRUE(enabled(setting(kUrl, offset))) << offset;
  EXPECT_TRUE(toBool(getProperty(*check(kUrl, kUrl + StructurePage::kSortPartsOffset), L"enabled")));
  ASSERT_EQ(rowCount(), 2);
  // The summary joins the delimiters, the maximum length, the two string weights and the four
  // coefficients with semicolons. A sort flag is added only once the sort-parts box is checked, as
  // the later check shows.
  EXPECT_EQ(row(1), (std::vector<std::wstring>{L"2", L"url", L"text (string)", L"100",
                                               L"delim=[/\\];max-length=1024;Weights[0.35,0.35];Coeffs[0.9,0.1,0,0]"}));
  const ColumnDefinition url = saved()[1];
  EXPECT_TRUE(url.useSmartStrings);
  EXPECT_EQ(url.type, 0x108);
  EXPECT_EQ(url.stringDelimiters, L"/\\");
  EXPECT_EQ(url.maxLength, 1024);
  EXPECT_FLOAT_EQ(url.stringAlgorithmWeights[0], 0.35f);
  EXPECT_FLOAT_EQ(url.stringAlgorithmCoeffs[0], 0.9f);
  EXPECT_FLOAT_EQ(url.stringAlgorithmCoeffs[1], 0.1f);

  // Three edits are committed one at a time; the reload below reads all three back from the file.
  setAndCommit(check(kUrl, kUrl + StructurePage::kSortPartsOffset), Variant::fromBool(true));
  setAndCommit(setting(kUrl, StructurePage::kMaxLengthOffset), Variant(L"200"));
  setAndCommit(setting(kUrl, StructurePage::kWholeOrderedOffset), Variant(L"0.25"));
  show();  // shown again from the file
  EXPECT_EQ(valueNumber(type(kUrl)), StructurePage::kStringTypeIndex);
  // After the reload the summary lists sort between the delimiters and max-length, and the
  // whole-ordered value 0.25 appears as the third coefficient.
  EXPECT_EQ(row(1)[4], L"delim=[/\\];sort;max-length=200;Weights[0.35,0.35];Coeffs[0.9,0.1,0.25,0]");
  // Taken after the assertions, so the picture shows the reloaded page with url as a string
  // column.
  screenshot(splitterWidget(), "data_structure_page.png", QSize(900, 640));
}

TEST_F(DataStructurePage, AColumnTheSourceLostIsNamedAndDroppedAtTheNextChange) {
  // The stored list names one column the table lacks and one that matches "bytes" only when case
  // is ignored, with weight 0.5.
  ModelColumns columns;
  ColumnDefinition gone;
  gone.type = 0x201;
  gone.name = L"Gone";
  ColumnDefinition bytes;
  bytes.type = 0x202;
  bytes.name = L"BYTES";
  bytes.weight = 0.5f;
  columns.push_back(gone);
  columns.push_back(bytes);
  document()->saveModelColumns(columns);
  show();
  // Showing the page warns once and names only the lost column.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
  EXPECT_NE(dialogs.shown[0].text.find(L"Gone"), std::wstring::npos) << dialogs.shown[0].text;
  EXPECT_EQ(dialogs.shown[0].text.find(L"BYTES"), std::wstring::npos) << "a column found ignoring case is no loss";
  EXPECT_TRUE(toBool(getProperty(*category(kBytes), L"checked")));
  // The stored weight 0.5 is shown as 50, the value times 100.
  EXPECT_EQ(valueText(setting(kBytes, StructurePage::kWeightOffset)), L"50");

  // Any change rewrites the whole list from the source columns in source order. "Gone" is dropped,
  // and the matched column is saved under the table's spelling with its stored weight kept.
  tick(kId, true);
  const ModelColumns after = saved();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].name, L"id");
  EXPECT_EQ(after[1].name, L"bytes");
  EXPECT_FLOAT_EQ(after[1].weight, 0.5f);
}

TEST_F(DataStructurePage, AnUnlistedStoredTypeIsShownAndSavedBackUnchanged) {
  ModelColumns columns;
  ColumnDefinition seen;
  seen.type = 0x104;
  seen.name = L"seen";
  columns.push_back(seen);
  document()->saveModelColumns(columns);
  show();
  // The stored type 0x104, decimal 260, matches none of the six listed choices. The page therefore
  // appends "Stored value 260" as a seventh choice, at index 6.
  EXPECT_EQ(choicesOf(type(kSeen)).back(), L"Stored value 260");
  EXPECT_EQ(valueNumber(type(kSeen)), 6);
  // Ticking another column rewrites the list, yet the unlisted type is written back as it was.
  // Only picking a listed choice replaces it; here index 1 gives 0x101.
  tick(kId, true);
  EXPECT_EQ(saved()[1].type, 0x104);
  setAndCommit(type(kSeen), Variant(std::int32_t{1}));
  EXPECT_EQ(saved()[1].type, 0x101);
}

TEST_F(DataStructurePage, TheCheckAllButtonChecksEveryColumnThenUnchecksEveryColumn) {
  show();
  // The first press checks all four columns and saves them. The second press, with all of them
  // checked, unchecks them all.
  pressCheckAll();
  EXPECT_EQ(saved().size(), 4u);
  EXPECT_EQ(rowCount(), 4);
  for (std::int32_t column : {kId, kBytes, kUrl, kSeen}) EXPECT_TRUE(enabled(type(column)));
  pressCheckAll();
  EXPECT_TRUE(saved().empty());
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(DataStructurePage, AChangeThatCannotBeSavedIsShownAndPutBack) {
  show();
  tick(kUrl, true);
  // The url column is saved while the file is sound. The file is then overwritten with text that
  // cannot be read, so each later save fails.
  scratch.write("Custom Model/Model1.xml", "<damaged");
  // Each of the three refused changes shows its own message, three in all.
  EXPECT_FALSE(tick(kBytes, true));
  EXPECT_FALSE(setAndCommit(type(kUrl), Variant(StructurePage::kStringTypeIndex)));
  pressCheckAll();
  EXPECT_EQ(dialogs.shown.size(), 3u);
  // Every control goes back to what it showed before: bytes is unchecked with weight 0, and url is
  // back to "text (discrete)" with its delimiters disabled.
  EXPECT_FALSE(toBool(getProperty(*category(kBytes), L"checked")));
  EXPECT_FALSE(enabled(type(kBytes)));
  EXPECT_EQ(valueText(setting(kBytes, StructurePage::kWeightOffset)), L"0");
  EXPECT_EQ(valueNumber(type(kUrl)), 4);
  EXPECT_FALSE(enabled(setting(kUrl, StructurePage::kDelimitersOffset)));
  // The list still holds only url, and the damaged file is left byte for byte as it was written.
  EXPECT_EQ(rowCount(), 1) << "the list shows what the model holds";
  EXPECT_EQ(familyFile(), "<damaged");
}

TEST_F(DataStructurePage, NumbersAreShownAndReadInTheFixedLocaleWhateverTheUsersLocale) {
  setUserLocale(1031);  // German: a decimal comma
  show();
  tick(kUrl, true);
  setAndCommit(type(kUrl), Variant(StructurePage::kStringTypeIndex));
  // The user locale's decimal comma does not reach the page: values are shown with a point.
  EXPECT_EQ(valueText(setting(kUrl, StructurePage::kOrderedWeightOffset)), L"0.35");
  // An entry with a decimal point is saved and raises no message.
  EXPECT_FALSE(setAndCommit(setting(kUrl, StructurePage::kOrderedWeightOffset), Variant(L"0.5")));
  EXPECT_FLOAT_EQ(saved()[0].stringAlgorithmWeights[0], 0.5f);
  EXPECT_TRUE(dialogs.shown.empty());
  // A weight written with a decimal comma is refused with one message, and the saved weight stays
  // 1.0.
  setAndCommit(setting(kUrl, StructurePage::kWeightOffset), Variant(L"12,5"));
  EXPECT_EQ(dialogs.shown.size(), 1u) << "a decimal comma is no number here";
  EXPECT_FLOAT_EQ(saved()[0].weight, 1.0f);
}

TEST_F(DataStructurePage, BadNumbersAreRefusedAndTheFamilyFileStaysByteIdentical) {
  show();
  tick(kUrl, true);
  setAndCommit(type(kUrl), Variant(StructurePage::kStringTypeIndex));
  // The file's bytes after setup; every refused entry below must leave them unchanged.
  const std::string before = familyFile();
  struct Case {
    std::int32_t offset;
    const wchar_t* text;
  };
  // Each case is refused: text, a negative or too large weight, a zero or text maximum length, a
  // coefficient above 1, a text string weight and a negative whole-unordered value.
  const Case cases[] = {{StructurePage::kWeightOffset, L"abc"},          {StructurePage::kWeightOffset, L"-1"},
                        {StructurePage::kWeightOffset, L"20000"},        {StructurePage::kMaxLengthOffset, L"0"},
                        {StructurePage::kMaxLengthOffset, L"abc"},       {StructurePage::kOrderedCoefficientOffset, L"1.5"},
                        {StructurePage::kUnorderedWeightOffset, L"abc"}, {StructurePage::kWholeUnorderedOffset, L"-0.1"}};
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to this entry alone.
    dialogs.shown.clear();
    // The text shown before the entry, which the refused commit must put back.
    const std::wstring shownBefore = valueText(setting(kUrl, c.offset));
    EXPECT_FALSE(setAndCommit(setting(kUrl, c.offset), Variant(c.text)));
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.offset;
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    EXPECT_EQ(familyFile(), before) << c.offset;
    EXPECT_EQ(valueText(setting(kUrl, c.offset)), shownBefore);
  }
}

}  // namespace
}  // namespace orvane
