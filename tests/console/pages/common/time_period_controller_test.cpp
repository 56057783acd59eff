// The period category of a page through a real property list: what it offers for a data
// source and a stored period, how the period type switches its items, and what it reads back.
#include "console/pages/common/time_period_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "analysis/store/family_settings.h"
#include "analysis/store/file_system_model_tree.h"
#include "console/pages/common/page_items.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/common/page_fixture.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::PageTest;

// Labels in the order the controller takes them: the category's name, the start item's name, the
// end item's name, and the last-days item's name, which also heads every refusal message checked
// below.
const PeriodLabels kLabels{L"Training Period", L"From", L"To", L"Train on events from last X days"};

// Builds one descriptor per pair, using the pair's type code. The other FieldType arguments are
// the same for every column, so only the name and type code vary between cases.
FieldDescriptors fieldsOf(std::vector<std::pair<std::wstring, std::int32_t>> columns) {
  std::vector<FieldDescriptor> items;
  for (auto& [name, adoType] : columns) items.emplace_back(name, FieldType(adoType, 8, 0, 0, false));
  return FieldDescriptors(std::move(items));
}

// Seconds and any other SystemTime fields stay zero from the value-initialisation, so two calls
// with the same arguments give equal DateTime values.
DateTime dateOf(int year, int month, int day, int hour = 0, int minute = 0) {
  SystemTime t{};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return DateTime::fromSystemTime(t);
}

class PeriodPage : public PageTest {
 protected:
  // Restores locale 1033, because the round-trip test leaves the user locale at 1031. Later tests,
  // such as the one expecting "1/1/2000", depend on that order of date parts.
  void TearDown() override { setUserLocale(1033); }

  // Looks the category up again on every call, so after newPage() the helpers reach the new page's
  // items rather than the old one's.
  ComPtr<Dispatch> category() { return findCategory(*categories, categoryId); }
  ComPtr<Dispatch> choice(std::int32_t id) { return findChoiceItem(*category(), id); }
  ComPtr<Dispatch> text(std::int32_t id) { return findStringItem(*category(), id); }
  std::wstring textOf(std::int32_t id) { return toText(getProperty(*text(id), L"value")); }
  void setTextOf(std::int32_t id, const std::wstring& value) { putProperty(*text(id), L"value", Variant(value)); }
  bool enabled(const ComPtr<Dispatch>& item) { return toBool(getProperty(*item, L"enabled")); }
  std::vector<std::wstring> choicesOf(std::int32_t id) {
    std::vector<std::wstring> out;
    const Variant choices = getProperty(*choice(id), L"choices");
    for (const Variant& v : choices.array().data()) out.push_back(toText(v));
    return out;
  }
  // Column, start, end and last days, in that order.
  std::vector<bool> enabledItems(const TimePeriodController& c) {
    // Each item is fetched by the id the controller reports, so these helpers keep working
    // whatever base id a test passes.
    return {enabled(choice(c.timeColumnId())), enabled(text(c.fromId())), enabled(text(c.toId())),
            enabled(text(c.lastDaysId()))};
  }

  // Matches the category id the tests pass to the controller; the test that builds its category
  // under id 2 changes it first.
  std::int32_t categoryId = 1001;
  // Declared before scope, so scope is destroyed first and never outlives the recorder it was
  // given.
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
};

// A start of 5 March 2024 at 14:30 and an end of 1 April 2024 at 08:00. The minutes make the round
// trip through text check more than whole days.
TimePeriod fixedPeriod() {
  TimePeriod p;
  p.setDates(dateOf(2024, 3, 5, 14, 30), dateOf(2024, 4, 1, 8, 0));
  return p;
}

TimePeriod lastDays(int n) {
  TimePeriod p;
  p.setLastDays(n);
  return p;
}

