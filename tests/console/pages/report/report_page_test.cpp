// The page of a custom model's report: its own items routed by id, its settings saved as the
// page shows them, the filter editor, the mail category and "Analyze".
#include "console/pages/report/report_page_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include "analysis/store/family_settings.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"

namespace orvane {
namespace {

// Fixture: family "Lab" with the columns host and port, and report "Weekly" on it.
struct ReportPage : testing::DataSourcePageTest {
  void SetUp() override {
    DataSourcePageTest::SetUp();
    makeFamily({L"host", L"port"});
    family = tree->find(L"Lab")->second;
    family->configuration().saveTrainingDates(TimePeriod(), L"");  // as a new family has them
    report = family->createClassification(L"Weekly")->second;
  }
  // The controller goes first, before the base fixture drops what it uses.
  void TearDown() override {
    controller.reset();
    DataSourcePageTest::TearDown();
  }

  // Builds a new splitter and controller on each call, so one test can open the page again after
  // changing stored settings. The analyze callback counts runs and calls duringRun. It then
  // returns given if set, and otherwise five fixed rows plus alsoAnalyzed. The filter editor
  // callback returns editorAnswer.
  void openPage() {
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    ASSERT_TRUE(splitter);
    page = std::make_shared<DataSourceController>(*family, report, false);
    controller = std::make_shared<ClassificationController>(
        family, report, page,
        [this](Classification&, ModelFamily&) {
          ++analyzed;
          if (duringRun) duringRun();
          if (given) return *given;
          // Five rows in order c1..c5. Row 2 (c3) is the failed one the Analyze test reads, and
          // row 3 (c4) is shown as "Stopped".
          std::vector<TrainResult> rows{
              {L"c1", true,
               L"Analysis Completed. 60 damaged lines of the source were left out, the first at line 101 of "
               L"/var/log/asa/tuesday.log"},
              {L"c2", false,
               L"Process failed. No data found. The results are as they were. 300 damaged lines of the source were "
               L"left out, the first at line 1 of /var/log/asa/tuesday.log"},
              {L"c3", false, L"Cluster is not trained"},
              {L"c4", false,
               L"Stopped; the results keep the 967 events classified before the stop. Analysis schemas cut by the "
               L"stop: fw2-aggregate.wsc (stopped while it ran: none of its findings are kept), fw3-periodic.wsc (not run)",
               true},
              {L"c5", false, L"Not analyzed: the Analyze was stopped before this cluster, and its results are as they were",
               true}};
          // Appended after the five, so they become rows 5 and onward.
          rows.insert(rows.end(), alsoAnalyzed.begin(), alsoAnalyzed.end());
          return rows;
        },
        [this](const std::wstring&, const ModelColumns&, ModelFamilyConfig&) { return editorAnswer; });
    controller->Populate(splitter);
  }

  ComPtr<Dispatch> list() { return dispatchOf(getProperty(*splitter, L"upperControl")); }
  // Looks a category up by id in the upper list the controller populated.
  ComPtr<Dispatch> category(std::int32_t id) {
    return findCategory(*dispatchOf(getProperty(*list(), L"categories")), id);
  }
  // finder names the list method that returns the item with that id from the category.
  ComPtr<Dispatch> own(std::int32_t categoryId, const wchar_t* finder, std::int32_t id) {
    return dispatchOf(callMethod(*category(categoryId), finder, {Variant(id)}));
  }
  // Commits through the observer the page put on its list, as the grid does.
  bool change(const ComPtr<Dispatch>& item, const Variant& value) {
    putProperty(*item, L"value", value);
    ComPtr<Dispatch> observer = dispatchOf(getProperty(*list(), L"observer"));
    // The observer's answer is what the part that handled the change returned.
    return toBool(callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(item)}));
  }
  // Reads the settings anew from the configuration, so each call shows what the page last saved.
  ClassificationSettings settings() {
    ClassificationSettings s;
    family->configuration().loadClassificationSettings(s, *report);
    return s;
  }
  // Read, edit and save on the stored settings, used before openPage to set what the page shows.
  void store(const std::function<void(ClassificationSettings&)>& edit) {
    ClassificationSettings s = settings();
    edit(s);
    family->configuration().saveClassificationSettings(s, *report);
  }

