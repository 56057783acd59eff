// The prebuilt report's one page: data source, report settings of the family's first cluster and
// mail-out on one splitter, over a family on disk.
#include "console/pages/report/prebuilt_report_page.h"

#include <gtest/gtest.h>

#include "console/pages/data_source/data_source_items.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/report/export_mail_controller.h"
#include "console/pages/results/results_strings.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/results/results_view_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using R = ClassifResultsController;

// The mail part: one category with a check box and one address item; it records what reaches it.
class FakeMailPart final : public AbstractController {
 public:
  void Populate(const ComPtr<Dispatch>&) override {}
  bool OnStringChanged(const ComPtr<Dispatch>& item) override {
    calls.push_back(L"string " + std::to_wstring(uniqueIdOf(*item)));
    return true;
  }
  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override {
    calls.push_back(L"category " + std::to_wstring(uniqueIdOf(*category)));
    return true;
  }
  std::vector<std::wstring> calls;
};

// Fixture over the family and report of ResultsViewTest: each show() builds a new page and a new
// RichSplitterCtrl. The page is kept so that TearDown can drop it.
class PrebuiltPage : public testing::ResultsViewTest {
 protected:
  // The page is constructed with a reference to *family, so it is reset before the base TearDown
  // takes the family and the controls down.
  void TearDown() override {
    page.reset();
    ResultsViewTest::TearDown();
  }

  // Shows the page with a FakeMailPart and the fake services. The builder lambda puts category
  // 3000, with a check box and the string item 3001, into the splitter's upper list. That is the
  // same list where hasCategory and item look ids up, so the mail part sits beside the page's own
  // categories.
  void show() {
    mail = std::make_shared<FakeMailPart>();
    show(ReportMailPart{mail,
                        [](const ComPtr<Dispatch>& control) {
                          const ComPtr<Dispatch> list = dispatchOf(getProperty(*control, L"upperControl"));
                          const ComPtr<Dispatch> category =
                              addCategory(*dispatchOf(getProperty(*list, L"categories")), 3000, L"Send report to E-Mail");
                          putProperty(*category, L"showCheckbox", Variant::fromBool(true));
                          addStringItem(*category, 3001, L"Mail To", L"analyst@example.org");
                        }},
         fakeServices());
  }
  // Gives the page its own DataSourceController over the same family and report, then populates a
  // fresh splitter. model is set only when the page has a results part. A family without a usable
  // cluster therefore leaves model as the fixture had it.
  void show(ReportMailPart part, ClassifResultsServices services) {
    auto dataSource = std::make_shared<DataSourceController>(*family, report, false);
    page = std::make_shared<ClassifResultsControllerDS>(*family, report, std::move(dataSource), std::move(part),
                                                        std::move(services));
    if (page->results()) model = page->results()->model();
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    ASSERT_TRUE(splitter);
    page->Populate(splitter);
  }
  // Relies on category(id) throwing std::out_of_range when the upper list has no category with
  // that id. Any other exception still propagates out of the test.
  bool hasCategory(std::int32_t id) {
    try {
      category(id);
      return true;
    } catch (const std::out_of_range&) {
      return false;
    }
  }

  // Held as shared_ptr so that TearDown can drop it before the family.
  std::shared_ptr<ClassifResultsControllerDS> page;
  // The fake from the last show(); its calls list is what the page forwarded.
  std::shared_ptr<FakeMailPart> mail;
};

