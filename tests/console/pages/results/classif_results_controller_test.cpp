// A cluster's results view on a real splitter, property list and chart list, over a family on
// disk whose report classifies the family's CSV; the stored results and the run are stand-ins.
#include "console/pages/results/classif_results_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <thread>

#include "analysis/engine/precedent_set.h"
#include "analysis/filter/event_filter_clause.h"
#include "console/nodes/concrete_model_node.h"
#include "console/pages/clusters/event_properties_dialog.h"
#include "console/runs/cluster_results_export.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/safe_array_vector.h"
#include "platform/ui/qt_user_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/results/results_view_fixture.h"
#include "tests/console/pages/results/title_lines.h"

namespace orvane {
namespace {

using ResultsController = ClassifResultsController;
using store_testing::StoreFolderFixture;

// Fixture for the results page. The base fixture supplies the report, the family, the host, the
// property-list and title accessors and the record of opened results. This class adds the
// controller under test and helpers that find items by category and id and drive them as the grid
// does.
class ResultsView : public testing::ResultsViewTest {
 protected:
  // The controller is dropped before the base teardown runs, so it holds nothing of the page it
  // populated while the base fixture takes the rest down.
  void TearDown() override {
    controller.reset();
    ResultsViewTest::TearDown();
  }

  // real: the stored results are read and the run classifies the report's CSV.
  void show(ConcreteModelPtr cluster, bool real = false) {
    // The cluster is kept in `model` so tests can reach its serializer and pass it to show()
    // again. Each call replaces the controller and makes a new splitter, which is how a test comes
    // back to the page.
    model = std::move(cluster);
    controller = std::make_shared<ClassifResultsController>(report, model, real ? realServices() : fakeServices());
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    // ASSERT_TRUE inside a void helper returns from show() only. When the splitter cannot be made,
    // Populate is skipped but the calling test goes on and fails on its own checks.
    ASSERT_TRUE(splitter);
    controller->Populate(splitter);
  }

  // Column items are bool properties of the columns category, looked up by their item id.
  ComPtr<Dispatch> columnItem(std::int32_t id) { return item(ResultsController::kColumnsCategory, L"findBoolProperty", id); }
  std::vector<std::wstring> columnNames() {
    std::vector<std::wstring> names;
    // Column items take consecutive ids from kFirstColumnItem, so the category's Count is enough
    // to walk every one of them in order.
    const std::int32_t count = toInt32(getProperty(*category(ResultsController::kColumnsCategory), L"Count"));
    for (std::int32_t i = 0; i < count; ++i) names.push_back(toText(getProperty(*columnItem(ResultsController::kFirstColumnItem + i), L"name")));
    return names;
  }

  // The title's lines beyond those of the runs once the page lists `rows` rows.
  std::wstring listRows(const wchar_t* rows) {
    const ComPtr<Dispatch> limit =
        item(ResultsController::kOtherCategory, L"findStringProperty", ResultsController::kMaxShownItem);
    putProperty(*limit, L"value", Variant(rows));
    EXPECT_TRUE(controller->OnStringChanged(limit));
    return testing::titleBeyondRuns(decorator(L"lowerDecorator", L"titleText"));
  }