  ModelFamilyPtr family;
  ClassificationPtr report;
  std::shared_ptr<ClassificationController> controller;
  // nullopt answers as a cancelled editor; an empty pointer answers as OK with no filter.
  std::optional<EventFilterClausePtr> editorAnswer;
  int analyzed = 0;
  // What the run does while it goes on, and the rows it gives (those above when none).
  std::function<void()> duringRun;
  std::optional<std::vector<TrainResult>> given;
  // Rows the Analyze lists after the five above.
  std::vector<TrainResult> alsoAnalyzed;
};

using ReportController = ClassificationController;

// A mail outcome that says the mail was not sent, with the given reason.
MailOutcome notSentMail(const std::wstring& reason) {
  MailOutcome mail;
  mail.kind = MailOutcome::Kind::NotSent;
  mail.reason = reason;
  return mail;
}

// For each mode, the computation choice shows (mode & 0xff) - 1, and the include box is checked
// only when 0x100 is clear. For example, 0x102 gives choice 1 unchecked, and 0x001 gives choice 0
// checked.
TEST_F(ReportPage, ShowsTheStoredTopmostModeAndSavesItUnchanged) {
  for (const std::int32_t mode : {0x102, 0x101, 0x002, 0x001}) {
    SCOPED_TRACE(mode);
    store([&](ClassificationSettings& s) { s.topmostMode = mode; });
    openPage();
    const auto computation = own(ReportController::kOtherCategory, L"findChoiceProperty", ReportController::kComputationItem);
    EXPECT_EQ(toInt32(getProperty(*computation, L"value")), (mode & 0xff) - 1);
    const auto include = own(ReportController::kOtherCategory, L"findBoolProperty", ReportController::kIncludeVariablesItem);
    EXPECT_EQ(toInt32(getProperty(*include, L"value")) != 0, (mode & 0x100) == 0);
    // The stored mode is zeroed behind the page. The sort change must write the shown mode back as
    // well, which proves that every item is saved.
    store([](ClassificationSettings& s) { s.topmostMode = 0; });
    // Any change of the page writes every item as shown.
    change(own(ReportController::kOtherCategory, L"findChoiceProperty", ReportController::kSortItem), Variant(std::int32_t{1}));
    EXPECT_EQ(settings().topmostMode, mode);
    EXPECT_EQ(settings().sortBy, 1);
  }
  saveScreenshot("report_page.png");
}