// With a trained cluster, the source details, the result columns, the other settings and the mail
// category all sit on one list. The upper title is the report settings title, then ": ", then the
// model's display name.
TEST_F(PrebuiltPage, OnePageForAllThreePartsWithEachChangeRoutedByItsId) {
  trainedCluster();
  show();
  ASSERT_TRUE(page->results());
  for (const std::int32_t id : {kDetailsCategoryId, R::kColumnsCategory, R::kOtherCategory, 3000})
    EXPECT_TRUE(hasCategory(id)) << id;
  EXPECT_EQ(decorator(L"upperDecorator", L"titleText"),
            std::wstring(results_text::kReportSettingsTitle) + L": " + model->displayName());
  // Before any Analyze, the lower table shows the source's four columns.
  EXPECT_EQ(tableHeaders().size(), 4u) << "the source's structure until the report has results";
  screenshot("/tmp/orvane-prebuilt-report-before.png", 900);

  // A change goes to the part whose id it is.
  const ComPtr<Dispatch> address = item(3000, L"findStringProperty", 3001);
  EXPECT_TRUE(page->OnStringChanged(address));
  EXPECT_TRUE(page->OnCategoryChanged(category(3000)));
  // The page answers false for a category it does not handle, and nothing reaches the mail part.
  // calls therefore stays at the two entries checked next.
  EXPECT_FALSE(page->OnCategoryChanged(category(R::kOtherCategory))) << "only the mail category's check box";
  EXPECT_EQ(mail->calls, (std::vector<std::wstring>{L"string 3001", L"category 3000"}));
  // Setting the shown-events cap to "40" is handled by the results part and stored as
  // maxEvents2Show 40. The bool change clears severities[0]. Neither reaches the mail part, which
  // the size check at the end proves.
  const ComPtr<Dispatch> cap = item(R::kOtherCategory, L"findStringProperty", R::kMaxShownItem);
  putProperty(*cap, L"value", Variant(L"40"));
  page->OnStringChanged(cap);
  EXPECT_EQ(stored().maxEvents2Show, 40);
  const ComPtr<Dispatch> critical = item(R::kSeveritiesCategory, L"findBoolProperty", R::kCriticalItem);
  putProperty(*critical, L"value", Variant(std::int32_t{0}));
  EXPECT_TRUE(page->OnBoolChanged(critical));
  EXPECT_FALSE(stored().severities[0]);
  EXPECT_EQ(mail->calls.size(), 2u);

  // "Analyze" classifies the first cluster and shows its events in place of the structure.
  page->onButtonClicked(1002, true);
  EXPECT_EQ(classifications, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(tabs(), (QStringList{"Table", "Standard Chart", "Scaled Chart"}));
  EXPECT_EQ(tableHeaders().front().first, "Membership");
  screenshot("/tmp/orvane-prebuilt-report-analyzed.png", 900);
  // Releasing the page's results releases the opened result exactly once.
  page->ReleaseResults();
  EXPECT_EQ(opened[0]->released, 1);
}

// The page as the report node makes it, with its real mail part, and "Analyze" running the real
// classification, whose lines the test keeps.
class PrebuiltPageWithMail : public PrebuiltPage {
 protected:
  // The mail part gets a family pointer built with the shared_ptr aliasing constructor from an
  // empty owner. It points at the fixture's family but owns nothing and keeps nothing alive.
  // classify is swapped for the real worker, run with a recording notificator.
  void showWithMail() {
    const ModelFamilyPtr unowned(ModelFamilyPtr(), family.get());
    auto mailPart = std::make_shared<ExportMailController>(report, unowned);
    ClassifResultsServices services = realServices();
    services.classify = [this](QWidget*, Classification& r, ConcreteModel& m) {
      testing::RecordingNotificator notificator;
      const ClusterClassificationRunResult result = runClassificationWorker(ClusterClassificationRun{r, m, notificator});
      // Replaced on each run, so runLines holds only the last Analyze's lines.
      runLines = notificator.lines;
      return result;
    };
    // The same ExportMailController both builds the mail category and receives the changes the
    // page forwards by id.
    show(ReportMailPart{mailPart, [mailPart](const ComPtr<Dispatch>& control) { mailPart->AddMailCategory(*control); }},
         std::move(services));
  }
  // Sets the mail category's check box and commits it through the page. The ASSERT makes sure the
  // page handled it and did not drop it.
  void tick(bool on) {
    putProperty(*category(ExportMailController::kMailCategory), L"checked", Variant::fromBool(on));
    ASSERT_TRUE(page->OnCategoryChanged(category(ExportMailController::kMailCategory)));
  }
  // Clears the lines, presses the Analyze button, and requires the run to have written something.
  // The result is true only if "Sending e-mail report" is among the run's lines.
  bool analyzeMails() {
    runLines.clear();
    page->onButtonClicked(1002, true);
    EXPECT_FALSE(runLines.empty());
    return std::find(runLines.begin(), runLines.end(), L"Sending e-mail report") != runLines.end();
  }

  std::vector<std::wstring> runLines;
};

// With the box unchecked no mail is sent; checking it makes the next Analyze send one.
TEST_F(PrebuiltPageWithMail, TheRunMailsExactlyWhenThePagesTickSaysSoAlsoAfterTheClustersSettingsChanged) {
  trainedCluster();
  showWithMail();
  ASSERT_TRUE(page->results());
  EXPECT_FALSE(analyzeMails());
  tick(true);
  EXPECT_TRUE(analyzeMails());

  // A change of the cluster's report settings gives the cluster settings of its own; the tick
  // still decides.
  const ComPtr<Dispatch> cap = item(R::kOtherCategory, L"findStringProperty", R::kMaxShownItem);
  putProperty(*cap, L"value", Variant(L"40"));
  page->OnStringChanged(cap);
  ASSERT_EQ(stored().maxEvents2Show, 40);
  tick(false);
  EXPECT_FALSE(analyzeMails());
  tick(true);
  EXPECT_TRUE(analyzeMails());
  EXPECT_EQ(runLines.back(), L"Please, specify all e-mail addresses and smtp server.");
}

// Reopened as built-in, the cluster's display name differs from the family's name. Even so, the
// upper title and the run's completion line both carry "Net1".
TEST_F(PrebuiltPageWithMail, ABuiltInFamilysPageAndRunLinesNameTheFamily) {
  trainedCluster();
  reopenAsBuiltIn();
  ASSERT_TRUE(family->hasTypeName());
  ASSERT_NE((*family->modelsBegin())->displayName(), family->name()) << "a cluster named otherwise";
  showWithMail();
  ASSERT_TRUE(page->results());
  EXPECT_EQ(decorator(L"upperDecorator", L"titleText"), std::wstring(results_text::kReportSettingsTitle) + L": Net1");
  analyzeMails();
  EXPECT_NE(std::find(runLines.begin(), runLines.end(), L"Model Net1 : Analysis Completed"), runLines.end());
}

// A family with no source yet: the page has a results part, but it is unfilled. It has no columns
// category, though it has the mail one.
TEST_F(PrebuiltPage, ChoosingTheReportsFirstSourceAddsTheReportSettingsAtOnce) {
  // A family without any source: the report has nothing to classify yet.
  report.reset();
  // The family is rebuilt in its own folder, "bare", beside the existing data folder.
  family = testing::openNet1Family(scratch.path() / "bare", scratch.path() / "data", 10, false);
  report = family->createClassification(L"daily")->second;
  family->createCluster(nullptr, L"Net1");
  // Any message box the page raises is captured here, and checked empty after the commits.
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
  show();
  ASSERT_TRUE(page->results());
  EXPECT_TRUE(page->results()->pageUnfilled());
  EXPECT_FALSE(hasCategory(R::kColumnsCategory));
  EXPECT_TRUE(hasCategory(3000));

  // Commits go through the observer the page set on its list, as the grid commits them.
  const ComPtr<Dispatch> observer = dispatchOf(getProperty(*propertyList(), L"observer"));
  const auto commit = [&](const ComPtr<Dispatch>& changed) {
    return toBool(callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(changed)}));
  };
  // The category at index 1 of the page's categories holds the source-kind choice; choosing Csv
  // must be accepted.
  const ComPtr<Dispatch> type = dispatchOf(callMethod(*pageCategories(), L"getItemAt", {Variant(std::int32_t{1})}));
  const ComPtr<Dispatch> kind = findChoiceItem(*type, kItemKind);
  putProperty(*kind, L"value", Variant(static_cast<std::int32_t>(SourceKind::Csv)));
  ASSERT_TRUE(commit(kind));
  // Pointing the CSV item at train.csv gives the report its first source. Its answer is not
  // checked; the check is that no dialog came up.
  const ComPtr<Dispatch> path = item(kDetailsCategoryId, L"findPathProperty", kItemCsvFile);
  putProperty(*path, L"value", Variant((scratch.path() / "data" / "train.csv").wstring()));
  commit(path);
  EXPECT_TRUE(dialogs.shown.empty()) << toUtf8(dialogs.shown.empty() ? L"" : dialogs.shown.back().text);

  // Once there is a source, the page fills in the columns and period categories at once. It stores
  // the source's three columns as the included ones, and still shows the source's four headers.
  EXPECT_FALSE(page->results()->pageUnfilled());
  EXPECT_TRUE(hasCategory(R::kColumnsCategory));
  EXPECT_TRUE(hasCategory(R::kPeriodCategory));
  EXPECT_EQ(stored().includedColumns, (std::vector<std::wstring>{L"proto", L"port", L"bytes"}))
      << "the page is stored with the new source";
  EXPECT_EQ(tableHeaders().size(), 4u) << "the new source's structure below";
}

