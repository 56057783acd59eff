// The baseline part of the "Baseline Settings" page on a real property list and a family on disk.
#include "console/pages/baseline/scheduling_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/engine/learning_memory.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/filter/event_filter_clause.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/xml_serializer.h"
#include "console/pages/common/page_items.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win32/memory_status.h"
#include "tests/analysis/runs/training_fixture.h"
#include "tests/console/pages/common/page_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using SchedulingCfg = SchedulingController;

// Each test gets a fresh temp folder holding a family file Net1.xml with known training settings,
// a FileSystemModelFamily over it, and a controller whose training and filter-editor callbacks are
// stubs the tests can observe; BuildPageCategories then fills the page's categories, which the
// helpers below search.
struct SchedulingPage : testing::PageTest {
  void SetUp() override {
    PageTest::SetUp();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer; pattern.data()
    // on a non-const string gives one.
    std::string pattern = (fs::temp_directory_path() / "orvane-baseline-page-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    const std::wstring file = fromUtf8((folder / "Net1.xml").string());
    {
      // The serializer lives only in this block, so it is destroyed before the family opens the
      // same file below.
      XmlSerializer document(file, true, true);
      ClusterSettings settings = testing::trainingSettings(10);
      // These values are what the cells show while default sampling is in force ("5000", "2",
      // "-1"), and the ones stored again when a test turns default sampling back on.
      settings.training.maxTrainingEvents = 5000;
      settings.training.samplingPercentage = 2.0f;
      settings.training.holdoutPercentage = -1.0f;
      document.saveModelColumns(settings.columns);
      document.saveTrainingSettings(settings.training);
      document.saveSequenceSettings(settings.sequence);
      document.commit();
    }
    family = std::make_shared<FileSystemModelFamily>(file);
    // The family gets an empty training period and a default traffic config before the controller
    // reads it.
    family->configuration().saveTrainingDates(TimePeriod{}, L"");
    family->configuration().saveTrafficTypeConfig(TrafficTypeConfig{});
    // The training stub counts calls and returns one result; the editor stub records the text it
    // was given and returns `edited`, which stays empty (a cancelled edit) until a test sets it.
    controller = std::make_shared<SchedulingController>(
        family, [this](ModelFamily&) { ++trainings; return std::vector<TrainResult>{{L"a", true, L"Baseline Created"}}; },
        [this](const std::wstring& text, const ModelColumns&, ModelFamilyConfig&) {
          editedFrom = text;
          return edited;
        });
    controller->BuildPageCategories(*categories);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Looks up a category by id in the list BuildPageCategories filled.
  ComPtr<Dispatch> category(std::int32_t id) { return findCategory(*categories, id); }
  // Calls a find method (findStringProperty, findBoolProperty, findChoiceProperty) on the category
  // to get one item by id.
  ComPtr<Dispatch> item(std::int32_t categoryId, const wchar_t* find, std::int32_t id) {
    return dispatchOf(callMethod(*category(categoryId), find, {Variant(id)}));
  }
  std::wstring text(std::int32_t id) {
    return toText(getProperty(*item(SchedulingCfg::kSamplingCategory, L"findStringProperty", id), L"value"));
  }
  // The grid gives "enabled" as an integer; any nonzero value counts as enabled.
  bool enabled(std::int32_t id) {
    return toInt32(getProperty(*item(SchedulingCfg::kSamplingCategory, L"findStringProperty", id), L"enabled")) != 0;
  }
  // Reads the settings back from the family's document, so a test sees what was saved rather than
  // what a cell shows.
  TrainingSettings stored() {
    TrainingSettings settings;
    family->configuration().document()->loadTrainingSettings(settings);
    return settings;
  }
  // Raw bytes of the family file, compared whole to prove a refused change wrote nothing at all.
  std::string familyFile() {
    std::ifstream in(folder / "Net1.xml", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path folder;
  std::shared_ptr<FileSystemModelFamily> family;
  std::shared_ptr<SchedulingController> controller;
  int trainings = 0;
  std::wstring editedFrom;
  // Returned by the filter-editor stub; an empty optional stands for the user cancelling.
  std::optional<EventFilterClausePtr> edited;
};

TEST_F(SchedulingPage, ACustomFamilyShowsSamplingNotTrafficAndDefaultSamplingLocksTheCoefficients) {
  // Visible follows the COM boolean form: -1 for shown, 0 for hidden.
  EXPECT_EQ(toInt32(getProperty(*category(SchedulingCfg::kSamplingCategory), L"Visible")), -1);
  EXPECT_EQ(toInt32(getProperty(*category(SchedulingCfg::kTrafficCategory), L"Visible")), 0);
  EXPECT_EQ(toInt32(getProperty(*category(SchedulingCfg::kScheduleCategory), L"Visible")), 0);
  EXPECT_EQ(text(SchedulingCfg::kMaxEventsItem), L"5000");
  EXPECT_EQ(text(SchedulingCfg::kSamplingItem), L"2");
  EXPECT_EQ(text(SchedulingCfg::kHoldoutItem), L"-1");
  EXPECT_FALSE(enabled(SchedulingCfg::kSamplingItem));
  // Refreshes and saves a picture of the grid; nothing checks the picture.
  callMethod(*control, L"RefreshNow");
  grid()->resize(500, 420);
  grid()->grab().save("/tmp/orvane-baseline-settings.png");

  const ComPtr<Dispatch> useDefault = item(SchedulingCfg::kSamplingCategory, L"findBoolProperty", SchedulingCfg::kDefaultSamplingItem);
  // Value 0 clears "use default sampling", which makes the coefficients the user's: 1 and 0,
  // stored at once.
  putProperty(*useDefault, L"value", Variant(std::int32_t{0}));
  EXPECT_TRUE(controller->OnBoolChanged(useDefault));
  EXPECT_EQ(text(SchedulingCfg::kSamplingItem), L"1");
  EXPECT_EQ(text(SchedulingCfg::kHoldoutItem), L"0");
  EXPECT_TRUE(enabled(SchedulingCfg::kSamplingItem));
  EXPECT_EQ(stored().samplingPercentage, 1.0f);
  EXPECT_EQ(stored().holdoutPercentage, 0.0f);

  // 0.5 goes only into the cell, never through the controller, so it is not stored; turning
  // default sampling back on stores 2.0 and -1.0 again.
  putProperty(*item(SchedulingCfg::kSamplingCategory, L"findStringProperty", SchedulingCfg::kSamplingItem), L"value", Variant(L"0.5"));
  putProperty(*useDefault, L"value", Variant(std::int32_t{1}));
  EXPECT_TRUE(controller->OnBoolChanged(useDefault));
  EXPECT_EQ(stored().samplingPercentage, 2.0f);
  EXPECT_EQ(stored().holdoutPercentage, -1.0f);
  // Clearing default sampling once more shows the 0.5 the cell held before, not 1.
  putProperty(*useDefault, L"value", Variant(std::int32_t{0}));
  controller->OnBoolChanged(useDefault);
  EXPECT_EQ(text(SchedulingCfg::kSamplingItem), L"0.5") << "the coefficient shown before comes back";
}

TEST_F(SchedulingPage, ABadValueSavesNothingOfTheChange) {
  const std::string before = familyFile();
  const ComPtr<Dispatch> type = item(SchedulingCfg::kTrafficCategory, L"findChoiceProperty", SchedulingCfg::kTrafficTypeItem);
  // Choice 0 is the traffic type the test later reads back as kInbound.
  putProperty(*type, L"value", Variant(std::int32_t{0}));
  const ComPtr<Dispatch> maxEvents = item(SchedulingCfg::kSamplingCategory, L"findStringProperty", SchedulingCfg::kMaxEventsItem);
  putProperty(*maxEvents, L"value", Variant(L"many"));
  // The choice change refuses the whole save because the max-events cell holds "many", so the
  // traffic type is not saved either.
  EXPECT_ANY_THROW(controller->OnChoiceChanged(type));
  EXPECT_EQ(familyFile(), before);

  putProperty(*maxEvents, L"value", Variant(L"700"));
  // Once max events is valid, the same choice change saves both the traffic type and 700.
  EXPECT_TRUE(controller->OnChoiceChanged(type));
  TrafficTypeConfig traffic;
  family->configuration().loadTrafficTypeConfig(traffic);
  EXPECT_EQ(traffic.type, TrafficTypeConfig::kInbound);
  EXPECT_EQ(stored().maxTrainingEvents, 700);
}

TEST_F(SchedulingPage, ANumberOfTrainingEventsNoMemoryHoldsIsRefusedWithWhatFits) {
  const std::string before = familyFile();
  const ComPtr<Dispatch> maxEvents = item(SchedulingCfg::kSamplingCategory, L"findStringProperty", SchedulingCfg::kMaxEventsItem);
  // Two billion events: a kernel matrix of 8 EB.
  putProperty(*maxEvents, L"value", Variant(L"2000000000"));
  // Two billion events must throw; reaching the next line means the page accepted it.
  try {
    controller->OnStringChanged(maxEvents);
    ADD_FAILURE() << "accepted";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
    // The source names the refused cell, and the ScriptedDialogs test below shows the same words
    // as the box's caption.
    EXPECT_EQ(e.source(), L"Maximum training events number");
    const std::wstring text = e.description();
    EXPECT_NE(text.find(L"Learning from 2000000000 training events would need"), std::wstring::npos) << toUtf8(text);
    EXPECT_NE(text.find(L"grows with the square of the events"), std::wstring::npos);
    EXPECT_NE(text.find(L"events fit"), std::wstring::npos);
    // The advice is the most events the run's own rule lets learn on this computer.
    const std::size_t at = text.rfind(L"Enter ");
    ASSERT_NE(at, std::wstring::npos) << toUtf8(text);
    // stoll reads the digits after "Enter " (6 characters) and stops at the first non-digit, e.g.
    // "Enter 41000 or less." gives 41000.
    const std::int64_t advised = std::stoll(text.substr(at + 6));
    const std::uint64_t total = memoryStatus().totalBytes;
    // The advice must be the largest count learningFit accepts for this machine's memory and
    // thread count: it fits, one more does not.
    EXPECT_TRUE(learningFit(advised, total, parallelThreadCount()).fits) << toUtf8(text);
    EXPECT_FALSE(learningFit(advised + 1, total, parallelThreadCount()).fits) << toUtf8(text);
    EXPECT_EQ(text.substr(text.size() - 9), L" or less.");
  }
  EXPECT_EQ(familyFile(), before);
  EXPECT_EQ(text(SchedulingCfg::kMaxEventsItem), L"5000") << "the refused number does not stay in its cell";

  // 0 takes every event: how many those are only the run knows, and it weighs them by the same
  // rule before it learns.
  for (const wchar_t* fits : {L"20000", L"0"}) {
    // 20000 fits, and 0 is accepted with no memory check because the run checks every event itself
    // before it learns.
    putProperty(*maxEvents, L"value", Variant(fits));
    controller->OnStringChanged(maxEvents);
    EXPECT_EQ(std::to_wstring(stored().maxTrainingEvents), fits);
  }
}

// Typed into the grid as the user does: each number cell of the sampling takes only what a
// training can use, and refuses the rest in the page's words, naming the cell and what it takes,
// while the cell and the family keep what they held.
TEST_F(SchedulingPage, EveryNumberTypedIntoTheSamplingIsOneTheTrainingCanUse) {
  // ScriptedDialogs records each message box instead of showing it, so the test can read its
  // caption and text.
  ScriptedDialogs dialogs;
  const ScopedUserDialogs shown(dialogs);
  // With the controller's observer installed, edits typed into the grid reach the controller the
  // way a user's edits do.
  putProperty(*control, L"observer", Variant::fromDispatch(controller->CreatePropListObserver()));
  const ComPtr<Dispatch> useDefault =
      item(SchedulingCfg::kSamplingCategory, L"findBoolProperty", SchedulingCfg::kDefaultSamplingItem);
  putProperty(*useDefault, L"value", Variant(std::int32_t{0}));
  controller->OnBoolChanged(useDefault);  // the coefficients become the user's: 1 and 0
  callMethod(*control, L"RefreshNow");
  struct Case {
    std::int32_t cell;
    const char* typed;
    const wchar_t* refusal;  // the start of the box's text; null when taken
  };
  // In this order, no two cells show the same text when one is typed into.
  const Case cases[] = {
      {SchedulingCfg::kSamplingItem, "1.5",
       L"\"1.5\" is not a valid \"Sampling coefficient\": enter a number above 0, at most 1."},
      {SchedulingCfg::kSamplingItem, "0", L"\"0\" is not a valid \"Sampling coefficient\""},
      {SchedulingCfg::kSamplingItem, "half", L"\"half\" is not a number: for \"Sampling coefficient\""},
      {SchedulingCfg::kSamplingItem, "0.5", nullptr},
      {SchedulingCfg::kHoldoutItem, "1",
       L"\"1\" is not a valid \"Holdout coefficient\": enter a number from 0, below 1."},
      {SchedulingCfg::kHoldoutItem, "-0.1", L"\"-0.1\" is not a valid \"Holdout coefficient\""},
      {SchedulingCfg::kHoldoutItem, "0.2", nullptr},
      {SchedulingCfg::kMaxEventsItem, "-5",
       L"\"-5\" is not a valid \"Maximum training events number\": enter a whole number from 1 to 2147483647, or 0 for "
       L"every event."},
      {SchedulingCfg::kMaxEventsItem, "abc", L"\"abc\" is not a number: for \"Maximum training events number\", enter"},
      {SchedulingCfg::kMaxEventsItem, "1.5", L"\"1.5\" is not a valid \"Maximum training events number\""},
      {SchedulingCfg::kMaxEventsItem, "0", nullptr},
  };
  // typeInGridCell is given the cell's current text, which is why no two cells may show the same
  // text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.shown.clear();
    // What the cell and the file hold before typing, to prove a refusal leaves both as they were.
    const std::wstring before = text(c.cell);
    const std::string file = familyFile();
    ASSERT_TRUE(testing::typeInGridCell(grid(), QString::fromStdWString(before), QString::fromLatin1(c.typed)));
    if (!c.refusal) {
      EXPECT_TRUE(dialogs.shown.empty()) << toUtf8(dialogs.shown.empty() ? L"" : dialogs.shown[0].text);
      EXPECT_EQ(text(c.cell), fromUtf8(c.typed));
      continue;
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    // rfind with position 0 only matches at the start, so this checks that the box text begins
    // with the expected refusal.
    EXPECT_EQ(dialogs.shown[0].text.rfind(c.refusal, 0), 0u) << toUtf8(dialogs.shown[0].text);
    EXPECT_EQ(text(c.cell), before) << "the cell shows what is stored again";
    EXPECT_EQ(familyFile(), file);
  }
  // The last value each cell took: 0 events, sampling 0.5, holdout 0.2.
  EXPECT_EQ(stored().maxTrainingEvents, 0);
  EXPECT_FLOAT_EQ(stored().samplingPercentage, 0.5f);
  EXPECT_FLOAT_EQ(stored().holdoutPercentage, 0.2f);
}

// A value the page refuses goes back to what is stored in its cell at once, through the list's
// own observer as the user's edit reaches it: the refusal is shown, and neither the file nor the
// cells keep the refused value.
TEST_F(SchedulingPage, ARefusedValueIsPutBackInItsCellAtOnce) {
  ScriptedDialogs dialogs;
  const ScopedUserDialogs shown(dialogs);
  // The observer is called directly with OnDataChanged, as the grid calls it after a user's edit.
  const ComPtr<Dispatch> observer = controller->CreatePropListObserver();
  putProperty(*control, L"observer", Variant::fromDispatch(observer));
  callMethod(*control, L"RefreshNow");
  const std::string before = familyFile();
  struct Case {
    std::int32_t item;
    const wchar_t* refused;
  };
  // Three refusals of one cell: too many events to fit in memory, not a number, and above the
  // 2147483647 the cell allows.
  for (const Case c : {Case{SchedulingCfg::kMaxEventsItem, L"2000000000"}, Case{SchedulingCfg::kMaxEventsItem, L"many"},
                       Case{SchedulingCfg::kMaxEventsItem, L"99999999999"}}) {
    SCOPED_TRACE(toUtf8(c.refused));
    dialogs.shown.clear();
    const ComPtr<Dispatch> cell = item(SchedulingCfg::kSamplingCategory, L"findStringProperty", c.item);
    putProperty(*cell, L"value", Variant(c.refused));
    callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(ComPtr<Unknown>(cell))});
    EXPECT_EQ(dialogs.shown.size(), 1u) << "the refusal is shown";
    // Each refusal puts back all three sampling cells, not just the edited one, and writes nothing
    // to the file.
    EXPECT_EQ(text(SchedulingCfg::kMaxEventsItem), L"5000");
    EXPECT_EQ(text(SchedulingCfg::kSamplingItem), L"2");
    EXPECT_EQ(text(SchedulingCfg::kHoldoutItem), L"-1");
    EXPECT_EQ(familyFile(), before);
  }
  // At least one message box text was recorded for the refusals above.
  ASSERT_FALSE(dialogs.messageTexts().empty());
  callMethod(*control, L"RefreshNow");
  grid()->resize(520, 420);
  // The picture goes to a screenshots folder beside the test binary; only a successful save is
  // checked.
  const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(grid()->grab().save(shots + QStringLiteral("/baseline_settings_refused_value.png")));

  // With sampling of its own, a refused coefficient goes back too, and the check box with it.
  const ComPtr<Dispatch> useDefault = item(SchedulingCfg::kSamplingCategory, L"findBoolProperty", SchedulingCfg::kDefaultSamplingItem);
  // Clearing default sampling through the observer stores 1.0 and enables the coefficient cell, so
  // a refused coefficient can be tested.
  putProperty(*useDefault, L"value", Variant(std::int32_t{0}));
  callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(ComPtr<Unknown>(useDefault))});
  ASSERT_EQ(stored().samplingPercentage, 1.0f);
  const ComPtr<Dispatch> coefficient = item(SchedulingCfg::kSamplingCategory, L"findStringProperty", SchedulingCfg::kSamplingItem);
  putProperty(*coefficient, L"value", Variant(L"half"));
  callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(ComPtr<Unknown>(coefficient))});
  // "half" is refused: the cell goes back to the stored 1 and stays enabled.
  EXPECT_EQ(text(SchedulingCfg::kSamplingItem), L"1");
  EXPECT_TRUE(enabled(SchedulingCfg::kSamplingItem));
  EXPECT_EQ(stored().samplingPercentage, 1.0f);
}

