// Marks made in a cluster's results list, as the reports then carry them: the Export's rows and
// the mailed attachment, both cut to a row limit. A Bad mark never makes an event look less
// severe than it was, so a finding it marks stays where the reports find it; a Good mark moves
// the event out, as meant.
#include <gtest/gtest.h>

#include <QLabel>
#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/runs/cluster_results_object.h"
#include "console/pages/clusters/event_properties_dialog.h"
#include "console/pages/results/cluster_results_rows.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/report_mail_out.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/results_database_query.h"
#include "tests/console/runs/cluster_results_fixture.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kReportRows = 8;

// The folders and registry the store fixture points the process at are this test's alone: the
// other tests of this binary keep the registry their controls are registered in.
class KeptEnvironment {
 public:
  KeptEnvironment() {
    for (const char* name : kNames)
      if (const char* value = ::getenv(name)) kept_.emplace_back(name, value);
  }
  ~KeptEnvironment() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : kept_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"ORVANE_REGISTRY", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  std::vector<std::pair<std::string, std::string>> kept_;
};

// KeptEnvironment first: it is made before the store fixture changes the environment, and goes after it.
struct MarksInReports : KeptEnvironment, testing::ClassifiedReport {
  void SetUp() override {
    ClassifiedReport::SetUp();
    // Six findings, ranked as the analyses rank theirs (0 and memberships far below any
    // other), then twenty ordinary events from 0.3 on.
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(results->databasePath()));
    const std::wstring table = L"[" + results->mainTable() + L"]";
    connection->execute(L"delete from " + table);
    // Each event its own port, so that each mark is a precedent of its own.
    const std::wstring insert =
        L"insert into " + table + L" (membership, host, proto, port, bytes) values (?, ?, 'tcp', ?, 100)";
    for (int i = 0; i < 6; ++i)
      connection->execute(insert, {Variant(i * 1e-9), Variant(L"f" + std::to_wstring(i)), Variant(1000 + i)}, nullptr);
    for (int i = 0; i < 20; ++i)
      connection->execute(insert, {Variant(0.3 + i * 0.01), Variant(L"p" + std::to_wstring(i)), Variant(2000 + i)},
                          nullptr);
    // Each event's own result among its aspects, as a classification leaves it.
    const std::wstring aspects = L"[" + results->mainTable() + L"_Aspects]";
    connection->execute(L"delete from " + aspects);
    connection->execute(L"insert into " + aspects +
                        L" (orvane_EventID, membership, orvane_ClassifiedByAgent) select orvane_EventID, membership, '' "
                        L"from " + table);
    connection->close();
    changeSettings([](ClassificationSettings& s) { s.topmostMode = 0x102; });  // no verdict column

    // The marks, through the list's pop-up commands on rows found by host.
    auto rows = std::make_unique<ClusterResultsRows>(results, nullptr, ClusterResultsRowsHooks{});
    const auto rowOf = [&](const std::wstring& host) {
      ClusterClassificationResults::impl& listed = results->openResults();
      for (std::int32_t row = 0; row < results->rowCount(); ++row)
        if (listed.moveTo(row) && toText(listed.field(L"host")) == host) return row;
      ADD_FAILURE() << toUtf8(host);
      return -1;
    };
    rows->handleMenuCommand(kMarkAsBadCommand, rowOf(L"f0"));   // a finding at 0
    rows->handleMenuCommand(kMarkAsBadCommand, rowOf(L"f3"));   // a finding just above 0
    rows->handleMenuCommand(kMarkAsBadCommand, rowOf(L"p10"));  // an ordinary event at 0.4
    rows->handleMenuCommand(kMarkAsGoodCommand, rowOf(L"f5"));  // a finding judged harmless
    rows.reset();
    results->releaseResults();
  }

  // host -> membership of each row of a report file, in its order (the cells without their quotes).
  static std::vector<std::pair<std::string, std::string>> reportRows(const std::string& file) {
    const std::string text = testing::exportedTable(file);
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = text.find("\r\n");  // after the header
    while (at != std::string::npos && at + 2 < text.size()) {
      const std::size_t start = at + 2;
      at = text.find("\r\n", start);
      const std::string line = text.substr(start, at - start);
      const std::size_t comma = line.find(',');
      const auto unquoted = [](std::string cell) {
        return cell.size() >= 2 && cell.front() == '"' ? cell.substr(1, cell.size() - 2) : cell;
      };
      out.emplace_back(unquoted(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1)),
                       unquoted(line.substr(0, comma)));
    }
    return out;
  }

  // What both reports must hold: the findings in their ranking, the Bad-marked ones keeping
  // their own memberships, then the ordinary event the Bad mark made critical.
  static std::vector<std::pair<std::string, std::string>> expectedRows() {
    return {{"f0", "0.0000000"}, {"f1", "0.0000000"}, {"f2", "0.0000000"}, {"f3", "0.0000000"},
            {"f4", "0.0000000"}, {"p10", "0.0100000"}, {"p0", "0.3000000"}, {"p1", "0.3100000"}};
  }
};