  // Held as a shared pointer so a test can reset it before reopening the family, as the built-in
  // loop does.
  std::shared_ptr<ClassifResultsController> controller;
};

TEST_F(ResultsView, EmptyIncludedColumnsTickTheModelColumnsAndAnyChangeStoresThatList) {
  show(untrainedCluster());
  // The column list holds the source's columns followed by DistinctCounter.
  EXPECT_EQ(columnNames(), (std::vector<std::wstring>{L"host", L"proto", L"port", L"bytes", L"DistinctCounter"}));
  // With no stored included columns, the page ticks the model's own columns: proto, port and
  // bytes. Host and DistinctCounter stay unticked.
  const std::vector<bool> ticked{false, true, true, true, false};
  for (std::size_t i = 0; i < ticked.size(); ++i)
    EXPECT_EQ(on(columnItem(ResultsController::kFirstColumnItem + static_cast<std::int32_t>(i))), ticked[i]) << i;
  EXPECT_FALSE(on(columnItem(ResultsController::kFirstColumnItem + 4), L"enabled")) << "DistinctCounter needs exhaustive search";
  EXPECT_FALSE(on(item(ResultsController::kOtherCategory, L"findBoolProperty", ResultsController::kExhaustiveItem), L"enabled"));
  EXPECT_FALSE(on(item(ResultsController::kOtherCategory, L"findStringProperty", ResultsController::kMaxEventsItem), L"enabled"));
  // Populating only reads the settings. The list of included columns is written on the first
  // change the user makes, whatever item that change is on.
  EXPECT_TRUE(stored().includedColumns.empty()) << "filling stores nothing";
  EXPECT_FALSE(controller->pageUnfilled());
  screenshot("/tmp/orvane-results-view-untrained.png");

  const ComPtr<Dispatch> sort = item(ResultsController::kOtherCategory, L"findChoiceProperty", ResultsController::kSortItem);
  // Choosing sort 1 changes an unrelated item, yet the stored settings then hold the ticked
  // columns as the included list, alongside sortBy.
  putProperty(*sort, L"value", Variant(std::int32_t{1}));
  EXPECT_TRUE(controller->OnChoiceChanged(sort));
  EXPECT_EQ(stored().includedColumns, (std::vector<std::wstring>{L"proto", L"port", L"bytes"}));
  EXPECT_EQ(stored().sortBy, 1);
}

TEST_F(ResultsView, ColumnItemsStopBelowTheSettingsItemsOfAWideSource) {
  // The report reads a CSV of 1002 columns of its own.
  std::string header, schema = "[wide.csv]\nColNameHeader=True\nFormat=CSVDelimited\n", row;
  for (int i = 1; i <= 1002; ++i) {
    header += (i > 1 ? "," : "") + std::string("c") + std::to_string(i);
    row += (i > 1 ? "," : "") + std::to_string(i);
    schema += "Col" + std::to_string(i) + "=c" + std::to_string(i) + " Long\n";
  }
  StoreFolderFixture::writeFile(scratch.path() / "wide" / "wide.csv", header + "\n" + row + "\n");
  StoreFolderFixture::writeFile(scratch.path() / "wide" / "Schema.ini", schema);
  DataSourceDescription description;
  // The description points the report at the new folder, with headers, and names the table to
  // read.
  description.variety = 1;
  auto text = std::make_shared<CsvConnString>();
  text->folder = (scratch.path() / "wide").wstring();
  text->hasHeaders = true;
  description.connection = text;
  description.tableOrView = L"wide#csv";
  // This is saved into the family's configuration for this report before show(), so populating
  // reads the wide source.
  family->configuration().saveDataSource(description, false, true, report.get());

  show(untrainedCluster());
  const std::vector<std::wstring> names = columnNames();
  // Worked example: 1002 source columns give 1000 items plus DistinctCounter, 1001 names in all.
  // c1001 and c1002 get no item.
  ASSERT_EQ(names.size(), 1001u) << "1000 source columns, then DistinctCounter";
  EXPECT_EQ(names[999], L"c1000");
  // DistinctCounter takes the last id of the column range, so the column ids end at
  // kLastColumnItem.
  EXPECT_EQ(toText(getProperty(*columnItem(ResultsController::kLastColumnItem), L"name")), L"DistinctCounter");
  // The High threshold item still carries its name, which shows the column items did not spill
  // into the ids of the settings items.
  EXPECT_EQ(toText(getProperty(*item(ResultsController::kThresholdsCategory, L"findStringProperty", ResultsController::kHighThresholdItem), L"name")),
            L"High");
}

TEST_F(ResultsView, AFamilyOfABuiltInTypeHidesThresholdsAndSeveritiesAndLocksPrincipalVariables) {
  // Reopens the family as one of a built-in type. The assertion checks the reopening took before
  // the page is shown.
  reopenAsBuiltIn();
  ASSERT_TRUE(family->hasTypeName());

  show(untrainedCluster());
  // For such a family, the threshold and severity categories are hidden while the other settings
  // stay visible.
  EXPECT_FALSE(on(category(ResultsController::kThresholdsCategory), L"Visible"));
  EXPECT_FALSE(on(category(ResultsController::kSeveritiesCategory), L"Visible"));
  EXPECT_TRUE(on(category(ResultsController::kOtherCategory), L"Visible"));
  // The principal-variables choice and its include toggle are disabled, but the row limit can
  // still be set.
  EXPECT_FALSE(on(item(ResultsController::kOtherCategory, L"findChoiceProperty", ResultsController::kTopmostItem), L"enabled"));
  EXPECT_FALSE(on(item(ResultsController::kOtherCategory, L"findBoolProperty", ResultsController::kIncludeVerdictItem), L"enabled"));
  EXPECT_TRUE(on(item(ResultsController::kOtherCategory, L"findStringProperty", ResultsController::kMaxShownItem), L"enabled"));
}

TEST_F(ResultsView, PrincipalVariablesChoicesAreStoredInTopmostModeAndShapeTheTable) {
  // The results database is written for this untrained cluster before show(), so populating opens
  // those stored results once.
  model = untrainedCluster();
  writeResultsDatabase();
  show(model);
  ASSERT_EQ(opened.size(), 1u);
  using Headers = std::vector<std::pair<QString, int>>;
  // The analyst's marks come last, whatever else the table shows.
  const Headers withoutVerdict{{"Membership", 150}, {"proto", 150}, {"port", 150}, {"bytes", 150}, {"Mark", 150}};
  // Every column is 150 wide. Membership leads, the three ticked columns follow, and Mark closes.
  EXPECT_EQ(tableHeaders(), withoutVerdict) << "principal variables are left out by default";
  EXPECT_FALSE(opened.back()->includeVerdict);

  // Ticking the include item redraws the table with a Principal Variables column, 225 wide, right
  // after Membership. The open results are also told to include the verdict.
  const ComPtr<Dispatch> include = item(ResultsController::kOtherCategory, L"findBoolProperty", ResultsController::kIncludeVerdictItem);
  putProperty(*include, L"value", Variant(std::int32_t{1}));
  controller->OnBoolChanged(include);
  EXPECT_EQ(tableHeaders(), (Headers{{"Membership", 150}, {"Principal Variables", 225}, {"proto", 150},
                                     {"port", 150}, {"bytes", 150}, {"Mark", 150}}));
  EXPECT_TRUE(opened.back()->includeVerdict);
  // The expected topmost mode is 0x001 once the include is ticked. It becomes 0x102 after the
  // computation choice is set to 1 and the include is unticked, so both settings land in this one
  // stored value.
  EXPECT_EQ(stored().topmostMode, 0x001);

  const ComPtr<Dispatch> computation = item(ResultsController::kOtherCategory, L"findChoiceProperty", ResultsController::kTopmostItem);
  putProperty(*computation, L"value", Variant(std::int32_t{1}));
  controller->OnChoiceChanged(computation);
  // Unticking the include brings back the table with the default headers.
  putProperty(*include, L"value", Variant(std::int32_t{0}));
  controller->OnBoolChanged(include);
  EXPECT_EQ(stored().topmostMode, 0x102);
  EXPECT_EQ(tableHeaders(), withoutVerdict);
  EXPECT_FALSE(opened.back()->includeVerdict);

  // Unticking a column shows the results again at once, without it.
  const std::size_t before = opened.size();
  // Item kFirstColumnItem + 2 is port, the third of host, proto, port, bytes and DistinctCounter.
  putProperty(*columnItem(ResultsController::kFirstColumnItem + 2), L"value", Variant(std::int32_t{0}));
  controller->OnBoolChanged(columnItem(ResultsController::kFirstColumnItem + 2));
  // An unticked column reopens the results. `opened` gains one entry whose columns are proto and
  // bytes, and the results before it are released exactly once.
  EXPECT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back()->columns, (std::vector<std::wstring>{L"proto", L"bytes"}));
  EXPECT_EQ(opened[before - 1]->released, 1) << "the results it replaced are closed";
  EXPECT_EQ(stored().includedColumns, (std::vector<std::wstring>{L"proto", L"bytes"}));
}

// A page that does not put a refused value back itself (this one stores what it reads and
// refuses what it cannot read) still shows the stored value again in the cell the user typed
// into, already while the refusal is shown.
TEST_F(ResultsView, AThresholdTypedAndRefusedGivesWayToTheStoredOneWhileItsBoxIsUp) {
  // The scripted dialogs take the place of message boxes for this scope. They record each shown
  // message and call whileMessageShown while it is up.
  ScriptedDialogs dialogs;
  const ScopedUserDialogs shownDialogs(dialogs);
  show(untrainedCluster());
  const ComPtr<Dispatch> high = item(ResultsController::kThresholdsCategory, L"findStringProperty", ResultsController::kHighThresholdItem);
  // The High cell's text and the stored float are taken before typing, so both can be compared
  // after the refusal.
  const QString stored = QString::fromStdWString(toText(getProperty(*high, L"value")));
  const float storedThreshold = this->stored().thresholds[0];
  QWidget* grid = controlOf(*propertyList())->widget();
  // The splitter is resized before typing, so the grid is laid out at a known size.
  splitterWidget()->resize(820, 1400);
  QString inTheCellWithTheBox;
  // The callback runs while the refusal's box is shown and records what the open editor holds at
  // that moment.
  dialogs.whileMessageShown = [&](const ScriptedDialogs::Shown&) { inTheCellWithTheBox = testing::openGridEditorText(grid); };
  // The cell showing the stored High text gets "high" typed into it, which is no number.
  ASSERT_TRUE(testing::typeInGridCell(grid, stored, QStringLiteral("high")));
  ASSERT_EQ(dialogs.shown.size(), 1u) << "the refusal is shown";
  // The editor already shows the stored text while the box is up. It still shows it afterwards,
  // and neither the item nor the stored threshold moved.
  EXPECT_EQ(inTheCellWithTheBox, stored);
  EXPECT_EQ(testing::openGridEditorText(grid), stored);
  EXPECT_EQ(QString::fromStdWString(toText(getProperty(*high, L"value"))), stored);
  EXPECT_EQ(this->stored().thresholds[0], storedThreshold);
  screenshot((QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/results_view_refused_threshold.png"))
                 .toLocal8Bit()
                 .constData());
}

// Typed into the grid as the user does: a threshold is a number above 0 and at most 1, and the
// three rise from High to Medium to Low; "Maximum number of reported events" takes 0 (every
// event) or more. Anything else is refused in the page's words, saying the range and the order,
// and nothing of it is stored or shown as if it held.
TEST_F(ResultsView, EveryThresholdAndLimitTypedIsOneTheResultsCanUse) {
  ScriptedDialogs dialogs;
  const ScopedUserDialogs shownDialogs(dialogs);
  show(untrainedCluster());
  QWidget* grid = controlOf(*propertyList())->widget();
  splitterWidget()->resize(820, 1400);
  // Each case names the cell by the text it shows, the text typed into it, and the expected start
  // of the refusal.
  struct Case {
    const char* current;  // the cell's text: 0.01, 0.25 and 0.5 are stored
    const char* typed;
    const wchar_t* refusal;  // the start of the box's text; null when taken
  };
  // The cases run in order on one page, so each starts from what earlier accepted ones stored.
  // Typing 0.25 for Low is refused against Medium 0.25, so the order is strict. Typing 0.3 for
  // High is refused above Medium 0.25.
  const Case cases[] = {
      {"0.01", "1.5",
       L"\"1.5\" is not a valid \"High\": enter a number above 0, at most 1: the severity thresholds rise from High "
       L"to Medium to Low, each above 0 and at most 1."},
      {"0.01", "0", L"\"0\" is not a valid \"High\": enter a number above 0, at most 1"},
      {"0.5", "-0.2", L"\"-0.2\" is not a valid \"Low\""},
      {"0.01", "abc", L"\"abc\" is not a number: for \"High\", enter a number above 0, at most 1"},
      // A user whose numbers take a comma learns that the page wants a point.
      {"0.01", "0,005", L"\"0,005\" is not a number (a point comes before the fraction here: 0.005): for \"High\", "
                        L"enter a number above 0, at most 1"},
      {"0.01", "0.3",
       L"\"High\" (0.3) must be below \"Medium\" (0.25): the severity thresholds rise from High to Medium to Low, "
       L"each above 0 and at most 1."},
      {"0.5", "0.25", L"\"Medium\" (0.25) must be below \"Low\" (0.25)"},
      {"500", "-1", L"\"-1\" is not a valid \"Maximum number of reported events\": enter a whole number from 1 to "
                    L"2147483647, or 0 for every event."},
      {"500", "many", L"\"many\" is not a number: for \"Maximum number of reported events\""},
      {"0.25", "0.1", nullptr},
      {"0.01", "0.05", nullptr},
      {"500", "0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The record is cleared and the settings copied for each case, so each case's checks see only
    // its own box and its own change.
    dialogs.shown.clear();
    const ClassificationSettings before = stored();
    ASSERT_TRUE(testing::typeInGridCell(grid, QString::fromLatin1(c.current), QString::fromLatin1(c.typed)));
    if (!c.refusal) {
      EXPECT_TRUE(dialogs.shown.empty()) << toUtf8(dialogs.shown.empty() ? L"" : dialogs.shown[0].text);
      continue;
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    // rfind at position 0 matches only at the start, so this checks that the box's text begins
    // with the expected refusal. The text may go on after it.
    EXPECT_EQ(dialogs.shown[0].text.rfind(c.refusal, 0), 0u) << toUtf8(dialogs.shown[0].text);
    EXPECT_EQ(stored().thresholds, before.thresholds);
    EXPECT_EQ(stored().maxEvents2Show, before.maxEvents2Show);
    // After a refusal, the editor shows the cell's earlier text again, not what was typed.
    EXPECT_EQ(testing::openGridEditorText(grid), QString::fromLatin1(c.current)) << "the stored value shows again";
    // Only the out-of-order case is drawn to an image, rebuilt from the recorded caption and text.
    if (std::string(c.typed) == "0.3") {
      // The box the user reads of thresholds out of order.
      const std::unique_ptr<QMessageBox> box = makeMessageBox(nullptr, MessageIcon::Warning, dialogs.shown[0].caption,
                                                              dialogs.shown[0].text, QMessageBox::Ok);
      box->show();
      box->grab().save(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/screenshots/results_view_thresholds_order.png"));
    }
  }
  // Worked through the accepted cases: Medium 0.25 becomes 0.1, then High 0.01 becomes 0.05, which
  // is below 0.1. Low keeps 0.5, and the limit becomes 0.
  EXPECT_EQ(stored().thresholds, (std::array<float, 3>{0.05f, 0.1f, 0.5f}));
  EXPECT_EQ(stored().maxEvents2Show, 0);
}

TEST_F(ResultsView, AThresholdChangeReachesTheShownResultsWithoutReopeningThem) {
  model = untrainedCluster();
  writeResultsDatabase();
  show(model);
  ASSERT_EQ(opened.size(), 1u);
  // Row 10's membership is 0.4. Under High 0.01, Medium 0.25 and Low 0.5 it falls in Medium, which
  // is image 2.
  EXPECT_EQ(opened[0]->getImageIndex(10), 2) << "0.4 is Medium under the default thresholds";
  const ComPtr<Dispatch> high = item(ResultsController::kThresholdsCategory, L"findStringProperty", ResultsController::kHighThresholdItem);
  putProperty(*high, L"value", Variant(L"half"));
  // A text that is no number makes the handler throw ComError, and the stored High stays 0.01.
  EXPECT_THROW(controller->OnStringChanged(high), ComError) << "a text that is no number";
  EXPECT_FLOAT_EQ(stored().thresholds[0], 0.01f) << "nothing of that change is stored";
  // The handler does not put the value back itself, so the stored text is restored here as the
  // grid would restore it.
  putProperty(*high, L"value", Variant(L"0.01"));  // as the grid shows the stored value again
  // Raised from the top down, each step keeps them in order.
  for (const auto& [id, text] : {std::pair{ResultsController::kLowThresholdItem, L"0.7"},
                                 {ResultsController::kMediumThresholdItem, L"0.6"},
                                 std::pair{ResultsController::kHighThresholdItem, L"0.5"}}) {
    // Raising High to 0.5 first would put it above Medium 0.25 and be refused. Going Low 0.7, then
    // Medium 0.6, then High 0.5 keeps High below Medium below Low at every step.
    const ComPtr<Dispatch> threshold = item(ResultsController::kThresholdsCategory, L"findStringProperty", id);
    putProperty(*threshold, L"value", Variant(std::wstring(text)));
    EXPECT_TRUE(controller->OnStringChanged(threshold));
  }
  // The thresholds reach the open results in place: there is still one opened set, its thresholds
  // are 0.5, 0.6 and 0.7, and row 10's 0.4 now lies at or below High, which is image 0.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->thresholds, (std::array<float, 3>{0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(opened[0]->getImageIndex(10), 0) << "0.4 is Critical now";
  EXPECT_EQ(stored().thresholds, (std::array<float, 3>{0.5f, 0.6f, 0.7f}));

  // The number of reported events does reopen them, with the new cap.
  const ComPtr<Dispatch> cap = item(ResultsController::kOtherCategory, L"findStringProperty", ResultsController::kMaxShownItem);
  // The row cap, unlike the thresholds, reopens the results. maxRows is 10, and the two charts
  // read 10 rows each, 20 in all.
  putProperty(*cap, L"value", Variant(L"10"));
  EXPECT_TRUE(controller->OnStringChanged(cap));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1]->maxRows, 10);
  EXPECT_EQ(opened[1]->points().rowsRead, 2 * 10) << "both charts hold the first ten rows";
}

TEST_F(ResultsView, AnalyzeRefillsTableAndChartsEveryTimeAndHidingKeepsTheChartViews) {
  show(trainedCluster());
  // A trained cluster shows the Analyze button ("1"), and showing the page opens no results until
  // that button is clicked.
  EXPECT_EQ(decorator(L"upperDecorator", L"buttonClassifyNow"), L"1");
  EXPECT_TRUE(opened.empty()) << "nothing classified yet";
  // The click with id 1002 runs one classification and opens one new set of results, which
  // results() then returns.
  controller->onButtonClicked(1002, true);
  ASSERT_EQ(classifications, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(controller->results(), opened[0]);
  // Each of the two charts reads every row, so 25 rows give 50 reads.
  EXPECT_EQ(opened[0]->points().rowsRead, 2 * 25);
  EXPECT_EQ(tabs(), (QStringList{"Table", "Standard Chart", "Scaled Chart"}));
  screenshot("/tmp/orvane-results-view-analyzed.png");

  // Graph 1 is made current and rotated to 40, 10, 0 before the second run.
  callMethod(*controller->list(), L"SetCurrentGraph", {Variant(std::int32_t{1})});
  callMethod(*controller->list(), L"SetAngle", {Variant(std::int32_t{40}), Variant(std::int32_t{10}), Variant(std::int32_t{0})});
  // The next run finds 30 rows. The earlier results are released once, and the charts read 60
  // rows.
  rowsOnDisk = 30;
  controller->onButtonClicked(1002, true);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]->released, 1);
  EXPECT_EQ(opened[1]->points().rowsRead, 2 * 30) << "the charts show the new run";
  Properties3D view;
  // The view of graph 1 was saved with x angle 40, so the rotation made before the run is kept.
  model->serializer().loadProperties3D(1, view);
  EXPECT_EQ(view.xAngle, 40) << "the rotation was kept before the run";

  // An angle set just before hiding is the one ReleaseResults saves, so loading after it reads 75.
  callMethod(*controller->list(), L"SetAngle", {Variant(std::int32_t{75}), Variant(std::int32_t{0}), Variant(std::int32_t{0})});
  controller->ReleaseResults();
  EXPECT_EQ(opened[1]->released, 1);
  EXPECT_FALSE(controller->results());
  model->serializer().loadProperties3D(1, view);
  EXPECT_EQ(view.xAngle, 75);
  // show() makes a new controller and splitter on the same model. GetAngle fills the three
  // by-reference variants, and the x angle it reads back is 75.
  show(model);
  model->serializer().loadProperties3D(1, view);
  Variant angle[3] = {Variant(std::int32_t{0}), Variant(std::int32_t{0}), Variant(std::int32_t{0})};
  callMethod(*controller->list(), L"GetAngle", {Variant::byRef(&angle[0]), Variant::byRef(&angle[1]), Variant::byRef(&angle[2])});
  EXPECT_EQ(toInt32(angle[0]), 75) << "shown again in the rotation it was left in";
}

// Opening the stored results sorts every event, and the title counts every finding's events: for
// a list of every event (or a limit above what the page reads at once) both run on the progress
// window's worker with the charts' reading, and the GUI thread only turns the window's event
// loop; a small limit is read in place, without a window.
TEST_F(ResultsView, AListOfEveryEventIsOpenedReadAndCountedOffTheGuiThread) {
  show(trainedCluster());
  // There are 30000 rows on disk. Each case saves its own limit into the stored settings before
  // clicking Analyze.
  rowsOnDisk = 30000;
  const struct {
    std::int32_t limit;
    bool behindTheWindow;
  } cases[] = {{0, true}, {25000, true}, {500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    ClassificationSettings settings = stored();
    settings.maxEvents2Show = c.limit;
    family->configuration().saveClassificationSettings(settings, *report, model.get());
    const std::size_t before = opened.size();
    controller->onButtonClicked(1002, true);
    ASSERT_EQ(opened.size(), before + 1);
    const testing::FakeShownResults& shown = *opened.back();
    // Both thread records must be non-empty; otherwise the comparisons below would pass over
    // nothing.
    ASSERT_FALSE(shown.feederThreads.empty());
    ASSERT_FALSE(shown.findingsThreads.empty());
    // The thread ids recorded by the opened results are compared with this thread, the GUI thread.
    const std::thread::id gui = std::this_thread::get_id();
    EXPECT_EQ(shown.feederThreads.front() != gui, c.behindTheWindow) << "where the results were opened";
    for (const std::thread::id& counted : shown.findingsThreads)
      EXPECT_EQ(counted != gui, c.behindTheWindow) << "where the findings were counted";
    // Worked numbers: limit 0 lists all 30000 rows, so the charts read 60000. Limit 25000 gives
    // 50000, and limit 500 gives 1000.
    EXPECT_EQ(shown.points().rowsRead, 2 * (c.limit > 0 ? c.limit : 30000)) << "both charts hold every listed row";
  }
}

TEST_F(ResultsView, AnalyzeShowsTheClassifiedEventsOfTheReportsSource) {
  // With real services, Analyze classifies the report's CSV, which gives 60 rows.
  show(trainedCluster(), true);
  controller->onButtonClicked(1002, true);
  const std::shared_ptr<ShownClusterResults> rows = controller->results();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->rowCount(), 60);
  Variant first;
  rows->fetchRow(0, first);
  ASSERT_EQ(first.array().dimensions(), 1u);
  // The row comes as a one-dimensional array. Its element at the array's lower bound is the
  // membership text.
  const std::wstring membership = toText(first.array().at({first.array().lowerBound(1)}));
  // The text has nine characters: one digit, the point and seven decimals, as in 0.9500000.
  EXPECT_EQ(membership.size(), 9u) << "shown as %9.7f: " << toUtf8(membership);
  EXPECT_EQ(tabs(), (QStringList{"Table", "Standard Chart", "Scaled Chart"}));
  screenshot("/tmp/orvane-results-view-real.png");
  // The chart tab is made current only for the second screenshot.
  listWidget()->findChild<QTabBar*>()->setCurrentIndex(1);
  screenshot("/tmp/orvane-results-view-real-chart.png");
  controller->ReleaseResults();
}

// What the analyses found heads the list; when more of it than the list's rows hold, the list's
// title says how much lies beyond and where the limit is set: findings counted as findings (an
// analysis's summary, whatever number of events it flags; one lies beyond when none of its
// events is listed), their events beside them.
TEST_F(ResultsView, TheListSaysWhenFindingsLieBeyondItsRows) {
  show(trainedCluster(), true);
  controller->onButtonClicked(1002, true);
  ASSERT_TRUE(controller->results());
  // The title names the run that made the results, and says nothing else: nothing was found.
  EXPECT_TRUE(testing::titleLinesOf(decorator(L"lowerDecorator", L"titleText")).at(0).starts_with(
      L"         Results of the Analyze of "));
  // Right after the analyze no findings exist, so the title has no line beyond those of the runs.
  EXPECT_EQ(testing::titleBeyondRuns(decorator(L"lowerDecorator", L"titleText")), L"") << "nothing found, nothing to say";
  // The results are released before the database is edited. The page is shown again afterwards, so
  // it reads the edited rows.
  controller->ReleaseResults();
  {
    // As the components leave them, 30 events found and put first, one of them marked Good: a
    // scan of events 1 to 20, another of 21 to 25, and a burst of 26 to 30 that event 5 (of
    // the first scan) belongs to as well.
    auto connection = makeCom<ado::Connection>();
    // The cluster's Jet database is opened directly through ADO.
    connection->open(ado::makeJetConnectionString(clusterDatabasePath(report->folderPath(), *model)));
    const std::wstring main = L"[" + clusterMainTableName(*model) + L"]";
    // Each insert copies one row per matching event into the main table's _Aspects table: the
    // event id, 0, the analysis name and its summary.
    const std::wstring aspects = L"insert into [" + clusterMainTableName(*model) + L"_Aspects] select orvane_EventID, 0, ";
    connection->execute(aspects + L"'Slow scan recognition', 'scan of 10.0.0.1' from " + main +
                        L" where orvane_EventID <= 20");
    connection->execute(aspects + L"'Slow scan recognition', 'scan of 10.0.0.2' from " + main +
                        L" where orvane_EventID between 21 and 25");
    connection->execute(aspects + L"'Burst recognition', 'burst to 10.0.0.3' from " + main +
                        L" where orvane_EventID between 26 and 30 or orvane_EventID = 5");
    // Events 1 to 30 get membership 0, so they sort first. Event 3 is then given 0.95 and agent
    // value 4.
    connection->execute(L"update " + main + L" set membership = 0 where orvane_EventID <= 30");
    connection->execute(L"update " + main + L" set membership = 0.95, orvane_ClassifiedByAgent = 4 where orvane_EventID = 3");
    connection->close();
  }
  show(model, true);
  // With 500 rows, all 30 found events are listed, so the title says nothing more.
  EXPECT_EQ(testing::titleBeyondRuns(decorator(L"lowerDecorator", L"titleText")), L"") << "the 500 rows hold them all";
  // The first 10 rows hold events of the first scan, and event 5 of the burst too.
  EXPECT_EQ(listRows(L"10"),
            L"         1 of 3 findings lie beyond the 10 rows listed (Maximum number of reported events)");
  const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath creates the screenshot folder when it does not exist yet.
  QDir().mkpath(shots);
  screenshot((shots + QStringLiteral("/results_view_unlisted_findings.png")).toLocal8Bit().constData());
  // At 25 rows, the 29 events at membership 0 fill 25 rows and leave 4 out, while every finding
  // has some event among those 25.
  EXPECT_EQ(listRows(L"25"),
            L"         Every finding is listed; 4 of their 29 events are not (Maximum number of reported events)");
  screenshot((shots + QStringLiteral("/results_view_unlisted_events.png")).toLocal8Bit().constData());
  // At 29 rows all 29 are listed, so the title counts plain events instead: 60 − 29 = 31 lie
  // beyond.
  EXPECT_EQ(listRows(L"29"),
            L"         31 of 60 events lie beyond the 29 rows listed (Maximum number of reported events)")
      << "every event found is listed, the other events are not";
  // With 60 rows every event is listed.
  EXPECT_EQ(listRows(L"60"), L"") << "every event is listed";
  controller->ReleaseResults();
}

// The cells of each line of an exported file but its header: the membership and the mark, as
// the list shows them.
std::vector<std::pair<std::wstring, std::wstring>> exportedMembershipsAndMarks(const std::filesystem::path& file) {
  // unquoted strips the first and last character when the cell starts with a quote and has at
  // least two characters. Otherwise it converts the cell as it stands.
  const auto unquoted = [](std::string cell) {
    return fromUtf8(cell.size() >= 2 && cell.front() == '"' ? cell.substr(1, cell.size() - 2) : cell);
  };
  const std::string text = store_testing::StoreFolderFixture::readFile(file);
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  // The walk starts after the first \r\n, which skips the header, and moves from one \r\n to the
  // next. It stops once the position reaches the end of the text.
  for (std::size_t at = text.find("\r\n") + 2; at < text.size(); at = text.find("\r\n", at) + 2) {
    const std::string line = text.substr(at, text.find("\r\n", at) - at);
    // The first cell is cut at the first comma and the mark at the last one, so the columns in
    // between are not read.
    rows.emplace_back(unquoted(line.substr(0, line.find(','))), unquoted(line.substr(line.rfind(',') + 1)));
  }
  return rows;
}

// A Good mark on a finding's event (README's steps 9 and 10): the list keeps the event where it
// stood, its mark in its last column, and an Export right after holds the rows the list shows;
// once the list reads its rows again, the event stands where the mark put it, beyond the rows,
// and the title says that the analyst's mark, not the row limit, put it there. The Export then
// follows the list again.
TEST_F(ResultsView, AfterAGoodMarkTheExportHoldsTheListedRowsAndTheTitleNamesTheMark) {
  // The first analyze fills the database. The results are released before it is edited.
  show(trainedCluster(), true);
  controller->onButtonClicked(1002, true);
  ASSERT_TRUE(controller->results());
  controller->ReleaseResults();
  {
    // A scan of events 1 to 30, found and put first.
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(clusterDatabasePath(report->folderPath(), *model)));
    const std::wstring main = L"[" + clusterMainTableName(*model) + L"]";
    // One finding covers events 1 to 30, and all 30 are set to membership 0 so they lead the list.
    connection->execute(L"insert into [" + clusterMainTableName(*model) + L"_Aspects] select orvane_EventID, 0, "
                        L"'Slow scan recognition', 'scan of 10.0.0.1' from " + main + L" where orvane_EventID <= 30");
    connection->execute(L"update " + main + L" set membership = 0 where orvane_EventID <= 30");
    connection->close();
  }
  show(model, true);
  // 30 rows hold exactly the 30 events of the scan, and the other 30 events lie beyond.
  EXPECT_EQ(listRows(L"30"), L"         30 of 60 events lie beyond the 30 rows listed (Maximum number of reported events)")
      << "the 30 rows hold the scan";

  const std::shared_ptr<ShownClusterResults> rows = controller->results();
  ASSERT_TRUE(rows);
  // The membership and the mark of each row the list shows.
  const auto listed = [](ShownClusterResults& list) {
    // This reads the first and last cell of every row, the membership and the mark, as the list
    // returns them.
    std::vector<std::pair<std::wstring, std::wstring>> cells;
    for (std::int32_t row = 0; row < list.rowCount(); ++row) {
      Variant data;
      list.fetchRow(row, data);
      const std::vector<Variant>& values = data.array().data();
      cells.emplace_back(toText(values.front()), toText(values.back()));
    }
    return cells;
  };
  // Row 4 is marked Good while the list is open.
  rows->handleMenuCommand(kMarkAsGoodCommand, 4);
  const std::vector<std::pair<std::wstring, std::wstring>> shown = listed(*rows);
  ASSERT_EQ(shown.size(), 30u);
  // The marked row keeps its place and reads 0.9500000, and its mark cell repeats that membership.
  EXPECT_EQ(shown[4], std::make_pair(std::wstring(L"0.9500000"), std::wstring(L"Good (0.9500000)")))
      << "the marked event stays where it stood, saying its mark";
  const std::filesystem::path file = scratch.path() / "export" / "marked.csv";
  std::filesystem::create_directories(file.parent_path());
  // The export made right after the mark writes the same membership and mark pairs, row for row,
  // as the open list.
  ASSERT_TRUE(exportReportedEvents(*report, *model, file.wstring()));
  EXPECT_EQ(exportedMembershipsAndMarks(file), shown) << "the Export right after the mark holds the rows listed";

  // Coming back to the page.
  controller->ReleaseResults();
  // Shown again, the list reads its rows anew and the marked event leaves the 30 rows. The title
  // now says that one of the 30 finding events is out because of the mark.
  show(model, true);
  EXPECT_EQ(testing::titleBeyondRuns(decorator(L"lowerDecorator", L"titleText")),
            L"         Every finding is listed but 1 of their 30 events, which the analyst marked milder");
  const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(shots);
  screenshot((shots + QStringLiteral("/results_view_marked_milder.png")).toLocal8Bit().constData());
  ASSERT_TRUE(controller->results());
  const std::vector<std::pair<std::wstring, std::wstring>> relisted = listed(*controller->results());
  ASSERT_EQ(relisted.size(), 30u);
  // No reread row matches the marked row's membership and mark pair.
  EXPECT_EQ(std::count(relisted.begin(), relisted.end(), shown[4]), 0) << "read again, the mark moved it";
  ASSERT_TRUE(exportReportedEvents(*report, *model, file.wstring()));
  // The export follows the reread list as well. At a 25-row limit, the 29 unmarked finding events
  // leave 4 beyond the rows; with the 1 marked event, that makes 5 of 30.
  EXPECT_EQ(exportedMembershipsAndMarks(file), relisted);

  // The row limit beside the mark: each cause with its events.
  EXPECT_EQ(listRows(L"25"),
            L"         Every finding is listed but 5 of their 30 events: 1 the analyst marked milder, 4 beyond the rows "
            L"listed (Maximum number of reported events)");
  controller->ReleaseResults();
}

// A list the row limit cuts says so in its title, for a family of every type, whether or not
// analyses found anything.
TEST_F(ResultsView, ACutListSaysWhatLiesBeyondItsRowsForEveryTypeOfFamily) {
  // The loop runs a custom family first, then the same family reopened as a built-in type.
  for (const bool builtIn : {false, true}) {
    SCOPED_TRACE(builtIn ? "built-in type" : "custom");
    if (builtIn) {
      // The controller is reset before the family is reopened, so no page of the old family is
      // held across the reopening.
      controller.reset();
      reopenAsBuiltIn();
      ASSERT_TRUE(family->hasTypeName());
    }
    // The built-in family is shown with its first model rather than a newly trained cluster.
    show(builtIn ? *family->modelsBegin() : trainedCluster(), true);
    controller->onButtonClicked(1002, true);
    ASSERT_TRUE(controller->results());
    const ComPtr<Dispatch> limit = item(ResultsController::kOtherCategory, L"findStringProperty", ResultsController::kMaxShownItem);
    putProperty(*limit, L"value", Variant(L"500"));
    EXPECT_TRUE(controller->OnStringChanged(limit));
    EXPECT_EQ(testing::titleBeyondRuns(decorator(L"lowerDecorator", L"titleText")), L"")
        << "the 500 rows hold all 60 events";
    // 25 rows against 60 events leave 60 − 25 = 35 events beyond, and that is what the title must
    // say.
    putProperty(*limit, L"value", Variant(L"25"));
    EXPECT_TRUE(controller->OnStringChanged(limit));
    EXPECT_EQ(testing::titleBeyondRuns(decorator(L"lowerDecorator", L"titleText")),
              L"         35 of 60 events lie beyond the 25 rows listed (Maximum number of reported events)");
    screenshot((QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/results_view_cut_") +
                QString::fromLatin1(builtIn ? "built_in" : "custom") + QStringLiteral(".png"))
                   .toLocal8Bit()
                   .constData());
    controller->ReleaseResults();
  }
}

TEST_F(ResultsView, AMarkedEventIsRewrittenInTheTableAndKeptAsAPrecedent) {
  show(trainedCluster(), true);
  controller->onButtonClicked(1002, true);
  const std::shared_ptr<ShownClusterResults> rows = controller->results();
  ASSERT_TRUE(rows);
  // The menu keeps each added item as text: its label followed by two numbers, with "-" for the
  // separator.
  auto menu = makeCom<testing::RecordingMenu>();
  EXPECT_TRUE(rows->onRightClick(menu));
  EXPECT_EQ(menu->items, (std::vector<std::wstring>{L"Mark as Bad/10002/0", L"Mark as Good/10001/0",
                                                    L"Assign Severity Level.../10003/0", L"-",
                                                    L"Properties/10004/1"}));
  // cell reads a row's first cell, the membership.
  const auto cell = [&](std::int32_t row) {
    Variant data;
    rows->fetchRow(row, data);
    return toText(data.array().at({data.array().lowerBound(1)}));
  };
  // precedents counts what the cluster's serializer has stored.
  const auto precedents = [&] {
    PrecedentSet set;
    model->serializer().loadPrecedents(set);
    return set.size();
  };

  // Marking row 3 Good sets its membership to 0.9500000 and stores one precedent.
  rows->handleMenuCommand(kMarkAsGoodCommand, 3);
  EXPECT_EQ(cell(3), L"0.9500000");
  EXPECT_EQ(precedents(), 1u);
  // The answer given before chosenSeverity is set leaves the row as it was, and the question is
  // counted once.
  rows->handleMenuCommand(kAssignSeverityCommand, 3);
  EXPECT_EQ(severityQuestions, 1);
  EXPECT_EQ(cell(3), L"0.9500000") << "cancelled";
  // A chosen severity of 0.3 rewrites the same row to 0.3000000. The precedent count stays 1, so
  // the event's precedent is replaced, not added.
  chosenSeverity = ChosenSeverity{0.3f, false};
  rows->handleMenuCommand(kAssignSeverityCommand, 3);
  EXPECT_EQ(cell(3), L"0.3000000");
  EXPECT_EQ(precedents(), 1u) << "the same event's precedent is updated";
  // Row 60 is one past the last of the 60 rows, and the command adds no precedent.
  rows->handleMenuCommand(kMarkAsBadCommand, 60);
  EXPECT_EQ(precedents(), 1u) << "a row past the end marks nothing";
  controller->ReleaseResults();
}

TEST_F(ResultsView, MarkingTakesEverySelectedRowAndTheTableFollowsTheEventPropertiesSteps) {
  show(trainedCluster(), true);
  controller->onButtonClicked(1002, true);
  const std::shared_ptr<ShownClusterResults> rows = controller->results();
  ASSERT_TRUE(rows);
  // More than six rows are needed so that rows 1, 3, 4 and 5 exist.
  ASSERT_GT(rows->rowCount(), 6);
  Dispatch& list = *controller->list();
  // GetSelectedRows returns a safe array, and SafeArrayVector reads its elements as row numbers.
  const auto selected = [&] {
    std::vector<std::int32_t> numbers;
    Variant value = callMethod(list, L"GetSelectedRows");
    const SafeArrayVector values = SafeArrayVector::attach(value);
    for (std::int64_t i = 0; i < values.size(); ++i) numbers.push_back(toInt32(values.at(i)));
    return numbers;
  };
  const auto cell = [&](std::int32_t row) {
    Variant data;
    rows->fetchRow(row, data);
    return toText(data.array().at({data.array().lowerBound(1)}));
  };

  // A click on row 1 and a Ctrl click on row 3 of the table, as the user selects them.
  splitterWidget()->resize(820, 760);
  // The table is found as the scroll area that holds the list's header view.
  QAbstractScrollArea* table = qobject_cast<QAbstractScrollArea*>(listWidget()->findChild<QHeaderView*>()->parentWidget());
  ASSERT_TRUE(table);
  const QScrollBar* scroll = table->verticalScrollBar();
  // The view must be scrolled to the top, so row n lies n row heights below the viewport's top.
  ASSERT_EQ(scroll->value(), 0);
  // The row height is estimated from the viewport's height and the scroll bar's page step.
  // rowPoint aims at the vertical middle of a row, 60 pixels in.
  const double rowHeight = table->viewport()->height() / (scroll->pageStep() + 0.5);
  const auto rowPoint = [&](int row) { return QPoint(60, static_cast<int>((row + 0.5) * rowHeight)); };
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(1));
  // The Ctrl click adds row 3 to the selection instead of replacing row 1.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
  ASSERT_EQ(selected(), (std::vector<std::int32_t>{1, 3}));
  screenshot("/tmp/orvane-results-view-two-selected.png");