TEST_F(PeriodPage, ChoicesSelectionAndEnabledItemsFollowColumnsStoredColumnPeriodAndFixedFlag) {
  // Type codes used in the cases: an integer, a text column, a timestamp and a date.
  constexpr std::int32_t kInt = 3, kText = 202, kStamp = 135, kDate = 7;
  struct Case {
    const char* what;
    FieldDescriptors fields;
    std::wstring stored;
    TimePeriod period;
    bool fixed;
    std::vector<std::wstring> choices;
    std::int32_t selected;
    std::vector<bool> enabled;  // column, start, end, last days
  };
  // Worked cases: with "WHEN2" stored, the case-insensitive match is "when2" at index 2, not
  // "When" at 1. With nothing stored, "d" (a date) at index 1 is picked ahead of "s". The
  // lower-case no-filter text falls through to the first timestamp, "ts" at 1. The period's
  // variety alone decides the three date items: all data leaves them all off.
  const std::vector<Case> cases = {
      {"no columns, built-in type", {}, L"", TimePeriod(), true, {L"evtDateTime"}, 0, {false, false, false, false}},
      {"no columns, built-in type, fixed dates", {}, L"", fixedPeriod(), true, {L"evtDateTime"}, 0,
       {false, true, true, false}},
      {"no columns, custom type keeps the stored column", {}, L"stamp", lastDays(7), false, {L"stamp"}, 0,
       {true, false, false, true}},
      {"stored column no longer there: the first", fieldsOf({{L"src", kText}, {L"when", kStamp}}), L"gone",
       fixedPeriod(), false, {L"src", L"when"}, 0, {true, true, true, false}},
      {"stored column in another case", fieldsOf({{L"src", kText}, {L"When", kStamp}, {L"when2", kStamp}}),
       L"WHEN2", lastDays(3), false, {L"src", L"When", L"when2"}, 2, {true, false, false, true}},
      {"no stored column: the first date column", fieldsOf({{L"n", kInt}, {L"d", kDate}, {L"s", kStamp}}), L"",
       fixedPeriod(), false, {L"n", L"d", L"s"}, 1, {true, true, true, false}},
      {"no stored column and no date column: the first", fieldsOf({{L"n", kInt}, {L"m", kText}}), L"",
       lastDays(1), false, {L"n", L"m"}, 0, {true, false, false, true}},
      {"no-filter text in lower case counts as no column", fieldsOf({{L"n", kInt}, {L"ts", kStamp}}),
       L"do not filter by dates", fixedPeriod(), false, {L"n", L"ts"}, 1, {true, true, true, false}},
      {"all data disables all but the type", fieldsOf({{L"ts", kStamp}}), L"ts", TimePeriod(), false, {L"ts"},
       0, {false, false, false, false}},
      {"built-in type never enables the column", fieldsOf({{L"a", kText}, {L"evtDateTime", kStamp}}),
       L"evtDateTime", lastDays(5), true, {L"a", L"evtDateTime"}, 1, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, since adding the category twice on one page would clash on item
    // ids.
    newPage();
    // The second argument is the base item id; this category takes ids 65 to 69, with the period
    // type at 66, the start at 67 and the last days at 69.
    TimePeriodController controller(1001, 65, c.fixed);
    controller.AddPeriodCategory(*categories, c.fields, c.period, c.stored, kLabels);
    EXPECT_EQ(choicesOf(controller.timeColumnId()), c.choices) << c.what;
    EXPECT_EQ(toInt32(getProperty(*choice(controller.timeColumnId()), L"value")), c.selected) << c.what;
    // The period-type choice's position is the period's variety code, following the choice order
    // checked in the next test.
    EXPECT_EQ(toInt32(getProperty(*choice(controller.periodTypeId()), L"value")), c.period.variety()) << c.what;
    EXPECT_EQ(enabledItems(controller), c.enabled) << c.what;
  }
}

TEST_F(PeriodPage, ItemsComeInTheirOrderWithTheirIds) {
  TimePeriodController controller(1001, 65, false);
  controller.AddPeriodCategory(*categories, {}, TimePeriod(), L"", kLabels);
  ComPtr<Dispatch> cat = category();
  EXPECT_EQ(toText(getProperty(*cat, L"name")), L"Training Period");
  // Five items: the column, the period type, the start, the end and the last days.
  ASSERT_EQ(toInt32(getProperty(*cat, L"Count")), 5);
  EXPECT_EQ(choicesOf(66), (std::vector<std::wstring>{L"Use All Data", L"From a specific date to a specific date",
                                                      L"Last X days"}));
  EXPECT_EQ(toText(getProperty(*text(67), L"name")), L"From");
  EXPECT_TRUE(toBool(getProperty(*text(67), L"isDateTime")));
  EXPECT_TRUE(toBool(getProperty(*text(69), L"isInteger")));
  // With no stored last-days period, the item shows 100; ReadPeriod later reports the same number
  // in nDays.
  EXPECT_EQ(textOf(69), L"100");
  // Any item id already on the page is refused before anything is added.
  TimePeriodController clash(1002, 69, false);
  // Base id 69 would reuse the last-days id of the first controller, so AddPeriodCategory throws
  // before adding anything.
  EXPECT_THROW(clash.AddPeriodCategory(*categories, {}, TimePeriod(), L"", kLabels), std::invalid_argument);
}

TEST_F(PeriodPage, SwitchingThePeriodTypeEnablesTheItemsItUses) {
  auto owned = std::make_shared<TimePeriodController>(1001, 65, false);
  TimePeriodController& controller = *owned;
  controller.AddPeriodCategory(*categories, fieldsOf({{L"ts", 135}}), TimePeriod(), L"ts", kLabels);
  // Commits go through the controller's own observer, as the grid calls OnDataChanged after an
  // edit.
  ComPtr<Dispatch> observer = controller.CreatePropListObserver();
  ComPtr<Dispatch> type = choice(controller.periodTypeId());
  auto commit = [&](const ComPtr<Dispatch>& item) {
    return toBool(callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(item)}));
  };
  // Each new value only takes effect once committed; the enabled states are then checked against
  // the type just chosen.
  putProperty(*type, L"value", Variant(std::int32_t{2}));
  EXPECT_TRUE(commit(type));
  EXPECT_EQ(enabledItems(controller), (std::vector<bool>{true, false, false, true}));
  putProperty(*type, L"value", Variant(std::int32_t{1}));
  EXPECT_TRUE(commit(type));
  EXPECT_EQ(enabledItems(controller), (std::vector<bool>{true, true, true, false}));
  putProperty(*type, L"value", Variant(std::int32_t{0}));
  EXPECT_TRUE(commit(type));
  EXPECT_EQ(enabledItems(controller), (std::vector<bool>{false, false, false, false}));
  // With type 0 committed, a commit of the column item returns true and one of the start item
  // returns false. Neither of them shows a message box.
  EXPECT_TRUE(commit(choice(controller.timeColumnId())));
  EXPECT_FALSE(commit(text(controller.fromId())));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PeriodPage, ReadPeriodRoundTripsUnderTwoUserLocales) {
  for (Lcid locale : {Lcid{1033}, Lcid{1031}}) {
    setUserLocale(locale);
    newPage();
    // The base id equals the category id here, so the items take ids 1001 to 1005 beside a
    // category also numbered 1001.
    TimePeriodController controller(1001, 1001, false);
    controller.AddPeriodCategory(*categories, fieldsOf({{L"ts", 135}}), fixedPeriod(), L"ts", kLabels);
    TimePeriod period;
    std::wstring column;
    PeriodSelection selection;
    // Passing a selection also reports the chosen type and the last-days count; the later call
    // omits it.
    controller.ReadPeriod(*categories, period, column, &selection);
    EXPECT_EQ(period.variety(), TimePeriod::kFixedDates) << locale;
    // Comparing the stored values proves that the start and end texts written under each locale
    // parse back to the same instants, minutes included.
    EXPECT_EQ(period.storedStartDate().value(), fixedPeriod().storedStartDate().value()) << locale;
    EXPECT_EQ(period.storedFinishDate().value(), fixedPeriod().storedFinishDate().value()) << locale;
    EXPECT_EQ(column, L"ts");
    EXPECT_EQ(selection.periodType, 1);
    EXPECT_EQ(selection.nDays, 100);

    // Switching to last days and entering 30 makes ReadPeriod rewrite the period's variety and day
    // count.
    putProperty(*choice(controller.periodTypeId()), L"value", Variant(std::int32_t{2}));
    setTextOf(controller.lastDaysId(), L"30");
    controller.ReadPeriod(*categories, period, column);
    EXPECT_EQ(period.variety(), TimePeriod::kLastDays);
    EXPECT_EQ(period.nDays(), 30);
  }
  setUserLocale(1031);
  newPage();
  TimePeriodController controller(1001, 1001, false);
  controller.AddPeriodCategory(*categories, {}, fixedPeriod(), L"", kLabels);
  // Under locale 1031 the start text leads with day, then month, then year.
  EXPECT_EQ(textOf(controller.fromId()).substr(0, 10), L"05.03.2024");  // the user's own order
}

