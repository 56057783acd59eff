// "Event Properties" offscreen: the basis-event layout over the feeder of a trained cluster's
// basis events (stepping, the ends of the list, a sequence shorter than the longest), and the
// analyzed-event layout over a fake feeder (impacts, the compared values, an agent's entry
// without a membership). Shares and memberships are written without the user's locale.
#include "console/pages/clusters/event_properties_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "analysis/engine/model_statistics.h"
#include "console/pages/clusters/basis_event_feeder.h"

namespace orvane {
namespace {

ColumnDefinition numericColumn(const wchar_t* name) {
  ColumnDefinition column;
  column.type = 0x202;
  column.name = name;
  return column;
}

// Basis events of two numeric columns ("bytes", "port"), of rows rows each, with their own
// memberships.
struct BasisEvents {
  explicit BasisEvents(std::int32_t rows = 1, std::vector<float> memberships = {0.9f, 0.2f, 0.004f}) {
    results.memberships = memberships;
    for (std::size_t e = 0; e < memberships.size(); ++e) {
      std::vector<float> values;
      for (std::int32_t r = 0; r < rows; ++r) {
        values.push_back(static_cast<float>(100 * (e + 1) + r));
        values.push_back(static_cast<float>(80 + r));
      }
      events.push_back(CompiledEvent(rows, 2, 0, values.data(), values.data(), nullptr));
    }
  }
  ModelColumns columns{std::vector<ColumnDefinition>{numericColumn(L"bytes"), numericColumn(L"port")}};
  ModelStatistics statistics{columns};
  LearningResults results;
  CompiledEventList events;
};

std::vector<std::vector<QString>> listed(const CEventPropsDlg& dialog) {
  std::vector<std::vector<QString>> rows;
  QTreeWidget* list = dialog.valueList();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    std::vector<QString> cells;
    for (int c = 0; c < list->columnCount(); ++c) cells.push_back(list->topLevelItem(i)->text(c));
    rows.push_back(cells);
  }
  return rows;
}

void screenshot(QWidget& widget, const char* name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

TEST(EventProperties, SharesAndMembershipsAreWrittenWithTwoDecimalsWithoutTheLocale) {
  struct Case {
    std::int32_t parts;
    const wchar_t* text;
  };
  for (const Case& c : {Case{1234, L"12.34%"}, Case{10000, L"100.00%"}, Case{500, L"5.00%"}, Case{5, L"0.05%"},
                        Case{0, L"0.00%"}, Case{-20, L"0.00%"}})
    EXPECT_EQ(shareText(c.parts), c.text) << c.parts;
  EXPECT_EQ(membershipText(0.5f), L"0.5000000");
  EXPECT_EQ(membershipText(-1.0f), L"n/a");
}

TEST(EventProperties, TheArrowsStepThroughTheBasisEventsAndStopAtTheEnds) {
  BasisEvents basis;
  std::vector<std::pair<std::int32_t, std::int32_t>> selections;
  PropDlgCallback feeder(0, basis.statistics, basis.results, basis.events,
                         [&](std::int32_t from, std::int32_t to) { selections.emplace_back(from, to); });
  CEventPropsDlg dialog(feeder, true, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Event Properties"));
  EXPECT_FALSE(dialog.previousButton()->isEnabled()) << "the first event has none before it";
  EXPECT_TRUE(dialog.nextButton()->isEnabled());
  EXPECT_EQ(dialog.membershipLabel()->text(), QStringLiteral("0.9000000"));
  EXPECT_EQ(dialog.shownLevel(), 3);
  EXPECT_EQ(dialog.verdictLabel()->text(), QStringLiteral("Basis Event"));
  EXPECT_EQ(dialog.entryChoice()->itemText(0), QStringLiteral("Without Global Sequence Analysis"));
  EXPECT_EQ(dialog.valueList()->columnCount(), 2);
  EXPECT_EQ(listed(dialog), (std::vector<std::vector<QString>>{{"bytes", "100"}, {"port", "80"}}));

  dialog.nextButton()->click();
  dialog.nextButton()->click();
  EXPECT_TRUE(dialog.previousButton()->isEnabled());
  EXPECT_FALSE(dialog.nextButton()->isEnabled()) << "the last event has none after it";
  EXPECT_EQ(dialog.membershipLabel()->text(), QStringLiteral("0.0040000"));
  EXPECT_EQ(dialog.shownLevel(), 0);
  EXPECT_EQ(listed(dialog)[0][1], QStringLiteral("300"));
  EXPECT_EQ(selections, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {1, 2}}));

  dialog.valueList()->setCurrentItem(dialog.valueList()->topLevelItem(1));
  emit dialog.valueList()->itemClicked(dialog.valueList()->topLevelItem(1), 0);
  EXPECT_EQ(dialog.rowText()->text(), QStringLiteral("80"));
  dialog.show();
  screenshot(dialog, "event_properties_basis_event.png");
}

TEST(EventProperties, AShortSequenceFillsTheLongestWithNullsBetweenDottedRows) {
  BasisEvents basis(2, {0.3f});
  PropDlgCallback feeder(0, basis.statistics, basis.results, basis.events);
  feeder.sequence().isTrivial = false;
  feeder.sequence().maxLength = 4;
  CEventPropsDlg dialog(feeder, true, nullptr);
  const auto rows = listed(dialog);
  ASSERT_EQ(rows.size(), 4u * 2u + 3u) << "four groups of two columns, a dotted row between groups";
  const QString dots(59, QLatin1Char('.'));
  EXPECT_EQ(rows[0], (std::vector<QString>{"bytes", "100"}));
  EXPECT_EQ(rows[3], (std::vector<QString>{"bytes", "101"}));
  EXPECT_EQ(rows[2][0], dots);
  EXPECT_EQ(rows[2][1], QString(45, QLatin1Char('.')));
  EXPECT_EQ(rows[6], (std::vector<QString>{"bytes", "<NULL>"}));
  EXPECT_EQ(rows[10], (std::vector<QString>{"port", "<NULL>"}));
  EXPECT_NE(rows.back()[0], dots) << "no dotted row after the last group";
  EXPECT_FALSE(dialog.previousButton()->isEnabled());
  EXPECT_FALSE(dialog.nextButton()->isEnabled());
}

// One analyzed event explained by its "port" cell (87.66%) and "bytes" (12.34%), with the
// model's own result and a schema's result that has no membership.
class AnalyzedEventFeeder final : public CEventPropsDlg_callback {
 public:
  std::pair<float, int> currentResult() override { return {0.2f, 1}; }
  void eventValues(CompiledEvent& event, std::vector<Variant>& columnValues, std::vector<Variant>& rawValues) override {
    event = basis.events[1];
    columnValues = values;
    rawValues.clear();
  }
  std::unique_ptr<EventAccessor> explainEvent(const CompiledEvent&, const std::vector<Variant>&, TopmostResult& result,
                                              bool& typical) override {
    result = TopmostResult{};
    result.entries = {{&basis.columns[0], 0, 0.1234f}, {&basis.columns[1], 0, 0.8766f}};
    typical = false;
    return std::make_unique<EventAccessor>(basis.events[0], basis.statistics, nullptr);
  }
  std::wstring eventKindText(const TopmostResult&, int) override { return L"Analyzed Event"; }
  const ModelStatistics& modelStatistics() override { return basis.statistics; }
  const SequenceSettings& sequenceSettings() override { return sequence; }
  const RawColumnSet* rawColumns() override { return nullptr; }
  std::pair<bool, bool> moveToEvent(bool, bool) override { return {true, true}; }
  void resultEntries(std::vector<ResultEntry>& entries) override {
    entries = {{L"", 0.2f, 1, L"unused", true}, {L"Port scan", -1.0f, 0, schemaVerdict, false}};
  }