  // A Good mark given on row 3 goes to every selected row: rows 1 and 3 read 0.9500000, row 2 does
  // not, and two precedents are stored.
  rows->handleMenuCommand(kMarkAsGoodCommand, 3);
  EXPECT_EQ(cell(1), L"0.9500000");
  EXPECT_EQ(cell(3), L"0.9500000");
  EXPECT_NE(cell(2), L"0.9500000");
  PrecedentSet precedents;
  model->serializer().loadPrecedents(precedents);
  EXPECT_EQ(precedents.size(), 2u);
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 3})) << "the redrawn table keeps its selection";

  std::vector<std::vector<std::int32_t>> seen;
  // The hook records the selection as the dialog moves. Opened on row 4 it selects 4, a forward
  // step selects 5, and a forward step then a backward step leave 5.
  onProperties = [&](ClusterClassificationResults::impl& results, QWidget*) {
    seen.push_back(selected());
    results.moveToEvent(true, false);
    seen.push_back(selected());
    results.moveToEvent(true, false);
    results.moveToEvent(false, false);
    seen.push_back(selected());
  };
  rows->onDblClick(4);
  EXPECT_EQ(seen, (std::vector<std::vector<std::int32_t>>{{4}, {5}, {5}}));
  controller->ReleaseResults();
}