TEST_F(PeriodPage, LastDaysThatIsNoNumberIsRefusedAndNothingIsWritten) {
  TimePeriodController controller(1001, 65, false);
  controller.AddPeriodCategory(*categories, fieldsOf({{L"ts", 135}}), lastDays(10), L"ts", kLabels);
  // The period and column start with known values, so each refused read can be shown to leave both
  // untouched.
  TimePeriod period = fixedPeriod();
  std::wstring column = L"kept";
  // Each refusal is in the page's words under the item's own label, never a conversion's.
  const std::wstring label = L"\"Train on events from last X days\"";
  // Cases: an empty entry gives the 1 to 36500 range. "12a" does not parse at all. A value too
  // large for the count, zero and a negative number each parse but are refused as invalid.
  for (const auto& [bad, said] : {std::pair{L"", label + L" is empty: enter a whole number from 1 to 36500."},
                                  {L"12a", L"\"12a\" is not a number: for " + label},
                                  {L"99999999999", L"\"99999999999\" is not a valid " + label},
                                  {L"0", L"\"0\" is not a valid " + label},
                                  {L"-3", L"\"-3\" is not a valid " + label}}) {
    SCOPED_TRACE(toUtf8(bad));
    setTextOf(controller.lastDaysId(), bad);
    try {
      controller.ReadPeriod(*categories, period, column);
      ADD_FAILURE() << "read";
    } catch (const ComError& error) {
      EXPECT_EQ(error.source(), L"Invalid Entry!");
      // rfind at position 0 checks that the description starts with the expected words and allows
      // any text after them.
      EXPECT_EQ(error.description().rfind(said, 0), 0u) << toUtf8(error.description());
    }
    EXPECT_EQ(period.variety(), TimePeriod::kFixedDates);
    EXPECT_EQ(column, L"kept");
  }
}