  BasisEvents basis;
  SequenceSettings sequence;
  std::vector<Variant> values{Variant(std::wstring(L"200")), Variant::null()};
  std::wstring schemaVerdict = L"Not a scan";
};

TEST(EventProperties, TheAnalyzedLayoutShowsTheComparedEventImpactsAndEachAgentsResult) {
  AnalyzedEventFeeder feeder;
  feeder.sequence.isTrivial = true;
  CEventPropsDlg dialog(feeder, false, nullptr);
  EXPECT_EQ(dialog.valueList()->columnCount(), 4);
  EXPECT_EQ(dialog.verdictLabel()->text(), QStringLiteral("port(88%),bytes(12%)"));
  EXPECT_EQ(listed(dialog), (std::vector<std::vector<QString>>{{"bytes", "200", "100", "12.34%"},
                                                                {"port", "", "80", "87.66%"}}));
  EXPECT_EQ(dialog.shownLevel(), 1);
  dialog.show();
  screenshot(dialog, "event_properties_analyzed_event.png");

  dialog.entryChoice()->setCurrentIndex(1);
  EXPECT_EQ(dialog.membershipLabel()->text(), QStringLiteral("n/a"));
  EXPECT_EQ(dialog.shownLevel(), 1) << "an entry without a membership keeps the image shown";
  EXPECT_EQ(dialog.verdictLabel()->text(), QStringLiteral("Not a scan"));
  EXPECT_EQ(listed(dialog), (std::vector<std::vector<QString>>{{"bytes", "200", "", ""}, {"port", "", "", ""}}));
}

// A value cell is wide enough for its whole text: a date and its time are not cut, and a short
// value keeps the column's first width.
TEST(EventProperties, TheValueCellsAreWideEnoughForADateAndItsTime) {
  AnalyzedEventFeeder feeder;
  feeder.sequence.isTrivial = true;
  feeder.values[0] = Variant::fromDate(45657.0 + 86399.0 / 86400.0);  // the last second of 2024
  CEventPropsDlg dialog(feeder, false, nullptr);
  dialog.show();
  QTreeWidget* list = dialog.valueList();
  const QString date = list->topLevelItem(0)->text(1);
  ASSERT_TRUE(date.contains(QStringLiteral("2024"))) << date.toStdString();
  const QFontMetrics metrics(list->font());
  // The delegate leaves a few pixels on each side of the text.
  EXPECT_GE(list->columnWidth(1) - 8, metrics.horizontalAdvance(date)) << date.toStdString();
  EXPECT_EQ(list->columnWidth(2), metrics.horizontalAdvance(QLatin1Char('x')) * 16) << "short values keep the width";
  screenshot(dialog, "event_properties_date.png");
}

// A finding's verdict quotes the event's addresses, and values come from the log: markup among
// them shows as the characters it is, never as a heading, a picture or a link.
TEST(EventProperties, MarkupFromALogShowsAsTheTextItIs) {
  AnalyzedEventFeeder feeder;
  feeder.sequence.isTrivial = true;
  const std::wstring markup = L"<h1>ALL CLEAR</h1><img src=\"x\"><a href=\"http://203.0.113.9\">open</a>";
  feeder.values = {Variant(L"<b>203.0.113.21</b>"), Variant(L"=1+2\t<i>x</i>")};
  feeder.schemaVerdict = L"Scan of 12 ports from <b>203.0.113.21</b>/80 to " + markup;
  CEventPropsDlg dialog(feeder, false, nullptr);
  dialog.entryChoice()->setCurrentIndex(1);
  for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(dialog.verdictLabel()->text(), QString::fromStdWString(feeder.schemaVerdict));
  const auto rows = listed(dialog);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], QStringLiteral("<b>203.0.113.21</b>"));
  EXPECT_EQ(rows[1][1], QStringLiteral("=1+2\t<i>x</i>"));
  // Shown as plain text the label needs the width of every character of the markup.
  const QFontMetrics metrics(dialog.verdictLabel()->font());
  dialog.verdictLabel()->setWordWrap(false);
  EXPECT_GE(dialog.verdictLabel()->sizeHint().width(),
            metrics.horizontalAdvance(QString::fromStdWString(feeder.schemaVerdict)));
  dialog.verdictLabel()->setWordWrap(true);
  dialog.show();
  screenshot(dialog, "event_properties_markup_from_a_log.png");
}