// The analyst's road: "Analyze", "Mark as Bad" on an event with a protocol the training never
// saw, its "Event Properties", "Analyze" again.
TEST_F(ResultsView, AMarkOnAnEventWithAnUnseenValueHoldsAndTheOtherEventsStayRated) {
  // The cluster is trained before the CSV is edited, so the sctp value that Analyze reads is one
  // the training did not see.
  ConcreteModelPtr cluster = trainedCluster();
  const std::filesystem::path csv = scratch.path() / "data" / "train.csv";
  std::string text = store_testing::StoreFolderFixture::readFile(csv);
  // The first ",udp," in the file, five characters long, becomes ",sctp,".
  text.replace(text.find(",udp,"), 5, ",sctp,");
  store_testing::StoreFolderFixture::writeFile(csv, text);
  show(cluster, true);
  controller->onButtonClicked(1002, true);
  std::shared_ptr<ShownClusterResults> rows = controller->results();
  ASSERT_TRUE(rows);
  const auto cells = [&](std::int32_t row) {
    Variant data;
    rows->fetchRow(row, data);
    std::vector<std::wstring> texts;
    for (const Variant& cell : data.array().data()) texts.push_back(toText(cell));
    return texts;
  };
  // The row is found by its value, because a new analyze may put the event in another row.
  const auto rowOfUnseen = [&] {
    for (std::int32_t row = 0; row < rows->rowCount(); ++row) {
      const std::vector<std::wstring> shown = cells(row);
      if (std::find(shown.begin(), shown.end(), L"sctp") != shown.end()) return row;
    }
    return -1;
  };
  // A row counts as rated when its membership cell is not "n/a".
  const auto ratedRows = [&] {
    std::int32_t rated = 0;
    for (std::int32_t row = 0; row < rows->rowCount(); ++row) rated += cells(row).front() != L"n/a" ? 1 : 0;
    return rated;
  };
  ASSERT_EQ(rows->rowCount(), 60);
  ASSERT_EQ(ratedRows(), 60);
  std::int32_t marked = rowOfUnseen();
  ASSERT_GE(marked, 0);

  EXPECT_EQ(cells(marked).back(), L"") << "no mark yet";
  // A Bad mark sets the membership to 0.0100000, writes "Bad (0.0100000)" in the last column and
  // gives image 0. The model stays trained.
  rows->handleMenuCommand(kMarkAsBadCommand, marked);
  EXPECT_EQ(cells(marked).front(), L"0.0100000");
  EXPECT_EQ(cells(marked).back(), L"Bad (0.0100000)") << "the table's Mark column";
  EXPECT_EQ(rows->getImageIndex(marked), 0) << "a Bad mark shows the critical image";
  EXPECT_TRUE(model->isTrained()) << "the mark keeps what the cluster learnt";
  std::wstring dialogMembership;
  std::wstring dialogVerdict;
  // The hook builds the properties dialog on the marked event and reads its membership and verdict
  // labels.
  onProperties = [&](ClusterClassificationResults::impl& results, QWidget* parent) {
    CEventPropsDlg dialog(results, false, parent);
    dialogMembership = dialog.membershipLabel()->text().toStdWString();
    dialogVerdict = dialog.verdictLabel()->text().toStdWString();
    dialog.show();
    dialog.grab().save(QStringLiteral("/tmp/orvane-results-view-marked-event-properties.png"));
  };
  rows->onDblClick(marked);
  EXPECT_EQ(dialogMembership, L"0.0100000") << "as the list shows it";
  EXPECT_EQ(dialogVerdict, L"Reclassified Event");

  // A second analyze classifies every event again: all 60 stay rated, and the sctp row keeps its
  // Bad mark and membership.
  controller->onButtonClicked(1002, true);
  rows = controller->results();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->rowCount(), 60);
  EXPECT_EQ(ratedRows(), 60) << "no event n/a";
  marked = rowOfUnseen();
  ASSERT_GE(marked, 0);
  EXPECT_EQ(cells(marked).front(), L"0.0100000") << "the mark holds";
  EXPECT_EQ(cells(marked).back(), L"Bad (0.0100000)") << "the mark holds in the Mark column";
  EXPECT_EQ(rows->getImageIndex(marked), 0);
  screenshot("/tmp/orvane-results-view-mark-held.png");
  controller->ReleaseResults();
}

