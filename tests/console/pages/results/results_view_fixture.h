// A results view's surroundings: a family "Net1" on disk whose report "daily" classifies the
// family's CSV (60 events of one host), the splitter the view is shown on, reached by name, and
// the services a view is given: stand-ins that count what they are asked, or the real stored
// results and classification run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QHeaderView>
#include <QTabBar>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "console/pages/results/classif_results_controller.h"
#include "console/pages/results/cluster_results_rows.h"
#include "console/pages/common/page_items.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/control.h"
#include "tests/console/pages/common/page_fixture.h"
#include "tests/console/pages/results/results_fakes.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

// Fixture for tests of a results view. SetUp leaves a family and its report ready; each test sets
// model and splitter itself, then picks fake or real services, and the counters and records below
// show what the view asked for.
class ResultsViewTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The previous value is kept so TearDown can put the environment back as it was. Pointing
    // XDG_CONFIG_HOME into the scratch folder keeps configuration written during the test out of
    // the user's own.
    if (const char* old = ::getenv("XDG_CONFIG_HOME")) previousConfig_ = old;
    ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    // With one host, every row's host is h0, since i % 1 is always 0.
    writeTrafficCsv(scratch.path() / "data", 60, 1);
    family = openNet1Family(scratch.path() / "types", scratch.path() / "data");
    report = family->createClassification(L"daily")->second;
  }
  void TearDown() override {
    // Releases the view before the fixture's remaining members are destroyed.
    splitter = nullptr;
    if (previousConfig_) ::setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }

  // The family as one made from a built-in model type, opened again with its report.
  void reopenAsBuiltIn() {
    const std::filesystem::path file = scratch.path() / "types" / "Net1.xml";
    std::string text = store_testing::StoreFolderFixture::readFile(file);
    // Replaces the 12 characters of "<MiningModel" with the same tag plus a typeName attribute. If
    // the tag is absent, find returns npos and replace throws std::out_of_range.
    text.replace(text.find("<MiningModel"), 12, "<MiningModel typeName=\"Firewall\"");
    // The report is released before the family it came from, so nothing holds the old family while
    // its file is rewritten and opened again.
    report.reset();
    family.reset();
    store_testing::StoreFolderFixture::writeFile(file, text);
    family = openNet1Family(scratch.path() / "types", scratch.path() / "data");
    // Uses find, not create, because SetUp already stored "daily" with the family.
    report = family->findClassification(L"daily")->second;
  }

  ConcreteModelPtr untrainedCluster() { return *family->createCluster(nullptr, L"Net1"); }
  // One cluster, named by its host.
  ConcreteModelPtr trainedCluster() {
    Clusterization clusterization;
    // Clustering by host over a source with a single host is expected to yield exactly one
    // cluster, as the checks below require.
    clusterization.columnNames = {L"host"};
    family->configuration().saveClusterization(clusterization);
    RecordingNotificator notificator;
    std::vector<TrainResult> results;
    runBaselineWorker(BaselineRun{*family, notificator,
                                  [this](const SingleClusterPtr& definition, const std::wstring& miscName) {
                                    family->createCluster(definition, miscName);
                                  },
                                  results});
    EXPECT_EQ(family->modelCount(), 1u);
    EXPECT_TRUE(family->modelCount() == 1 && (*family->modelsBegin())->isTrained());
    // If training made no cluster, this returns a new untrained one instead of dereferencing an
    // empty family, so the test reports its failures and goes on.
    return family->isEmpty() ? untrainedCluster() : *family->modelsBegin();
  }

  ClassificationSettings stored() {
    ClassificationSettings settings;
    // Reads the settings stored for the report and the current model. model must be set first,
    // since model.get() is passed as is.
    family->configuration().loadClassificationSettings(settings, *report, model.get());
    return settings;
  }

  // What a finished classification leaves: the cluster's results database.
  void writeResultsDatabase() {
    // The path depends on both report and model, so model must be set before this is called.
    const std::wstring path = clusterDatabasePath(report->folderPath(), *model);
    std::filesystem::create_directories(std::filesystem::path(toUtf8(path)).parent_path());
    // Writes an empty file: the database only has to exist.
    std::ofstream(toUtf8(path)) << "";
  }

  // Stored results of rowsOnDisk rows, a run that leaves a results database, a filter editor
  // that answers editedFilter.
  ClassifResultsServices fakeServices() {
    ClassifResultsServices services;
    services.openResults = [this](std::shared_ptr<ClusterClassificationResults>, QWidget*) {
      // Every open adds a new fake of rowsOnDisk rows, so tests read the latest one through
      // opened.back().
      opened.push_back(std::make_shared<FakeShownResults>(rowsOnDisk));
      return opened.back();
    };
    services.classify = [this](QWidget*, Classification& r, ConcreteModel& m) {
      // The run must be asked for the fixture's own report and model, compared by address.
      EXPECT_EQ(&r, report.get());
      EXPECT_EQ(&m, model.get());
      ++classifications;
      writeResultsDatabase();
      // Reports rowsOnDisk as the classified count, matching what a later open will show.
      return ClusterClassificationRunResult{false, static_cast<std::int32_t>(rowsOnDisk), nullptr, {}, {}};
    };
    services.editFilters = [this](const std::wstring& text, const ModelColumns&, ModelFamilyConfig&,
                                  const Classification&, QWidget*) {
      // Records the text the editor was opened with, then answers whatever the test put in
      // editedFilter.
      editedFrom = text;
      return editedFilter;
    };
    return services;
  }
  ClassifResultsServices realServices() {
    // Starts from the fakes, so editFilters stays scripted while opening and classifying are real.
    ClassifResultsServices services = fakeServices();
    services.openResults = [this](std::shared_ptr<ClusterClassificationResults> stored, QWidget* owner) {
      ClusterResultsRowsHooks hooks;
      hooks.chooseSeverity = [this](const std::array<float, 3>&, QWidget*) {
        ++severityQuestions;
        // Each severity question is counted and answered with chosenSeverity as the test set it.
        return chosenSeverity;
      };
      hooks.showProperties = [this](ClusterClassificationResults::impl& results, QWidget* parent) {
        propertiesShown.push_back(results.dialogRow());
        // Records which row was asked for; onProperties is optional and, when set, takes the
        // dialog's place.
        if (onProperties) onProperties(results, parent);
      };
      return std::make_shared<ClusterResultsRows>(std::move(stored), owner, std::move(hooks));
    };
    services.classify = [](QWidget*, Classification& r, ConcreteModel& m) {
      RecordingNotificator notificator;
      // The notificator is local, so the lines the real run sends are not kept.
      return runClassificationWorker(ClusterClassificationRun{r, m, notificator});
    };
    return services;
  }

  // These helpers walk the splitter by property and method name: upperControl, then its
  // categories, then a category by id, then an item found by the named finder method.
  ComPtr<Dispatch> propertyList() { return dispatchOf(getProperty(*splitter, L"upperControl")); }
  ComPtr<Dispatch> pageCategories() { return dispatchOf(getProperty(*propertyList(), L"categories")); }
  ComPtr<Dispatch> category(std::int32_t id) { return findCategory(*pageCategories(), id); }
  ComPtr<Dispatch> item(std::int32_t categoryId, const wchar_t* finder, std::int32_t id) {
    return dispatchOf(callMethod(*category(categoryId), finder, {Variant(id)}));
  }
  bool on(const ComPtr<Dispatch>& i, const wchar_t* property = L"value") {
    // Reads an integer property, "value" unless told otherwise; any nonzero value counts as on.
    return toInt32(getProperty(*i, property)) != 0;
  }

  QWidget* listWidget() { return controlOf(*dispatchOf(getProperty(*splitter, L"lowerControl")))->widget(); }
  QWidget* splitterWidget() { return controlOf(*splitter)->widget(); }
  std::vector<std::pair<QString, int>> tableHeaders() {
    std::vector<std::pair<QString, int>> headers;
    QHeaderView* header = listWidget()->findChild<QHeaderView*>();
    // Returns no headers when the list has no header view or the header has no model yet.
    if (!header || !header->model()) return headers;
    for (int i = 0; i < header->count(); ++i)
      headers.emplace_back(header->model()->headerData(i, Qt::Horizontal).toString(), header->sectionSize(i));
    return headers;
  }
  QStringList tabs() {
    QStringList texts;
    // Returns an empty list when the list widget has no tab bar.
    if (QTabBar* bar = listWidget()->findChild<QTabBar*>())
      for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i);
    return texts;
  }
  std::wstring decorator(const wchar_t* which, const wchar_t* property) {
    // which names one of the splitter's properties; the text of property is read from the object
    // it holds.
    return toText(getProperty(*dispatchOf(getProperty(*splitter, which)), property));
  }
  void screenshot(const char* name, int height = 760) {
    // The width is fixed at 820 and the height is a parameter. RefreshNow runs before grab so the
    // property list is laid out at that size; name is a file path taken as Latin-1.
    splitterWidget()->resize(820, height);
    callMethod(*propertyList(), L"RefreshNow");
    splitterWidget()->grab().save(QString::fromLatin1(name));
  }

  ScratchFolder scratch;
  std::unique_ptr<FileSystemModelFamily> family;
  ClassificationPtr report;
  ConcreteModelPtr model;
  ComPtr<Dispatch> splitter;
  std::vector<std::shared_ptr<FakeShownResults>> opened;
  // Row count of the stored results, used by both the fake open and the fake run.
  long rowsOnDisk = 25;
  int classifications = 0;
  int severityQuestions = 0;
  std::optional<ChosenSeverity> chosenSeverity;
  // The rows "Event Properties" was asked for, and what stands in for the modal dialog.
  std::vector<std::int32_t> propertiesShown;
  std::function<void(ClusterClassificationResults::impl&, QWidget*)> onProperties;
  std::wstring editedFrom;
  std::optional<EventFilterClausePtr> editedFilter;

 private:
  std::optional<std::string> previousConfig_;
};

}  // namespace orvane::testing