// A built-in family with no cluster gets no results part, only the source and mail categories. The
// lower title says no cluster. Analyze, ShowResults and ReleaseResults then run with no
// classification and no crash.
TEST_F(PrebuiltPage, ABuiltInFamilyWithoutAClusterGetsTheSourceAndMailPartsAndSaysWhy) {
  reopenAsBuiltIn();
  ASSERT_TRUE(family->hasTypeName());
  show();
  EXPECT_FALSE(page->results());
  EXPECT_TRUE(hasCategory(kDetailsCategoryId));
  EXPECT_TRUE(hasCategory(3000));
  EXPECT_FALSE(hasCategory(R::kColumnsCategory));
  EXPECT_EQ(decorator(L"lowerDecorator", L"titleText"), results_text::kNoClusterTitle);
  page->onButtonClicked(1002, true);
  page->ShowResults();
  page->ReleaseResults();
  EXPECT_EQ(classifications, 0);
  screenshot("/tmp/orvane-prebuilt-report-no-cluster.png", 600);
}

// Every file in the family folder whose name contains the cluster's GUID is deleted. The page then
// has no results part, but it still has the mail category.
TEST_F(PrebuiltPage, ABuiltInFamilyWhoseClusterFilesAreGoneGetsAnEmptyResultsPartAndNoCrash) {
  trainedCluster();
  reopenAsBuiltIn();
  ASSERT_TRUE(family->hasTypeName());
  const ConcreteModelPtr cluster = *family->modelsBegin();
  for (const auto& entry : fs::directory_iterator(toUtf8(family->folderPath())))
    if (entry.path().filename().string().find(toUtf8(cluster->clusterGUID())) != std::string::npos)
      fs::remove(entry.path());
  show();
  EXPECT_FALSE(page->results());
  EXPECT_FALSE(hasCategory(R::kColumnsCategory));
  EXPECT_TRUE(hasCategory(3000));
  const std::wstring title = decorator(L"lowerDecorator", L"titleText");
  // rfind(prefix, 0) == 0 checks that the title starts with the unreadable-cluster title followed
  // by the cluster's display name.
  EXPECT_EQ(title.rfind(results_text::kUnreadableClusterTitle + cluster->displayName(), 0), 0u) << toUtf8(title);
  page->onButtonClicked(1002, true);
  EXPECT_EQ(classifications, 0);
}