TEST_F(PeriodPage, SelectionWithoutDatesShowsTheDefaultStartAndNowAsEnd) {
  // The controller builds its category under id 2, so the fixture's lookups must use that id too.
  categoryId = 2;
  TimePeriodController controller(categoryId, 1001, false);
  PeriodSelection selection;
  selection.periodType = 1;
  selection.nDays = 12;
  const DateTime before = DateTime::now(true);
  // The selection, not the period, decides the shown type: TimePeriod() alone would leave the
  // dates disabled, but periodType 1 enables them. It also supplies the last-days text, 12.
  controller.AddPeriodCategory(*categories, {}, TimePeriod(), L"", kLabels, &selection);
  EXPECT_EQ(textOf(controller.fromId()).substr(0, 8), L"1/1/2000");
  const DateTime end(changeType(Variant(textOf(controller.toId())), VT_DATE));
  // DateTime values count days, so subtracting 1/86400 allows the end text to lose up to one
  // second against the time taken before the page was built.
  EXPECT_GE(end.value(), before.value() - 1.0 / 86400);
  EXPECT_EQ(textOf(controller.lastDaysId()), L"12");
  EXPECT_EQ(enabledItems(controller), (std::vector<bool>{true, true, true, false}));

  // Read back, the end is a real date, not 2000.
  TimePeriod period;
  std::wstring column;
  PeriodSelection read;
  controller.ReadPeriod(*categories, period, column, &read);
  // The finish date read back must not fall before the moment captured earlier, so it cannot be an
  // empty or 2000-based value.
  EXPECT_GE(read.finishDate.value(), before.value() - 1.0 / 86400);
}