TEST_F(MarksInReports, ABadMarkKeepsAFindingInTheExportAndAGoodMarkMovesItOut) {
  const fs::path file = root / "out" / "cluster.csv";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(exportClusterResults(*report, *model, file.wstring(), kReportRows));
  EXPECT_EQ(reportRows(readFile(file)), expectedRows());

  // The stored memberships: the findings' own (not even rounded to a float), the mark's elsewhere.
  const auto stored = testing::queryResults(
      results->databasePath(),
      L"select host, membership from [" + results->mainTable() + L"] where host in ('f0', 'f3', 'f5', 'p10')",
      {L"host", L"membership"});
  std::map<std::wstring, double> memberships;
  for (const auto& row : stored) memberships[toText(row[0])] = toDouble(row[1]);
  EXPECT_EQ(memberships[L"f0"], 0.0);
  EXPECT_DOUBLE_EQ(memberships[L"f3"], 3 * 1e-9);
  EXPECT_NE(memberships[L"f3"], static_cast<double>(static_cast<float>(3 * 1e-9)));
  EXPECT_FLOAT_EQ(static_cast<float>(memberships[L"p10"]), ClusterResultsRows::kBadMembership);
  EXPECT_FLOAT_EQ(static_cast<float>(memberships[L"f5"]), ClusterResultsRows::kGoodMembership);
  // Every mark is the model's precedent with the mark's own membership, for the next runs.
  const auto marked = testing::queryResults(
      results->databasePath(),
      L"select count(*) as n from [" + results->mainTable() + L"] where orvane_TopmostVariety = 'Reclassified Event'",
      {L"n"});
  EXPECT_EQ(toInt32(marked[0][0]), 4);
  std::multiset<float> precedents;
  for (const Precedent& p : results->openResults().precedents()) precedents.insert(p.membership);
  EXPECT_EQ(precedents, (std::multiset<float>{0.01f, 0.01f, 0.01f, 0.95f}));
}

// Each marked event says its mark in the table's last column as "Event Properties" gives it, and
// the Export's last column says the same of each marked event: a Bad mark on a finding at 0
// (which keeps its place) reads the mark, not the 0.
TEST_F(MarksInReports, AMarkedEventShowsItsMarkInTheTableInEventPropertiesAndInTheExport) {
  const std::map<std::string, std::string> marks = {
      {"f0", "Bad (0.0100000)"}, {"f3", "Bad (0.0100000)"}, {"p10", "Bad (0.0100000)"}, {"f5", "Good (0.9500000)"}};
  const auto markOf = [&](const std::string& host) {
    const auto found = marks.find(host);
    return found == marks.end() ? std::string() : found->second;
  };

  results->setColumns({L"host", L"port"}, false);
  ClusterClassificationResults::impl& listed = results->openResults();
  std::size_t checked = 0;
  for (std::int32_t row = 0; row < results->rowCount(); ++row) {
    const Variant cells = results->fetchRow(row);
    const std::vector<Variant>& values = cells.array().data();
    ASSERT_EQ(values.size(), 4u) << "membership, host, port, mark";
    const std::string host = toUtf8(toText(values[1]));
    SCOPED_TRACE(host);
    EXPECT_EQ(toUtf8(toText(values[3])), markOf(host));
    if (markOf(host).empty()) continue;
    ++checked;
    // "Event Properties" opens on the mark, with the value the table's Mark cell gives.
    listed.moveTo(row);
    listed.setDialogRow(row);
    CEventPropsDlg dialog(listed, false, nullptr);
    const std::string shown = dialog.membershipLabel()->text().trimmed().toStdString();
    EXPECT_NE(markOf(host).find("(" + shown + ")"), std::string::npos) << shown;
  }
  EXPECT_EQ(checked, marks.size());
  results->releaseResults();

  const fs::path file = root / "out" / "marked.csv";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(exportClusterResults(*report, *model, file.wstring(), 0));
  const std::string text = testing::exportedTable(readFile(file));
  ASSERT_EQ(text.substr(0, text.find("\r\n")), "Membership,host,proto,port,bytes,Mark");
  std::size_t rows = 0;
  for (std::size_t at = text.find("\r\n") + 2; at < text.size(); at = text.find("\r\n", at) + 2, ++rows) {
    const std::string line = text.substr(at, text.find("\r\n", at) - at);
    const std::string host = line.substr(line.find(',') + 1, line.find(',', line.find(',') + 1) - line.find(',') - 1);
    const std::string mark = markOf(host);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.substr(line.rfind(',') + 1), mark.empty() ? std::string() : "\"" + mark + "\"");
  }
  EXPECT_EQ(rows, 26u);
}

TEST_F(MarksInReports, TheMailedAttachmentHoldsTheBadMarkedFindings) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("marks");
  MailConfig mail;
  mail.MailTo = fromUtf8(to);
  mail.MailFrom = L"orvane@sender.test";
  mail.MailSmtp = fromUtf8(sink.server);
  ASSERT_TRUE(mail.saveToIni());
  ClassificationSettings settings;
  family->configuration().loadClassificationSettings(settings, *report, model);
  settings.maxRow2Export = kReportRows;
  testing::RecordingNotificator notificator;
  mailClusterResults(*report, *model, settings, notificator);

  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 1u) << toUtf8(notificator.lines.empty() ? L"" : notificator.lines.back());
  const auto* attachment = mails[0].attachment("orvane2export.csv");
  ASSERT_NE(attachment, nullptr);
  EXPECT_EQ(reportRows(attachment->body), expectedRows());
}

}  // namespace
}  // namespace orvane
