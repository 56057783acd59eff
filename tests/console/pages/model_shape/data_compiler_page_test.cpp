// The "Data Compiler" page over a real property list, a family on disk and a training table:
// what single events and sequences show, the time and grouping columns, the code tables both
// ways, and refused entries that leave the family file as it was.
#include "console/pages/model_shape/data_compiler_page.h"

#include <gtest/gtest.h>

#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

using CompilerPage = DataCompilingController;

// Fixture for the Data Compiler page. SetUp adds a training table, so the time and grouping lists
// are built from its columns id, bytes, url and seen.
class DataCompilerPage : public testing::ModelShapeTest {
 protected:
  void SetUp() override {
    ModelShapeTest::SetUp();
    useTrainingTable();
  }
  // Rebuilds the page from what the family holds now; tests call it again to check how saved
  // values come back.
  void show() {
    newPage();
    controller = std::make_shared<CompilerPage>(family);
    controller->Populate(control);
  }
  // Reads back from the document, so it reflects the last save.
  SequenceSettings sequence() {
    SequenceSettings settings;
    document()->loadSequenceSettings(settings);
    return settings;
  }
  TrainingSettings training() {
    TrainingSettings settings;
    document()->loadTrainingSettings(settings);
    return settings;
  }
  void storeSequence(const SequenceSettings& settings) { document()->saveSequenceSettings(settings); }
  void storeTraining(const TrainingSettings& settings) { document()->saveTrainingSettings(settings); }
  // Starts from the stored sequence settings and asks for three-event sequences. Nothing is saved
  // until the result is passed to storeSequence.
  SequenceSettings threeEvents() {
    SequenceSettings settings = sequence();
    settings.isTrivial = false;
    settings.maxLength = 3;
    return settings;
  }

  ComPtr<Dispatch> length() { return choice(CompilerPage::kSequenceCategory, CompilerPage::kSequenceLengthId); }
  ComPtr<Dispatch> minimum() { return text(CompilerPage::kSequenceCategory, CompilerPage::kMinimumSecondsId); }
  ComPtr<Dispatch> maximum() { return text(CompilerPage::kSequenceCategory, CompilerPage::kMaximumSecondsId); }
  ComPtr<Dispatch> timeColumn() { return choice(CompilerPage::kSequenceCategory, CompilerPage::kTimeColumnId); }
  ComPtr<Dispatch> grouping(std::int32_t id) { return choice(CompilerPage::kGroupingCategory, id); }
  ComPtr<Dispatch> sorting() { return check(CompilerPage::kGroupingCategory, CompilerPage::kUseSortingId); }
  ComPtr<Dispatch> rowSpread() { return text(CompilerPage::kGroupingCategory, CompilerPage::kRowSpreadId); }
  ComPtr<Dispatch> variety() { return choice(CompilerPage::kKernelCategory, CompilerPage::kKernelVarietyId); }
  ComPtr<Dispatch> numericPower() { return choice(CompilerPage::kAdvancedKernelCategory, CompilerPage::kNumericPowerId); }
  ComPtr<Dispatch> discretePower() { return choice(CompilerPage::kAdvancedKernelCategory, CompilerPage::kDiscretePowerId); }
  // The grouping items are hidden as a whole through the category's "Visible" property rather than
  // disabled one by one.
  bool groupingVisible() { return toBool(getProperty(*category(CompilerPage::kGroupingCategory), L"Visible")); }

  std::shared_ptr<CompilerPage> controller;
};

TEST_F(DataCompilerPage, SingleEventsShowFixedSecondsAndHideTheSequenceItems) {
  show();
  EXPECT_EQ(valueNumber(length()), 0);
  const auto lengths = choicesOf(length());
  // Index i stands for sequences of i + 1 events, with index 0 as single events, giving 16
  // entries.
  ASSERT_EQ(lengths.size(), 16u);
  EXPECT_EQ(lengths[0], L"Single event");
  EXPECT_EQ(lengths[1], L"2 events");
  EXPECT_EQ(lengths[15], L"16 events");
  EXPECT_EQ(valueText(minimum()), L"0");
  EXPECT_EQ(valueText(maximum()), L"86400");
  // With single events the timing items and the kernel variety are listed but disabled.
  for (const auto& item : {minimum(), maximum(), timeColumn(), variety()}) EXPECT_FALSE(enabled(item));
  EXPECT_FALSE(groupingVisible());
  EXPECT_EQ(choicesOf(timeColumn()), (std::vector<std::wstring>{L"id", L"bytes", L"url", L"seen"}));
  EXPECT_EQ(valueNumber(timeColumn()), 3) << "the first date column";
  // The grouping placeholder stays disabled here.
  EXPECT_FALSE(enabled(grouping(CompilerPage::kGroupingPlaceholderId)));
  screenshot(grid(), "data_compiler_page_single.png");
}