TEST_F(ResultsView, ADoubleClickOnARowOrAChartPointOpensEventPropertiesOnThatEvent) {
  show(trainedCluster(), true);
  controller->onButtonClicked(1002, true);
  const std::shared_ptr<ShownClusterResults> rows = controller->results();
  ASSERT_TRUE(rows);
  ASSERT_GT(rows->rowCount(), 4);
  std::wstring dialogMembership;
  int dialogColumns = 0;
  // The hook opens the properties dialog on the event the results point at. It records the
  // dialog's membership and the column count of its value list.
  onProperties = [&](ClusterClassificationResults::impl& results, QWidget* parent) {
    CEventPropsDlg dialog(results, false, parent);
    dialogMembership = dialog.membershipLabel()->text().toStdWString();
    dialogColumns = dialog.valueList()->columnCount();
    screenshot("/tmp/orvane-results-view-behind-event-properties.png");
    dialog.show();
    dialog.grab().save(QStringLiteral("/tmp/orvane-results-view-event-properties.png"));
  };
  Variant data;
  // Row 4's membership is read from the list first, to compare with the dialog's.
  rows->fetchRow(4, data);
  const std::wstring rowMembership = toText(data.array().at({data.array().lowerBound(1)}));

  rows->onDblClick(4);
  EXPECT_EQ(propertiesShown, std::vector<std::int32_t>{4});
  EXPECT_EQ(dialogMembership, rowMembership) << "the dialog shows the clicked row's event";
  // The value list has 4 columns for an analyzed event.
  EXPECT_EQ(dialogColumns, 4) << "the analyzed-event layout";

  // The charts' points are the rows: a point's double click reaches the same dialog.
  onProperties = nullptr;
  // With the hook cleared, propertiesShown still records each request. A chart point's request and
  // the Properties menu command both land there, while the double click at rowCount, one past the
  // last row, records nothing.
  rows->chartFeeder().showProperties(2);
  rows->handleMenuCommand(kPropertiesCommand, 1);
  rows->onDblClick(rows->rowCount());
  EXPECT_EQ(propertiesShown, (std::vector<std::int32_t>{4, 2, 1})) << "no dialog below the last row";
  controller->ReleaseResults();
}

