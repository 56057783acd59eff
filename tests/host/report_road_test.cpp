// The road of a report through the headless console and the built modules: a family made from
// a Cisco log, its columns ticked on "Data Structure", trained, its Report1 given the log and the
// last days as its period, analyzed, a classified event marked in the cluster's results, the
// report exported, the reports' mail addresses set, and the report analyzed again with its
// mail-out to the loopback sink.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include <QDialogButtonBox>
#include <QLineEdit>

#include "console/pages/results/cluster_results_rows.h"
#include "tests/host/cisco_log.h"
#include "tests/host/page_road_fixture.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kKindItem = 2;
constexpr std::int32_t kCiscoKind = 5;
constexpr std::int32_t kCiscoFileItem = 24;
constexpr std::int32_t kPeriodTypeItem = 1002;
constexpr std::int32_t kLastDaysType = 2;
constexpr std::int32_t kLastDaysItem = 1005;
constexpr std::int32_t kMailCategory = 3000;
constexpr std::int32_t kMailRowsItem = 3004;
constexpr long kExportCommand = 4;
constexpr long kReportDistributionCommand = 4;

// Yesterday as the log writes its days, so that a period of the last days holds the log.
std::string yesterdayInLog() {
  const std::time_t yesterday = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(24));
  std::tm local{};
  localtime_r(&yesterday, &local);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::string(months[local.tm_mon]) + " " + std::to_string(local.tm_mday) + " " +
         std::to_string(local.tm_year + 1900);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReportRoad : public testing::PageRoad {
 protected:
  void chooseLog(const fs::path& log) {
    commit(item(L"findChoiceProperty", kKindItem), Variant(kCiscoKind));
    commit(item(L"findPathProperty", kCiscoFileItem), Variant(fromUtf8(log.string())));
  }
  ComPtr<Dispatch> category(std::int32_t id) const {
    return dispatchOf(callMethod(*dispatchOf(getProperty(*list(), L"categories")), L"findCategory", {Variant(id)}));
  }
  // Ticks the check box of a category as the grid does.
  void tick(const ComPtr<Dispatch>& category) {
    putProperty(*category, L"checked", Variant::fromBool(true));
    callMethod(*dispatchOf(getProperty(*list(), L"observer")), L"OnDataChanged", {Variant::fromDispatch(category)});
  }
  // The category of a source column on "Data Structure".
  ComPtr<Dispatch> columnCategory(const std::wstring& column) const {
    const ComPtr<Dispatch> categories = dispatchOf(getProperty(*list(), L"categories"));
    for (std::int32_t i = 0; i < toInt32(getProperty(*categories, L"Count")); ++i) {
      ComPtr<Dispatch> found = dispatchOf(callMethod(*categories, L"getItemAt", {Variant(i)}));
      const std::wstring name = toText(getProperty(*found, L"name"));
      if (name.size() >= column.size() && name.compare(name.size() - column.size(), column.size(), column) == 0)
        return found;
    }
    ADD_FAILURE() << "no column " << toUtf8(column);
    return {};
  }
  // The root's "Report Distribution Settings", filled in with the recipient, the sender and the
  // server, in the dialog's order, and accepted.
  bool distributeReportsTo(const std::vector<QString>& texts) {
    bool filled = false;
    answerModal(
        QStringLiteral("Report Distribution Settings"),
        [&](QWidget& dialog) {
          const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
          if (edits.size() == static_cast<qsizetype>(texts.size())) {
            for (qsizetype i = 0; i < edits.size(); ++i) edits[i]->setText(texts[static_cast<std::size_t>(i)]);
            dialog.grab().save(screenshotPath(QStringLiteral("report-road-distribution.png")));
            filled = true;
          }
          dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        [&] { EXPECT_EQ(host_.command(host_.rootItem(), kReportDistributionCommand), S_OK); });
    return filled;
  }
  std::int32_t rowCount() const { return toInt32(getProperty(*rows(), L"rowCount")); }
  std::vector<std::wstring> row(std::int32_t r) const {
    const Variant data = callMethod(*rows(), L"fetchRow", {Variant(r)});
    std::vector<std::wstring> cells;
    for (const Variant& cell : data.array().data()) cells.push_back(toText(cell));
    return cells;
  }
};

TEST_F(ReportRoad, ACiscoLogFamilyIsReportedMarkedExportedAndMailed) {
  start();
  ASSERT_EQ(host_.command(itemAt({L"Custom Model"}), 4), S_OK);
  const fs::path log = registry_.folder().path() / "asa.log";
  testing::writeCiscoLog(log, 300, yesterdayInLog());

  // The log as the training source, three of its columns in the model, trained.
  const ScopeItem baseline = itemAt({L"Custom Model", L"Model1", L"Baseline Settings"});
  ASSERT_TRUE(show(baseline));
  chooseLog(log);
  ASSERT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});
  ASSERT_TRUE(show(itemAt({L"Custom Model", L"Model1", L"Baseline Settings", L"Advanced", L"Data Structure"})));
  for (const wchar_t* column : {L"Protocol", L"FaddrPort", L"Bytes"}) tick(columnCategory(column));
  ModelColumns columns;
  familyOnDisk()->configuration().document()->loadModelColumns(columns);
  ASSERT_EQ(columns.size(), 3u);
  ASSERT_TRUE(show(baseline));
  createBaseline(false, QStringLiteral("report-road-trained.png"));
  ASSERT_EQ(rowCount(), 1);
  ASSERT_EQ(row(0).at(2), L"Baseline Created");
  const std::wstring cluster = row(0).at(0);
  EXPECT_EQ(cluster, L"Model1") << "the one cluster of a family that is not split is named after it";

  // Report1 classifies the same log over the last week.
  const ScopeItem report = itemAt({L"Custom Model", L"Model1", L"Reports", L"Report1"});
  ASSERT_TRUE(show(report));
  chooseLog(log);
  commit(item(L"findChoiceProperty", kPeriodTypeItem), Variant(kLastDaysType));
  commit(item(L"findStringProperty", kLastDaysItem), Variant(L"7"));
  ASSERT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});
  window.show();
  runBehindProgress(QStringLiteral("Analyze"), false, QStringLiteral("report-road-analyzed.png"));
  ASSERT_EQ(rowCount(), 1);
  EXPECT_EQ(row(0).at(0), cluster);
  EXPECT_EQ(row(0).at(1), L"Successful");
  controlOf(*splitter)->widget()->grab().save(screenshotPath(QStringLiteral("report-road-report.png")));

  // The cluster's results, one event marked as bad.
  host_.expand(report);
  ASSERT_EQ(childTexts(report), std::vector<std::wstring>{cluster});
  ASSERT_TRUE(show(host_.childNamed(report, cluster)));
  const std::int32_t events = rowCount();
  ASSERT_GT(events, 0);
  // The first event rated at or above the Bad mark's membership, so the mark shows: one rated
  // below it keeps its own. It keeps its place in the list, the events before it rated lower.
  const auto rating = [&](std::int32_t at) {
    const std::string text = toUtf8(row(at).at(0));
    double rated = 1;
    std::from_chars(text.data(), text.data() + text.size(), rated);  // as the list writes it, whatever the locale
    return rated;
  };
  std::int32_t bad = 0;
  while (bad + 1 < events && rating(bad) < 0.01) ++bad;
  const std::vector<std::wstring> marked = row(bad);
  callMethod(*rows(), L"handleMenuCommand", {Variant(kMarkAsBadCommand), Variant(bad)});
  const std::vector<std::wstring> after = row(bad);
  EXPECT_EQ(after.at(0), L"0.0100000");
  EXPECT_EQ(std::vector<std::wstring>(after.begin() + 1, after.end() - 1),
            std::vector<std::wstring>(marked.begin() + 1, marked.end() - 1));
  EXPECT_EQ(marked.back(), L"");
  EXPECT_EQ(after.back(), L"Bad (0.0100000)") << "the last column says the mark";
  controlOf(*splitter)->widget()->grab().save(screenshotPath(QStringLiteral("report-road-results.png")));

  // The report exported into a folder the user chooses: a file per cluster with every event.
  const fs::path folder = registry_.folder().path() / "exports";
  dialogs_.paths = {fromUtf8(folder.string())};
  ASSERT_EQ(host_.command(report, kExportCommand), S_OK);
  // The file is the table alone; the closing box names the run its results are of.
  const fs::path file = folder / (toUtf8(cluster) + ".csv");
  ASSERT_EQ(dialogs_.messageTexts().size(), 1u);
  EXPECT_EQ(dialogs_.messageTexts()[0].rfind(fromUtf8(file.string()) + L" holds " + std::to_wstring(events) +
                                                 L" of the events of '" + cluster + L"', from the Analyze of ",
                                             0),
            0u)
      << toUtf8(dialogs_.messageTexts()[0]);
  const std::string exported = readFile(file);
  EXPECT_EQ(exported.rfind("Membership,", 0), 0u) << "the columns' names come first";
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), events + 1) << "a header and a line per row";
  EXPECT_NE(exported.find("\"0.0100000\""), std::string::npos);
  EXPECT_NE(exported.find(",\"Bad (0.0100000)\"\r\n"), std::string::npos) << "the Export says the mark";

  // Analyzed again with the mail-out on: the message carries the export of the new results, the
  // marked event still marked.
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("report-road");
  ASSERT_TRUE(distributeReportsTo({QString::fromStdString(to), QStringLiteral("orvane@sender.test"),
                                   QString::fromStdString(sink.server)}));
  ASSERT_TRUE(show(report));
  tick(category(kMailCategory));
  commit(item(L"findStringProperty", kMailRowsItem), Variant(L"5000"));
  runBehindProgress(QStringLiteral("Analyze"), false, QStringLiteral("report-road-mailed.png"));
  EXPECT_NE(std::find(progressLines.begin(), progressLines.end(), L"Mailing OK"), progressLines.end());
  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 1u);
  const auto* attachment = mails[0].attachment("orvane2export.csv");
  ASSERT_NE(attachment, nullptr);
  EXPECT_NE(attachment->body.find("\"0.0100000\""), std::string::npos) << "the marked event stays marked";
  EXPECT_NE(attachment->body.find(",\"Bad (0.0100000)\"\r\n"), std::string::npos) << "and says so";
  dialogs_.paths = {fromUtf8((folder / "again").string())};
  ASSERT_EQ(host_.command(report, kExportCommand), S_OK);
  EXPECT_TRUE(attachment->body == readFile(folder / "again" / (toUtf8(cluster) + ".csv")))
      << "the message carries the report's export";
  EXPECT_EQ(dialogs_.messageTexts().size(), 2u) << "each Export's closing box, and nothing else";
}

}  // namespace
}  // namespace orvane