// Index 2 is 3 events. The save writes the sequence with the preselected date column and the shown
// seconds, and sets kernel variety to 1.
TEST_F(DataCompilerPage, ChoosingThreeEventsListsTheSequenceItemsAndSavesTheSequence) {
  show();
  EXPECT_TRUE(setAndCommit(length(), Variant(std::int32_t{2})));
  for (const auto& item : {minimum(), maximum(), timeColumn(), variety()}) EXPECT_TRUE(enabled(item));
  EXPECT_TRUE(groupingVisible());
  const SequenceSettings saved = sequence();
  EXPECT_EQ(saved.maxLength, 3);
  EXPECT_FALSE(saved.isTrivial);
  EXPECT_EQ(saved.timeColumnName, L"seen");
  EXPECT_EQ(saved.minimalSecondsBetweenEvents, 0);
  EXPECT_EQ(saved.maximalSecondsBetweenEvents, 86400);
  EXPECT_EQ(training().kernelVariety, 1);
  // Shown again so the screenshot has the reloaded three-event state.
  show();
  screenshot(grid(), "data_compiler_page_sequences.png", QSize(760, 640));
}

// A table without a date column gets an extra "Do not restrict" entry after its two columns,
// selected at index 2, and any save stores an empty time column.
TEST_F(DataCompilerPage, WithoutADateColumnTheTimeListOffersNoRestrictionAndSavesNone) {
  useTrainingTable(L"plain", L"id int, host varchar(20)");
  storeSequence(threeEvents());
  show();
  EXPECT_EQ(choicesOf(timeColumn()),
            (std::vector<std::wstring>{L"id", L"host", L"Do not restrict sequence length by date"}));
  EXPECT_EQ(valueNumber(timeColumn()), 2);
  setAndCommit(minimum(), Variant(L"5"));
  EXPECT_EQ(sequence().timeColumnName, L"");
  EXPECT_EQ(sequence().minimalSecondsBetweenEvents, 5);
}

TEST_F(DataCompilerPage, NoRestrictionAndSingleEventsSaveNoTimeColumn) {
  // A stored column the source no longer has shows as no restriction, and any save says so;
  // choosing no restriction again after a column saves none either.
  SequenceSettings settings = threeEvents();
  settings.timeColumnName = L"gone";
  storeSequence(settings);
  show();
  EXPECT_EQ(valueNumber(timeColumn()), 4);
  EXPECT_EQ(choicesOf(timeColumn())[4], L"Do not restrict sequence length by date");
  setAndCommit(minimum(), Variant(L"3"));
  EXPECT_EQ(sequence().timeColumnName, L"");
  // Index 3 is the seen column and index 4 is the no-restriction entry after the four columns.
  setAndCommit(timeColumn(), Variant(std::int32_t{3}));
  EXPECT_EQ(sequence().timeColumnName, L"seen");
  setAndCommit(timeColumn(), Variant(std::int32_t{4}));
  EXPECT_EQ(sequence().timeColumnName, L"");

  // Single events save the time column and the grouping empty.
  settings.timeColumnName = L"seen";
  settings.groupingColumns = {L"url"};
  storeSequence(settings);
  show();
  // Index 0 selects single events, which clears the stored time column and the url grouping.
  setAndCommit(length(), Variant(std::int32_t{0}));
  EXPECT_TRUE(sequence().isTrivial);
  EXPECT_EQ(sequence().timeColumnName, L"");
  EXPECT_TRUE(sequence().groupingColumns.empty());
}

// The stored upper-case names still match. The grouping lists start with a blank entry, so url,
// the third column, is at index 3 and id at index 1, and the unused third grouping stays blank.
// The save writes the names as the table spells them.
TEST_F(DataCompilerPage, TimeAndGroupingColumnsAreFoundIgnoringCase) {
  SequenceSettings settings = threeEvents();
  settings.timeColumnName = L"SEEN";
  settings.groupingColumns = {L"URL", L"Id"};
  storeSequence(settings);
  show();
  EXPECT_EQ(valueNumber(timeColumn()), 3);
  EXPECT_EQ(valueNumber(grouping(CompilerPage::kFirstGroupingId)), 3);
  EXPECT_EQ(valueNumber(grouping(CompilerPage::kSecondGroupingId)), 1);
  EXPECT_EQ(valueNumber(grouping(CompilerPage::kThirdGroupingId)), 0);
  setAndCommit(minimum(), Variant(L"1"));
  EXPECT_EQ(sequence().groupingColumns, (std::vector<std::wstring>{L"url", L"id"}));
  EXPECT_EQ(sequence().timeColumnName, L"seen");
}