// Typed into the grid as the user does, a number the page refuses gives way to the stored one in
// its cell while the refusal is shown, not when another row is selected.
TEST_F(SchedulingPage, ANumberTypedAndRefusedGivesWayToTheStoredOneWhileItsBoxIsUp) {
  ScriptedDialogs dialogs;
  const ScopedUserDialogs shown(dialogs);
  putProperty(*control, L"observer", Variant::fromDispatch(controller->CreatePropListObserver()));
  callMethod(*control, L"RefreshNow");
  const std::string before = familyFile();
  QString inTheCellWithTheBox;
  // Runs while the box is up and records the open editor's text, which shows whether the stored
  // value is back before the box closes.
  dialogs.whileMessageShown = [&](const ScriptedDialogs::Shown&) { inTheCellWithTheBox = testing::openGridEditorText(grid()); };
  ASSERT_TRUE(testing::typeInGridCell(grid(), QStringLiteral("5000"), QStringLiteral("2000000000")));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // For a count that does not fit in memory, the caption is the cell's name rather than "Invalid
  // Entry!".
  EXPECT_EQ(dialogs.shown[0].caption, L"Maximum training events number");
  // The stored 5000 is already in the editor while the box is shown, and is still there
  // afterwards.
  EXPECT_EQ(inTheCellWithTheBox, QStringLiteral("5000"));
  EXPECT_EQ(testing::openGridEditorText(grid()), QStringLiteral("5000"));
  EXPECT_EQ(text(SchedulingCfg::kMaxEventsItem), L"5000");
  EXPECT_EQ(familyFile(), before);
  const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(shots);
  grid()->resize(520, 300);
  EXPECT_TRUE(grid()->grab().save(shots + QStringLiteral("/baseline_settings_refused_number_typed.png")));
}

