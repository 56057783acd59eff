// A report of the "Net1" family with one trained cluster (source columns host, proto, port,
// bytes; model columns proto, port, bytes), classified, whose results table can then be filled
// with rows of known values, so that what reads the results can be compared with a file.
#pragma once

#include <string>
#include <vector>

#include "analysis/runs/cluster_classification_results.h"
#include "console/runs/cluster_classification_run.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "tests/console/runs/baseline_fixture.h"

namespace orvane::testing {

// The family trained from `events` events of `hosts` hosts, a cluster each, and a report
// "daily"; model is the first cluster.
struct TrainedReport : BaselineFamily {
  void trainClusters(int events, int hosts = 1) {
    writeSource(events, hosts);
    family = openFamily();
    Clusterization clusterization;
    clusterization.columnNames = {L"host"};
    family->configuration().saveClusterization(clusterization);
    RecordingNotificator training;
    runBaselineWorker(BaselineFamily::runOf(*family, training));
    ASSERT_EQ(family->modelCount(), static_cast<std::size_t>(hosts));
    model = family->modelsBegin()->get();
    ASSERT_FALSE(model->displayName().empty());
    ASSERT_TRUE(model->isTrained());
    report = family->createClassification(L"daily")->second.get();
  }

  std::unique_ptr<FileSystemModelFamily> family;
  ConcreteModel* model = nullptr;
  Classification* report = nullptr;
};

// The report classified once, with the training source as its own classification source.
struct ClassifiedReport : TrainedReport {
  void SetUp() override {
    trainClusters(60);
    DataSourceDescription source;
    ASSERT_TRUE(family->configuration().loadDataSource(source, true, false));
    family->configuration().saveDataSource(source, false, true, report);
    RecordingNotificator notificator;
    const auto result = runClassificationWorker(ClusterClassificationRun{*report, *model, notificator});
    ASSERT_TRUE(result.results) << (notificator.lines.empty() ? L"" : notificator.lines.back());
    results = result.results;
  }

  // Replaces the classified rows: three odd ones (no membership, a negative one, 0.5 with a
  // rule's verdict and texts to quote), then `plain` rows of memberships 0.6, 0.601, ...
  void fillResults(int plain) {
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(results->databasePath()));
    const std::wstring table = L"[" + results->mainTable() + L"]";
    connection->execute(L"delete from " + table);
    const std::wstring insert = L"insert into " + table +
                                L" (membership, host, proto, port, bytes, orvane_TopmostVariety, "
                                L"orvane_TopmostSummary) values (?, ?, ?, ?, ?, ?, ?)";
    const auto add = [&](std::vector<Variant> row) { connection->execute(insert, row, nullptr); };
    add({Variant(), Variant(L"h0"), Variant(L"udp"), Variant(), Variant(2.25), Variant(L""), Variant(L"")});
    add({Variant(-1.0), Variant(L"h0"), Variant(L"tcp"), Variant(443), Variant(), Variant(), Variant(L"port 443")});
    add({Variant(0.5), Variant(L"a,b"), Variant(L"say \"hi\""), Variant(80), Variant(1.5),
         Variant(L"Classified by Rule {quiet hours}"), Variant(L"proto")});
    for (int i = 0; i < plain; ++i)
      add({Variant(0.6 + i * 0.001), Variant(L"h" + std::to_wstring(i)), Variant(L"tcp"), Variant(80 + i),
           Variant(100.0 + i), Variant(L"Inverse {x}"), Variant(L"")});
  }

  // The results grown to at least `rows` events, copies of those there (a cluster whose
  // attachment or Export takes seconds to write).
  void growResults(std::int64_t rows) {
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(results->databasePath()));
    const std::wstring table = L"[" + results->mainTable() + L"]";
    const auto count = [&] { return toInt64(connection->execute(L"select count(*) from " + table)->value(0)); };
    for (std::int64_t now = count(); now < rows; now = count())
      connection->execute(L"insert into " + table + L" (membership, host, proto, port, bytes) select membership, host, "
                          L"proto, port, bytes from " + table + L" limit " + std::to_wstring(rows - now));
    connection->close();
    results->releaseResults();
  }

  void changeSettings(const std::function<void(ClassificationSettings&)>& change) {
    ClassificationSettings settings;
    family->configuration().loadClassificationSettings(settings, *report, model);
    change(settings);
    family->configuration().saveClassificationSettings(settings, *report, model);
  }

  std::shared_ptr<ClusterClassificationResults> results;
};

// The text of an exported file, which is the table alone: its first line the columns' names,
// starting with "Membership"; a file with anything above them fails the test.
inline std::string exportedTable(const std::string& text) {
  EXPECT_EQ(text.rfind("Membership,", 0), 0u) << text.substr(0, 200);
  return text;
}

}  // namespace orvane::testing