// A path typed on the page while the report's results are shown becomes the report's source
// for its next Analyze; the results stay shown as they were, under their own columns and title,
// until then.
TEST_F(PrebuiltPage, APathTypedWhileResultsAreShownLeavesTheResultsAsShown) {
  // Real services and an empty mail part, analyzed once so that the lower pane shows 60 result
  // rows.
  model = trainedCluster();
  show(ReportMailPart{}, realServices());
  page->onButtonClicked(1002, true);
  ASSERT_TRUE(page->results() && page->results()->results());
  const auto headers = tableHeaders();
  ASSERT_EQ(headers.front().first, "Membership");
  const std::wstring title = decorator(L"lowerDecorator", L"titleText");
  // Returns -1 when the lower control has no data source, so a missing table cannot pass as zero
  // rows.
  const auto shownRows = [this] {
    const ComPtr<Dispatch> rows = dispatchOf(getProperty(*dispatchOf(getProperty(*splitter, L"lowerControl")), L"dataSource"));
    return rows ? toInt32(getProperty(*rows, L"rowCount")) : -1;
  };
  const std::int32_t rows = shownRows();
  ASSERT_EQ(rows, 60);

  // A second CSV is written under "next" while the results are still shown.
  testing::writeTrafficCsv(scratch.path() / "next", 30, 1);
  const ComPtr<Dispatch> path = item(kDetailsCategoryId, L"findPathProperty", kItemCsvFile);
  putProperty(*path, L"value", Variant((scratch.path() / "next" / "train.csv").wstring()));
  // The path is stored as the report's source. The shown headers, rows and lower title are left
  // exactly as they were.
  page->OnPathChanged(path);
  EXPECT_EQ(tableHeaders(), headers) << "the results keep their columns";
  EXPECT_EQ(shownRows(), rows) << "the results keep their rows";
  EXPECT_EQ(decorator(L"lowerDecorator", L"titleText"), title);
  DataSourceDescription source;
  // first of the returned pair says the report's source was loaded. The cast then requires it to
  // be a CSV source whose folder is "next".
  ASSERT_TRUE(family->configuration().loadDataSourceFor(source, false, report.get()).first);
  const auto text = std::dynamic_pointer_cast<CsvConnString>(source.connection);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->folder, (scratch.path() / "next").wstring()) << "the typed path is the report's source now";
  screenshot((QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/prebuilt_report_typed_path.png"))
                 .toLocal8Bit()
                 .constData(),
             900);
  // Released here so the test ends with no open result.
  page->ReleaseResults();
}

}  // namespace
}  // namespace orvane
