// The road of training a family through the headless console and the built modules: a Cisco
// log chosen as the training source on "Baseline Settings", "Create Baseline" stopped while it
// runs, then run again to its end, each time in the progress window over the console window.
#include <gtest/gtest.h>

#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/host/cisco_log.h"
#include "tests/host/page_road_fixture.h"

namespace orvane {
namespace {

constexpr std::int32_t kKindItem = 2;
constexpr std::int32_t kCiscoKind = 5;
constexpr std::int32_t kCiscoFileItem = 24;

std::wstring joinLines(const std::vector<std::wstring>& lines) {
  std::wstring joined;
  for (const std::wstring& line : lines) joined += line + L"\n";
  return joined;
}

class BaselineRoad : public testing::PageRoad {
 protected:
  // The columns the Data Structure page would give the family.
  void giveColumns() {
    ModelColumns columns;
    columns.push_back(store_testing::definition(L"Protocol", MiningDataType::kDiscreteText));
    columns.push_back(store_testing::definition(L"FaddrPort", MiningDataType::kDiscreteInteger));
    columns.push_back(store_testing::definition(L"Bytes", MiningDataType::kContinuousFloat));
    const SerializerPtr document = familyOnDisk()->configuration().document();
    document->saveModelColumns(columns);
    document->commit();
  }

  std::vector<std::wstring> categoryIds() const {
    std::vector<std::wstring> ids;
    const ComPtr<Dispatch> categories = dispatchOf(getProperty(*list(), L"categories"));
    for (std::int32_t i = 0; i < toInt32(getProperty(*categories, L"Count")); ++i)
      ids.push_back(toText(getProperty(*dispatchOf(callMethod(*categories, L"getItemAt", {Variant(i)})), L"UniqueID")));
    return ids;
  }
  // The rows of the lower list: name, status, details.
  std::vector<std::vector<std::wstring>> resultRows() const {
    const ComPtr<Dispatch> results = rows();
    std::vector<std::vector<std::wstring>> texts;
    if (!results) return texts;
    for (std::int32_t row = 0; row < toInt32(getProperty(*results, L"rowCount")); ++row) {
      const Variant data = callMethod(*results, L"fetchRow", {Variant(row)});
      std::vector<std::wstring> cells;
      for (const Variant& cell : data.array().data()) cells.push_back(toText(cell));
      texts.push_back(cells);
    }
    return texts;
  }
};

TEST_F(BaselineRoad, ACiscoLogFamilyIsTrainedStoppedAndTrainedAgain) {
  start();
  ASSERT_EQ(host_.command(itemAt({L"Custom Model"}), 4), S_OK);
  giveColumns();
  const std::filesystem::path log = registry_.folder().path() / "pix.log";
  testing::writeCiscoLog(log, 3000);

  ASSERT_TRUE(show(itemAt({L"Custom Model", L"Model1", L"Baseline Settings"})));
  const ComPtr<Dispatch> decorator = dispatchOf(getProperty(*splitter, L"upperDecorator"));
  EXPECT_EQ(toText(getProperty(*decorator, L"titleText")), L"          Baseline Settings");
  EXPECT_EQ(categoryIds(), (std::vector<std::wstring>{L"1", L"1", L"2", L"1001", L"1002", L"1003", L"1004", L"1005"}));

  // The Cisco log, chosen on the data-source part of the page, is the family's training source.
  commit(item(L"findChoiceProperty", kKindItem), Variant(kCiscoKind));
  commit(item(L"findPathProperty", kCiscoFileItem), Variant(fromUtf8(log.string())));
  ASSERT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{}) << "the log is accepted";
  DataSourceDescription stored;
  ASSERT_TRUE(familyOnDisk()->configuration().loadDataSourceFor(stored, true).first);
  EXPECT_EQ(stored.variety, kSourceCiscoPix);
  // A baseline item of the same list reaches the baseline part, which saves it at once.
  commit(item(L"findStringProperty", 74), Variant(L"5000"));
  TrainingSettings training;
  familyOnDisk()->configuration().document()->loadTrainingSettings(training);
  EXPECT_EQ(training.maxTrainingEvents, 5000);
  callMethod(*list(), L"RefreshNow");  // the grid rebuilds its rows after a change it commits itself
  window.show();
  window.grab().save(screenshotPath(QStringLiteral("baseline-settings.png")));

  createBaseline(true, QStringLiteral("baseline-stopped.png"));
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});
  EXPECT_TRUE(stopped);
  EXPECT_EQ(progressParent, &window) << "the progress window stands over the console window";
  ASSERT_FALSE(progressLines.empty());
  EXPECT_NE(std::find(progressLines.begin(), progressLines.end(), L"Aborted by user"), progressLines.end())
      << toUtf8(joinLines(progressLines));
  // The Status table says what the stop left of each cluster there is: no baseline yet.
  for (const auto& row : resultRows()) {
    EXPECT_EQ(row.at(1), L"Stopped");
    EXPECT_NE(row.at(2).find(L"no baseline yet"), std::wstring::npos) << toUtf8(row.at(2));
  }

  createBaseline(false, QStringLiteral("baseline-created.png"));
  const std::vector<std::vector<std::wstring>> rows = resultRows();
  ASSERT_EQ(rows.size(), 1u) << "one cluster";
  EXPECT_EQ(rows[0].at(1), L"Successful");
  EXPECT_EQ(rows[0].at(2), L"Baseline Created");
  EXPECT_EQ(std::count(progressLines.begin(), progressLines.end(), L"Aborted by user"), 0)
      << toUtf8(joinLines(progressLines));
  window.grab().save(screenshotPath(QStringLiteral("baseline-results.png")));

  // Stopped again: the cluster keeps the baseline just created, and its row says so.
  createBaseline(true, QStringLiteral("baseline-stopped-again.png"));
  const std::vector<std::vector<std::wstring>> stoppedRows = resultRows();
  ASSERT_EQ(stoppedRows.size(), 1u) << toUtf8(joinLines(progressLines));
  EXPECT_EQ(stoppedRows[0].at(1), L"Stopped");
  EXPECT_NE(stoppedRows[0].at(2).find(L"keeps the baseline it had"), std::wstring::npos) << toUtf8(stoppedRows[0].at(2));
  window.grab();  // the first paint fits the columns to the new rows
  QCoreApplication::processEvents();
  window.grab().save(screenshotPath(QStringLiteral("baseline-stopped-again-results.png")));

  const ModelFamilyPtr trained = familyOnDisk();
  ASSERT_EQ(trained->modelCount(), 1u);
  EXPECT_TRUE((*trained->modelsBegin())->serializer().hasLearningResults());
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace orvane