TEST_F(SchedulingPage, TheFilterEditorsResultIsSavedAndCreateBaselineTrains) {
  std::wstring out;
  // With `edited` empty the editor counts as cancelled, so nothing is written to out.
  controller->onClick(out, L"", SchedulingCfg::kFiltersItem);
  EXPECT_EQ(out, L"") << "cancelled";
  // A port == 80 clause, which the editor stub now returns and the controller saves.
  edited = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"port", Variant(std::int32_t{80})});
  controller->onClick(out, L"", SchedulingCfg::kFiltersItem);
  EXPECT_FALSE(out.empty());
  EventFilterClausePtr saved;
  // The saved filters load back from the family's document with the columns of the training
  // settings.
  family->configuration().document()->loadTrainingFilters(saved, testing::trainingSettings(10).columns, nullptr);
  EXPECT_TRUE(saved);
  // For the internal-interfaces item, out holds "kept", the text passed in.
  controller->onClick(out, L"kept", SchedulingCfg::kInternalInterfacesItem);
  EXPECT_EQ(out, L"kept");

  // Button 1001 runs the training stub once, and lastResults holds the one result it returned.
  controller->onButtonClicked(1001, true);
  EXPECT_EQ(trainings, 1);
  ASSERT_EQ(controller->lastResults().size(), 1u);
}

}  // namespace
}  // namespace orvane