// The first grouping is left blank, so only bytes and id are saved, in that order. On reload they
// fill the first and second groupings, and the third is blank.
TEST_F(DataCompilerPage, BlankGroupingEntriesAreSkippedAndLaterOnesMoveUp) {
  storeSequence(threeEvents());
  show();
  setAndCommit(grouping(CompilerPage::kSecondGroupingId), Variant(std::int32_t{2}));  // bytes
  setAndCommit(grouping(CompilerPage::kThirdGroupingId), Variant(std::int32_t{1}));   // id
  EXPECT_EQ(sequence().groupingColumns, (std::vector<std::wstring>{L"bytes", L"id"}));
  show();
  EXPECT_EQ(valueNumber(grouping(CompilerPage::kFirstGroupingId)), 2);
  EXPECT_EQ(valueNumber(grouping(CompilerPage::kSecondGroupingId)), 1);
  EXPECT_EQ(valueNumber(grouping(CompilerPage::kThirdGroupingId)), 0);
}

// Row spread starts at 100, and an empty entry is accepted and saved as 0. Turning sorting on
// disables row spread, and turning it off lists it again.
TEST_F(DataCompilerPage, TheOrderingFacilityHidesTheRowSpreadAndAnEmptySpreadIsSavedAsZero) {
  storeSequence(threeEvents());
  show();
  EXPECT_EQ(valueText(rowSpread()), L"100");
  EXPECT_FALSE(setAndCommit(rowSpread(), Variant(L"")));
  EXPECT_EQ(sequence().maximalRowSpread, 0);
  EXPECT_TRUE(setAndCommit(sorting(), Variant::fromBool(true)));
  EXPECT_FALSE(enabled(rowSpread()));
  EXPECT_TRUE(sequence().useDataSorting);
  EXPECT_TRUE(setAndCommit(sorting(), Variant::fromBool(false)));
  EXPECT_TRUE(enabled(rowSpread()));
}

// The family gets two model columns, so the test can check how the discrete and numeric power
// choices reach them.
TEST_F(DataCompilerPage, CodeTablesMapBothWaysAndPowersReachEveryModelColumn) {
  ModelColumns columns;
  ColumnDefinition host;
  host.type = 0x108;
  host.name = L"url";
  ColumnDefinition bytes;
  bytes.type = 0x202;
  bytes.name = L"bytes";
  columns.push_back(host);
  columns.push_back(bytes);
  document()->saveModelColumns(columns);
  storeSequence(threeEvents());

  struct Case {
    std::int32_t index;
    std::int32_t variety, numeric, discrete;
  };
  // Each case pairs a shown index with the stored codes behind it. For example, index 0 is variety
  // code 1, numeric code 0 and discrete code 10, and index 3 is codes 2, 3 and 1.
  const Case cases[] = {{0, 1, 0, 10}, {1, 3, 1, 0}, {2, 0, 2, 11}, {3, 2, 3, 1}};
  for (const Case& c : cases) {
    TrainingSettings stored = newFamilyTraining;
    // Kernel variety is stored as 0, but every save below writes 1.
    stored.kernelVariety = 0;
    stored.kernelAlgorithm = c.variety;
    stored.numericPower = c.numeric;
    stored.discretePower = c.discrete;
    storeTraining(stored);
    show();
    EXPECT_EQ(valueNumber(variety()), c.index) << c.variety;
    EXPECT_EQ(valueNumber(numericPower()), c.index) << c.numeric;
    EXPECT_EQ(valueNumber(discretePower()), c.index) << c.discrete;
  }
  // These picks run on the page from the last show. Each pick saves the codes back and copies the
  // discrete power to the first model column's sigmaPower and the numeric power to the second's.
  for (const Case& c : cases) {
    setAndCommit(variety(), Variant(c.index));
    setAndCommit(numericPower(), Variant(c.index));
    setAndCommit(discretePower(), Variant(c.index));
    const TrainingSettings saved = training();
    EXPECT_EQ(saved.kernelVariety, 1);
    EXPECT_EQ(saved.kernelAlgorithm, c.variety) << c.index;
    EXPECT_EQ(saved.numericPower, c.numeric) << c.index;
    EXPECT_EQ(saved.discretePower, c.discrete) << c.index;
    ModelColumns savedColumns;
    document()->loadModelColumns(savedColumns);
    EXPECT_EQ(savedColumns[0].sigmaPower, c.discrete) << "discrete column";
    EXPECT_EQ(savedColumns[1].sigmaPower, c.numeric) << "continuous column";
  }
}

