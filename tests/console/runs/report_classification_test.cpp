// The report's own "Analyze" over every cluster of its family.
#include "console/runs/report_classification.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/oleaut/utf8.h"
#include "tests/console/runs/cluster_results_fixture.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"

namespace orvane {
namespace {

using testing::RecordingNotificator;

// Two trained clusters (one per host) and a third that was never trained.
struct ReportOfThreeClusters : testing::TrainedReport {
  void SetUp() override {
    trainClusters(120, 2);
    untrained = family->createCluster(nullptr, L"rest")->get();
    ASSERT_EQ(family->modelCount(), 3u);
    ASSERT_FALSE(untrained->isTrained());
  }

  ConcreteModel* untrained = nullptr;
};

TEST_F(ReportOfThreeClusters, GivesARowPerClusterAndTheUntrainedOneFails) {
  RecordingNotificator notificator;
  const auto rows = classifyAllClusters({*report, *family, notificator});
  ASSERT_EQ(rows.size(), 3u);
  std::size_t row = 0;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it, ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rows[row].name, (*it)->displayName());
    if (it->get() == untrained) {
      EXPECT_FALSE(rows[row].successful);
      EXPECT_EQ(rows[row].details, L"Cluster is not trained");
    } else {
      EXPECT_TRUE(rows[row].successful);
      EXPECT_EQ(rows[row].details, L"Analysis Completed");
    }
  }
  EXPECT_EQ(notificator.lines.front(), L"Start classification");
  EXPECT_EQ(notificator.lines.back(), L"End classification");
  // Once each, however many clusters the report classifies.
  const auto& lines = notificator.lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Start classification"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"End classification"), 1);
  EXPECT_EQ(notificator.finished, 0) << "the report's run ends once, after its last cluster";
}

TEST_F(ReportOfThreeClusters, AStopLeavesTheRemainingClustersWithoutRowsAndWithoutTheEndLine) {
  // The first check passes; the run stops at the second (inside the first cluster).
  RecordingNotificator notificator(2);
  const auto rows = classifyAllClusters({*report, *family, notificator});
  EXPECT_LT(rows.size(), 3u);
  EXPECT_FALSE(notificator.has(L"End classification"));
}

TEST_F(ReportOfThreeClusters, AReportThatMailsSendsAMessagePerClassifiedCluster) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("report");
  MailConfig mail;
  mail.MailTo = fromUtf8(to);
  mail.MailFrom = L"orvane@sender.test";
  mail.MailSmtp = fromUtf8(sink.server);
  ASSERT_TRUE(mail.saveToIni());
  ClassificationSettings settings;
  family->configuration().loadClassificationSettings(settings, *report);
  settings.exportAndMail = true;
  family->configuration().saveClassificationSettings(settings, *report);

  RecordingNotificator notificator;
  classifyAllClusters({*report, *family, notificator});
  EXPECT_EQ(std::count(notificator.lines.begin(), notificator.lines.end(), L"Mailing OK"), 2);
  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 2u);
  // The cluster each body's "Cluster: " line names.
  std::vector<std::string> bodies;
  for (const auto& received : mails) {
    EXPECT_NE(received.attachment("orvane2export.csv"), nullptr);
    const std::string& body = received.parts.at(0).body;
    const std::size_t at = body.find("\nCluster: ");
    ASSERT_NE(at, std::string::npos) << body;
    const std::size_t from = at + 10;
    bodies.push_back(body.substr(from, body.find_first_of("\r\n", from) - from));
  }
  std::vector<std::string> trained;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it)
    if (it->get() != untrained) trained.push_back(toUtf8((*it)->displayName()));
  std::sort(bodies.begin(), bodies.end());
  std::sort(trained.begin(), trained.end());
  EXPECT_EQ(bodies, trained) << "each message names its cluster";
}

}  // namespace
}  // namespace orvane