TEST_F(ResultsView, AnUntrainedClusterHasNoAnalyzeButtonAndSaysSo) {
  // An untrained cluster hides the Analyze button ("0"), and the title says there are no results.
  show(untrainedCluster());
  EXPECT_EQ(decorator(L"upperDecorator", L"buttonClassifyNow"), L"0");
  EXPECT_EQ(decorator(L"lowerDecorator", L"titleText"),
            L"         The model is not trained. No classification results are available.");
  controller->ReleaseResults();
  Properties3D view;
  // With no results opened, releasing saves no chart view, so loading view 0 throws.
  EXPECT_ANY_THROW(model->serializer().loadProperties3D(0, view)) << "hiding without results saves no view";
}

TEST_F(ResultsView, TheClusterNodeShowsTheViewOnANewSplitterAndReleasesItWhenHidden) {
  model = untrainedCluster();
  writeResultsDatabase();
  ConcreteModelNode node(report, model, fakeServices());
  EXPECT_EQ(node.GetDisplayName(0), model->displayName());
  std::wstring viewType;
  long options = 0;
  EXPECT_EQ(node.GetResultViewType(viewType, options), S_OK);
  // The result view type names the splitter control's class id, and a new view is made each time.
  EXPECT_EQ(viewType, L"{3F8EF113-C226-4E85-B98D-75286D5173E1}");
  EXPECT_EQ(options, MMC_VIEW_OPTIONS_CREATENEW);
  splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
  // OnInitOCX populates the given splitter, which opens the stored results once.
  EXPECT_EQ(node.OnInitOCX(splitter), S_OK);
  ASSERT_EQ(opened.size(), 1u);
  ::testing::internal::CaptureStderr();
  // Hiding the node releases the results once and leaves its controller with none. Stderr is
  // captured around the call to check that nothing is printed.
  node.OnShow(nullptr, false, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no trace lines on the terminal";
  EXPECT_EQ(opened[0]->released, 1);
  EXPECT_FALSE(node.pageController()->results());
}

TEST_F(ResultsView, TheFilterButtonStoresOnOkOnly) {
  show(untrainedCluster());
  std::wstring text;
  // With no edited filter set, the editor receives the item's text, and the click leaves both the
  // text and the stored filter unchanged.
  controller->onClick(text, L"shown", ResultsController::kFiltersItem);
  EXPECT_EQ(editedFrom, L"shown");
  EXPECT_EQ(text, L"shown") << "cancelled";
  EXPECT_FALSE(stored().filter);

  // The editor now returns the clause port equals 80, so the click stores a filter and the item's
  // text changes.
  editedFilter = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"port", Variant(std::int32_t{80})});
  controller->onClick(text, L"shown", ResultsController::kFiltersItem);
  EXPECT_TRUE(stored().filter);
  EXPECT_NE(text, L"shown") << "the item shows the new filter";
}

}  // namespace
}  // namespace orvane