// Each change returns the answer of the part it reached. The period and mail parts answer true;
// sort and principal variables are saved only and answer false.
TEST_F(ReportPage, ChangesReachTheirPartByIdAndAnswerAsThatPartDoes) {
  openPage();
  struct Case {
    const char* name;
    std::int32_t categoryId;
    const wchar_t* finder;
    std::int32_t id;
    Variant value;
    bool answer;
  };
  const Case cases[] = {
      {"period type: the period part", ReportController::kPeriodCategory, L"findChoiceProperty", ReportController::kFirstPeriodItem + 1,
       Variant(std::int32_t{2}), true},
      {"sort: saved only", ReportController::kOtherCategory, L"findChoiceProperty", ReportController::kSortItem, Variant(std::int32_t{1}), false},
      {"principal variables: saved only", ReportController::kOtherCategory, L"findBoolProperty", ReportController::kIncludeVariablesItem,
       Variant(std::int32_t{0}), false},
      {"row limit: the mail part", ExportMailController::kMailCategory, L"findStringProperty",
       ExportMailController::kMaxRowsItem, Variant(L"250"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(change(own(c.categoryId, c.finder, c.id), c.value), c.answer);
  }
  // Unchecking principal variables (value 0) stores topmostMode with 0x100 set.
  const ClassificationSettings saved = settings();
  EXPECT_EQ(saved.period.variety(), 2);
  EXPECT_EQ(saved.sortBy, 1);
  EXPECT_EQ(saved.topmostMode & 0x100, 0x100);
  EXPECT_EQ(saved.maxRow2Export, 250);

  // A text that is no number saves nothing; the observer shows why.
  const auto maxRows = own(ExportMailController::kMailCategory, L"findStringProperty", ExportMailController::kMaxRowsItem);
  // "many" is refused with one dialog and the stored 250 stays. The next line puts 250 back in the
  // item.
  const std::size_t shown = dialogs.shown.size();
  EXPECT_FALSE(change(maxRows, Variant(L"many")));
  EXPECT_EQ(dialogs.shown.size(), shown + 1);
  EXPECT_EQ(settings().maxRow2Export, 250);
  change(maxRows, Variant(L"250"));

  // Categories: only the mail category's check box is handled.
  EXPECT_FALSE(controller->OnCategoryChanged(category(ReportController::kOtherCategory)));
  const auto mail = category(ExportMailController::kMailCategory);
  putProperty(*mail, L"checked", Variant::fromBool(true));
  EXPECT_TRUE(controller->OnCategoryChanged(mail));
  EXPECT_TRUE(settings().exportAndMail);
  EXPECT_TRUE(toBool(getProperty(*own(ExportMailController::kMailCategory, L"findStringProperty",
                                      ExportMailController::kMaxRowsItem), L"enabled")));
  EXPECT_FALSE(toBool(getProperty(*own(ExportMailController::kMailCategory, L"findStringProperty",
                                       ExportMailController::kMailToItem), L"enabled")));
}

// Addresses saved in the mail ini before the page opens show in the unchecked mail category beside
// the default row limit of 1000. Every item is disabled.
TEST_F(ReportPage, TheMailCategoryShowsTheSystemsAddressesAndTheReportsDefaults) {
  MailConfig mail;
  mail.MailTo = L"soc@example.test";
  mail.MailFrom = L"orvane@example.test";
  mail.MailSmtp = L"mail.example.test";
  ASSERT_TRUE(mail.saveToIni());
  openPage();
  const auto mailCategory = category(ExportMailController::kMailCategory);
  EXPECT_FALSE(toBool(getProperty(*mailCategory, L"checked")));
  const std::pair<std::int32_t, const wchar_t*> items[] = {
      {ExportMailController::kMailToItem, L"soc@example.test"},
      {ExportMailController::kMailFromItem, L"orvane@example.test"},
      {ExportMailController::kMailSmtpItem, L"mail.example.test"},
      {ExportMailController::kMaxRowsItem, L"1000"},
  };
  for (const auto& [id, text] : items) {
    const auto item = own(ExportMailController::kMailCategory, L"findStringProperty", id);
    EXPECT_EQ(toText(getProperty(*item, L"value")), text);
    EXPECT_FALSE(toBool(getProperty(*item, L"enabled"))) << id;
  }
  // The whole list, the mail category last.
  QWidget* grid = controlOf(*list())->widget();
  grid->setParent(nullptr);
  grid->resize(700, 640);
  grid->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(grid->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/report_page_list.png")));
}

// The mail's row limit takes 0 (every event) or more; any other text is refused in the page's
// words, naming the row, and nothing of the change is stored.
TEST_F(ReportPage, TheMailsRowLimitRefusesWhatIsNoLimitInThePagesWords) {
  // Each refused text raises exactly one "Invalid Entry!" dialog whose text starts with the
  // expected words, and maxRow2Export stays 1000. "0" then passes with no dialog and stores 0.
  openPage();
  const auto limit =
      own(ExportMailController::kMailCategory, L"findStringProperty", ExportMailController::kMaxRowsItem);
  for (const auto& [typed, said] :
       {std::pair{L"abc", L"\"abc\" is not a number: for \"Maximum Records in Email Report\", enter a whole number"},
        {L"", L"\"Maximum Records in Email Report\" is empty: enter a whole number from 1 to 2147483647, or 0 for "
              L"every event."},
        {L"-1", L"\"-1\" is not a valid \"Maximum Records in Email Report\""}}) {
    SCOPED_TRACE(toUtf8(typed));
    dialogs.shown.clear();
    change(limit, Variant(std::wstring(typed)));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    EXPECT_EQ(dialogs.shown[0].text.rfind(said, 0), 0u) << toUtf8(dialogs.shown[0].text);
    EXPECT_EQ(settings().maxRow2Export, 1000);
  }
  dialogs.shown.clear();
  change(limit, Variant(L"0"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(settings().maxRow2Export, 0);
}

// A cancelled editor gives back the typed text and stores no filter. OK with an empty filter
// empties the text.
TEST_F(ReportPage, ACancelledFilterEditorKeepsTheTextAndTheFilter) {
  openPage();
  std::wstring out;
  editorAnswer = std::nullopt;
  controller->onClick(out, L"port = 80", ReportController::kFiltersItem);
  EXPECT_EQ(out, L"port = 80");
  EXPECT_FALSE(settings().filter);
  // OK with an empty filter clears it.
  editorAnswer = EventFilterClausePtr();
  controller->onClick(out, L"port = 80", ReportController::kFiltersItem);
  EXPECT_EQ(out, L"");
}

// A family made without training dates, whose report's time column is the no-dates value. The page
// must open and refresh its period without throwing, and still build the categories after the
// period.
TEST_F(ReportPage, AFamilyDocumentWithoutTrainingDatesShowsThePageWithoutADateColumn) {
  report.reset();
  family = tree->createModel(L"Bare")->second;  // made without training dates, as by hand
  report = family->createClassification(L"Weekly")->second;
  store([](ClassificationSettings& s) { s.timeColumn = L"DO NOT FILTER BY DATES"; });
  ASSERT_NO_THROW(openPage());
  ASSERT_TRUE(category(ReportController::kPeriodCategory));
  EXPECT_NO_THROW(controller->RefreshReportPeriod());
  EXPECT_TRUE(category(ReportController::kOtherCategory)) << "the categories after the period are there too";
}

// The five rows fill the lower pane. Row 2 reads "Failed" with its reason, and row 3, cut by a
// stop, reads "Stopped".
TEST_F(ReportPage, AnalyzeListsARowPerClusterInTheLowerPane) {
  openPage();
  controller->onButtonClicked(1, true);
  EXPECT_EQ(analyzed, 1);
  const ComPtr<Dispatch> view = dispatchOf(getProperty(*splitter, L"lowerControl"));
  const ComPtr<Dispatch> rows = dispatchOf(getProperty(*view, L"dataSource"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(toInt32(getProperty(*rows, L"rowCount")), 5);
  const Variant failed = callMethod(*rows, L"fetchRow", {Variant(std::int32_t{2})});
  EXPECT_EQ(toText(failed.array().data()[1]), L"Failed");
  EXPECT_EQ(toText(failed.array().data()[2]), L"Cluster is not trained");
  // A cluster a Stop cut is neither a success nor a failure.
  const Variant stopped = callMethod(*rows, L"fetchRow", {Variant(std::int32_t{3})});
  EXPECT_EQ(toText(stopped.array().data()[1]), L"Stopped");
  saveScreenshot("report_page_analyzed.png");

  // A change the data-source part handles shows the source's columns again (none here) and
  // no longer the results.
  controller->OnDropdownRequest(item(kItemSqlServer));
  const ComPtr<Dispatch> shown = dispatchOf(getProperty(*view, L"dataSource"));
  EXPECT_EQ(shown ? toInt32(getProperty(*shown, L"rowCount")) : 0, 0);
}

// Each Analyze's Status table fits its columns to its own rows, though the page behind the
// progress window was painted with the last run's rows while the run went on: Details show
// whole as far as the pane allows.
TEST_F(ReportPage, EachAnalyzesStatusTableIsFittedToItsOwnRows) {
  // The page is shown at 1400x620, and repaint grabs it so every visible part paints. The second
  // run's duringRun repaints mid-run with the first run's one row. After it, the Details column
  // must still be at least as wide as the long stopped text.
  openPage();
  QWidget* pageWidget = controlOf(*splitter)->widget();
  pageWidget->resize(1400, 620);
  pageWidget->show();
  const auto repaint = [pageWidget] {
    QApplication::processEvents();
    pageWidget->grab();  // paints every visible part of the page, the list's rows too
  };
  given = std::vector<TrainResult>{{L"c1", true, L"Analysis Completed"}};
  controller->onButtonClicked(1, true);
  repaint();
  const std::wstring details =
      L"Stopped; the results keep the 967 events classified before the stop. Analysis schemas cut by the stop: "
      L"fw2-aggregate.wsc (stopped while it ran: none of its findings are kept)";
  given = std::vector<TrainResult>{
      {L"c1", false, details, true},
      {L"c2", true, L"Analysis Completed", false, notSentMail(L"Can't connect to smtp-server")}};
  duringRun = repaint;  // the progress window's loop paints the page with the first run's rows
  controller->onButtonClicked(1, true);
  repaint();
  // An Analyze whose report mail failed does not read "Successful".
  const ComPtr<Dispatch> rows = dispatchOf(getProperty(*dispatchOf(getProperty(*splitter, L"lowerControl")), L"dataSource"));
  const Variant notMailed = callMethod(*rows, L"fetchRow", {Variant(std::int32_t{1})});
  // A completed cluster whose mail failed reads "Not mailed", with the reason after "Mailing
  // Failed:".
  EXPECT_EQ(toText(notMailed.array().data()[1]), L"Not mailed");
  EXPECT_EQ(toText(notMailed.array().data()[2]), L"Analysis Completed. Mailing Failed: Can't connect to smtp-server");
  QWidget* list = controlOf(*dispatchOf(getProperty(*splitter, L"lowerControl")))->widget();
  QHeaderView* header = list->findChild<QHeaderView*>();
  ASSERT_TRUE(header);
  ASSERT_EQ(header->count(), 3);
  EXPECT_GE(header->sectionSize(2), QFontMetrics(list->font()).horizontalAdvance(QString::fromStdWString(details)))
      << "the Details column cuts its text";
  saveScreenshot("report_page_status_fitted.png");
}

// A cluster whose analysis completed and whose report mail failed says so in its status; one
// whose mail went says to whom and when.
TEST_F(ReportPage, AClusterWhoseReportMailFailedDoesNotReadSuccessful) {
  // c6 and c7 follow the five fixed rows, making 7. Row 5 has a sent mail and reads "Successful",
  // with mailOutcomeText after the completion. Row 6's failed mail reads "Not mailed".
  MailOutcome sent;
  sent.kind = MailOutcome::Kind::Sent;
  sent.to = L"soc@example.test";
  sent.acceptedAt = std::chrono::system_clock::now();
  alsoAnalyzed = {{L"c6", true, L"Analysis Completed", false, sent},
                  {L"c7", true, L"Analysis Completed", false, notSentMail(L"Can't connect to smtp-server")}};
  openPage();
  controller->onButtonClicked(1, true);
  const ComPtr<Dispatch> view = dispatchOf(getProperty(*splitter, L"lowerControl"));
  const ComPtr<Dispatch> rows = dispatchOf(getProperty(*view, L"dataSource"));
  ASSERT_EQ(toInt32(getProperty(*rows, L"rowCount")), 7);
  const Variant mailed = callMethod(*rows, L"fetchRow", {Variant(std::int32_t{5})});
  EXPECT_EQ(toText(mailed.array().data()[1]), L"Successful");
  EXPECT_EQ(toText(mailed.array().data()[2]), L"Analysis Completed. " + mailOutcomeText(sent));
  const Variant notMailed = callMethod(*rows, L"fetchRow", {Variant(std::int32_t{6})});
  EXPECT_EQ(toText(notMailed.array().data()[1]), L"Not mailed");
  EXPECT_EQ(toText(notMailed.array().data()[2]), L"Analysis Completed. Mailing Failed: Can't connect to smtp-server");
  saveScreenshot("report_page_mail_rows.png");
}

}  // namespace
}  // namespace orvane