// Values outside the tables get entries of their own. Length 20 is appended after the 16 listed
// lengths at index 16, and powers 10 and 2 each get a "Stored value" entry at index 4.
TEST_F(DataCompilerPage, UnlistedStoredValuesHaveEntriesOfTheirOwnAndAreSavedBack) {
  SequenceSettings settings = threeEvents();
  settings.maxLength = 20;
  storeSequence(settings);
  TrainingSettings stored = newFamilyTraining;
  stored.kernelAlgorithm = 2;
  stored.numericPower = 10;
  stored.discretePower = 2;
  storeTraining(stored);
  show();
  EXPECT_EQ(choicesOf(length()).back(), L"20 events");
  EXPECT_EQ(valueNumber(length()), 16);
  EXPECT_EQ(choicesOf(numericPower()).back(), L"Stored value 10");
  EXPECT_EQ(valueNumber(numericPower()), 4);
  EXPECT_EQ(valueNumber(discretePower()), 4);
  // A save of another field writes the unlisted values back unchanged.
  setAndCommit(minimum(), Variant(L"2"));
  EXPECT_EQ(sequence().maxLength, 20);
  EXPECT_EQ(training().numericPower, 10);
  EXPECT_EQ(training().discretePower, 2);
  // Index 3 maps to numeric code 3, and the discrete list keeps its own stored-value entry.
  setAndCommit(numericPower(), Variant(std::int32_t{3}));
  EXPECT_EQ(training().numericPower, 3);
  EXPECT_EQ(choicesOf(discretePower()).back(), L"Stored value 2");
}

// Maximum is set to 600 first, so a minimum of 601 is refused for exceeding it. Unlike row spread,
// an empty minimum is refused.
TEST_F(DataCompilerPage, BadNumbersAreRefusedAndTheFamilyFileStaysByteIdentical) {
  storeSequence(threeEvents());
  show();
  setAndCommit(maximum(), Variant(L"600"));
  const std::string before = familyFile();
  struct Case {
    std::int32_t id;
    const wchar_t* text;
  };
  const Case cases[] = {{CompilerPage::kMinimumSecondsId, L"abc"}, {CompilerPage::kMinimumSecondsId, L"-1"},
                        {CompilerPage::kMinimumSecondsId, L"601"}, {CompilerPage::kMinimumSecondsId, L""},
                        {CompilerPage::kMaximumSecondsId, L"abc"}, {CompilerPage::kMaximumSecondsId, L"1.5"},
                        {CompilerPage::kRowSpreadId, L"abc"},      {CompilerPage::kRowSpreadId, L"-2"}};
  for (const Case& c : cases) {
    dialogs.shown.clear();
    // Row spread lives in the grouping category, while both seconds items are in the sequence
    // category.
    ComPtr<Dispatch> changed = c.id == CompilerPage::kRowSpreadId ? rowSpread() : text(CompilerPage::kSequenceCategory, c.id);
    const std::wstring shownBefore = valueText(changed);
    EXPECT_FALSE(setAndCommit(changed, Variant(c.text)));
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.id << " " << toText(Variant(c.text)).size();
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    EXPECT_EQ(familyFile(), before) << c.id;
    EXPECT_EQ(valueText(changed), shownBefore);
  }
}

// With the family file damaged, the failing length change raises one dialog and puts the page back
// to single events: grouping hidden, minimum disabled and the file untouched.
TEST_F(DataCompilerPage, AChangeThatCannotBeSavedIsShownAndPutBack) {
  show();
  scratch.write("Custom Model/Model1.xml", "<damaged");
  EXPECT_FALSE(setAndCommit(length(), Variant(std::int32_t{2})));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(valueNumber(length()), 0);
  EXPECT_FALSE(groupingVisible());
  EXPECT_FALSE(enabled(minimum()));
  EXPECT_EQ(familyFile(), "<damaged");
}

}  // namespace
}  // namespace orvane
