// The Status rows of a run: what each cluster's row says, its report mail included.
#include "console/pages/common/train_result_rows.h"

#include <gtest/gtest.h>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

MailOutcome mailOf(MailOutcome::Kind kind) {
  MailOutcome mail;
  mail.kind = kind;
  mail.to = L"soc@example.test";
  return mail;
}

// A successful analysis whose report mail failed, or was never answered, never reads plain
// "Successful"; one that mailed, or mails nothing, does.
TEST(TrainResultRows, TheStatusSaysARunsOutcomeItsMailIncluded) {
  struct Case {
    const char* name;
    TrainResult row;
    const wchar_t* status;
  };
  const Case cases[] = {
      {"no mail", {L"c", true, L"Analysis Completed"}, L"Successful"},
      {"mailed", {L"c", true, L"Analysis Completed", false, mailOf(MailOutcome::Kind::Sent)}, L"Successful"},
      {"not mailed", {L"c", true, L"Analysis Completed", false, mailOf(MailOutcome::Kind::NotSent)}, L"Not mailed"},
      {"never answered",
       {L"c", true, L"Analysis Completed", false, mailOf(MailOutcome::Kind::Unconfirmed)},
       L"Mailing Unconfirmed"},
      {"failed", {L"c", false, L"No data found"}, L"Failed"},
      {"stopped", {L"c", false, L"Stopped", true}, L"Stopped"},
  };
  std::vector<TrainResult> rows;
  for (const Case& c : cases) rows.push_back(c.row);
  TrainResultRows source(rows);
  ASSERT_EQ(source.rowCount(), static_cast<std::int32_t>(std::size(cases)));
  for (std::int32_t i = 0; i < source.rowCount(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Variant data;
    source.fetchRow(i, data);
    ASSERT_EQ(data.array().data().size(), 3u);
    EXPECT_EQ(toText(data.array().data()[1]), cases[i].status);
    // The details, then what became of the mail (nothing when none was asked for).
    const std::wstring mail = mailOutcomeText(cases[i].row.mail);
    EXPECT_EQ(toText(data.array().data()[2]),
              mail.empty() ? cases[i].row.details : cases[i].row.details + L". " + mail);
  }
}

}  // namespace
}  // namespace orvane