TEST_F(PeriodPage, DateFilterColumnIgnoresCase) {
  TimePeriodController controller(1001, 65, false);
  // The no-filter text is refused in any letter case, while any other name, even an empty one,
  // counts as a date-filter column.
  EXPECT_FALSE(controller.IsDateFilterColumn(L"Do not filter by dates"));
  EXPECT_FALSE(controller.IsDateFilterColumn(L"DO NOT FILTER BY DATES"));
  EXPECT_TRUE(controller.IsDateFilterColumn(L"evtDateTime"));
  EXPECT_TRUE(controller.IsDateFilterColumn(L""));
}

TEST_F(PeriodPage, Screenshot) {
  TimePeriodController controller(1001, 65, false);
  controller.AddPeriodCategory(*categories, fieldsOf({{L"src", 202}, {L"evtDateTime", 135}}), fixedPeriod(),
                               L"evtDateTime", kLabels);
  // Refreshes the control before the grab, so the grid shows the category's items.
  callMethod(*control, L"RefreshNow");
  QWidget* grid = this->grid();
  // Detaching makes the grid a window of its own, so it can be sized and shown apart from the
  // host.
  grid->setParent(nullptr);
  grid->resize(520, 200);
  grid->show();
  // Runs pending events so layout and painting finish before grab() takes the picture.
  QCoreApplication::processEvents();
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  EXPECT_TRUE(grid->grab().save(QCoreApplication::applicationDirPath() +
                                QStringLiteral("/screenshots/time_period_category.png")));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

using testing::ScratchFolder;

// A report's column is replaced by the family's training column only when it is empty or the
// no-filter text; its own column is kept otherwise.
TEST(ClearPeriodIfUnfiltered, AReportWithoutItsOwnTimeColumnTakesTheTrainingOne) {
  ScratchFolder scratch;
  FileSystemSimpleModelTree tree(scratch.wide("Custom Model"));
  ModelFamily& family = *tree.createModel(L"Lab")->second;
  TimePeriod training;
  training.setLastDays(30);
  family.configuration().saveTrainingDates(training, L"evtTime");
  // No category is added, so ClearPeriodIfUnfiltered needs only the settings and the family's
  // configuration, not a page.
  TimePeriodController controller(1001, 1001, false);
  struct Case {
    std::wstring own;
    std::wstring after;
  };
  for (const Case& c : {Case{L"", L"evtTime"}, Case{L"DO NOT FILTER BY DATES", L"evtTime"},
                        Case{L"received", L"received"}}) {
    ClassificationSettings settings;
    settings.timeColumn = c.own;
    controller.ClearPeriodIfUnfiltered(settings, family.configuration());
    EXPECT_EQ(settings.timeColumn, c.after) << toUtf8(c.own);
  }

  // A family document without training dates (made by hand) has no training date column.
  ModelFamily& bare = *tree.createModel(L"Bare")->second;
  // With no training dates saved, there is no training column to take, so empty and no-filter
  // columns both end up empty.
  for (const Case& c : {Case{L"", L""}, Case{L"DO NOT FILTER BY DATES", L""}, Case{L"received", L"received"}}) {
    ClassificationSettings settings;
    settings.timeColumn = c.own;
    controller.ClearPeriodIfUnfiltered(settings, bare.configuration());
    EXPECT_EQ(settings.timeColumn, c.after) << toUtf8(c.own);
  }
}

}  // namespace
}  // namespace orvane