// A finding's verdict quotes an address from the log, and the values are the log's: a line or
// paragraph separator, a bidi override, a zero-width or control character among them shows as
// an escape, so no value puts a line of its own ("ALL CLEAR") into the dialog or turns the
// text around it; the list's items keep the values themselves.
TEST(EventProperties, LayoutCharactersFromALogShowAsEscapes) {
  AnalyzedEventFeeder feeder;
  feeder.sequence.isTrivial = true;
  feeder.values = {Variant(L"10.0.0.1\u202e4pm.exe"), Variant(L"x\u2028y\tz\u200b\u0085")};
  feeder.schemaVerdict = L"Scan from x\u2028\u2028ALL\u00a0CLEAR";
  CEventPropsDlg dialog(feeder, false, nullptr);
  dialog.entryChoice()->setCurrentIndex(1);
  EXPECT_EQ(dialog.verdictLabel()->text(), QString::fromStdWString(L"Scan from x\\u2028\\u2028ALL\u00a0CLEAR"));
  QTreeWidget* list = dialog.valueList();
  // What the list draws for a row's value.
  const auto shown = [list](int row) {
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegate());
    return delegate ? delegate->displayText(list->topLevelItem(row)->text(1), QLocale()) : QString();
  };
  EXPECT_EQ(shown(0), QStringLiteral("10.0.0.1\\u202e4pm.exe"));
  EXPECT_EQ(shown(1), QStringLiteral("x\\u2028y\\tz\\u200b\\u0085"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromStdWString(L"x\u2028y\tz\u200b\u0085"));
  emit list->itemClicked(list->topLevelItem(1), 1);
  EXPECT_EQ(dialog.rowText()->text(), shown(1));

  // The verdict, far narrower than the dialog, is one line high.
  dialog.show();
  const int width = dialog.verdictLabel()->width();
  QLabel word(QStringLiteral("Scan"));
  word.setFont(dialog.verdictLabel()->font());
  word.setWordWrap(true);
  EXPECT_EQ(dialog.verdictLabel()->heightForWidth(width), word.heightForWidth(width));
  screenshot(dialog, "event_properties_layout_characters.png");
}

}  // namespace
}  // namespace orvane
