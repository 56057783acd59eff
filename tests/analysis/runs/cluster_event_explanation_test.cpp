// Why a classified event is atypical: the event read back from the results tables, its
// explanation against the nearest basis event, the verdict texts, the agents' results and the
// basis events as chart points.
#include <gtest/gtest.h>

#include "analysis/engine/event_accessor.h"
#include "analysis/filter/event_rule.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"

namespace orvane {
namespace {

using testing::ClusterResultsObject;

struct ClusterEventExplanation : ClusterResultsObject {
  // Hands back whatever openResults gives at each call instead of holding a reference, so tests
  // can call releaseResults and keep reading through object().
  ClusterClassificationResults::impl& object() { return results->openResults(); }
  // Makes the row of the event with that source id current.
  void showEvent(std::int32_t id) {
    // Fetches rows in list order until the id column matches. fetchRow leaves the fetched row
    // current, so on return object() reads the wanted row. It costs one fetch per row before the
    // match.
    for (std::int32_t row = 0; row < results->rowCount(); ++row) {
      results->fetchRow(row);
      if (toInt32(object().field(L"id")) == id) return;
    }
    // Reached only when no row has the id. FAIL returns from this helper alone, so the calling
    // test records a fatal failure and goes on.
    FAIL() << "no event " << id;
  }
};

TEST_F(ClusterEventExplanation, AnEventReadsBackWithItsColumnAndRawValues) {
  // Gives source row 6 known values in its three model columns. releaseResults drops the open
  // results so the next read sees the update.
  execute(L"update [M_web] set proto='icmp', port=7, bytes=90000 where id=6");
  results->releaseResults();
  showEvent(6);
  CompiledEvent event;
  std::vector<Variant> columns;
  std::vector<Variant> raw;
  // Fills the compiled event with the model columns, which the checks below show are proto, port
  // and bytes in that order. raw gets one value per raw column of the results.
  object().eventValues(event, columns, raw);
  // One event row, as wide as the three model columns.
  ASSERT_EQ(event.rowCount(), 1);
  EXPECT_EQ(event.width(), 3);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(toText(columns[0]), L"icmp");
  EXPECT_EQ(toInt32(columns[1]), 7);
  EXPECT_EQ(toDouble(columns[2]), 90000.0);
  ASSERT_NE(object().rawColumns(), nullptr);
  // raw follows rawColumns one to one, and its first entry is the source id, 6 here.
  ASSERT_EQ(raw.size(), static_cast<std::size_t>(object().rawColumns()->size()));
  EXPECT_EQ(toInt32(raw[0]), 6);
}

TEST_F(ClusterEventExplanation, AnAtypicalEventIsExplainedAgainstABasisEventAndATypicalOneIsNot) {
  // Three ascending thresholds. The last one, 0.5, is the membership from which an event counts as
  // typical in the checks below.
  results->setThresholds({0.1f, 0.3f, 0.5f});
  // Only an event below the typical membership of 0.5 has cells that explain it.
  int explainedEvents = 0;
  for (std::int32_t id = 0; id < kEvents; ++id) {
    showEvent(id);
    CompiledEvent event;
    TopmostResult result;
    bool typical = false;
    // The accessor is never null here, whether the event is typical or not. result.entries holds
    // the cells that explain the event.
    const std::unique_ptr<EventAccessor> compared = object().explainCurrent(event, result, typical);
    ASSERT_NE(compared, nullptr);
    const float membership = object().currentResult().first;
    // Entries exist exactly when membership is under 0.5, and typical is the complement. For
    // example, 0.42 gives entries and typical false, while 0.5 gives no entries and typical true.
    EXPECT_EQ(!result.entries.empty(), membership < 0.5f) << id << " " << membership;
    EXPECT_EQ(typical, membership >= 0.5f) << id;
    explainedEvents += result.entries.empty() ? 0 : 1;
  }
  // Taken together, the two bounds show the fixture holds both atypical and typical events.
  EXPECT_GT(explainedEvents, 0);
  EXPECT_LT(explainedEvents, kEvents);

  // A planted event: values no training event had, its numbers made by the classification.
  results->releaseResults();
  auto source = testing::trafficSource(0);
  ClusterSettings settings = loadClusterSettings(*serializer);
  // The results were released above, and the planted event is classified with the same settings
  // and trained model that produced the existing results.
  const TrainedCluster trained = loadTrainedCluster(*serializer, settings);
  {
    VariantRowSet rows;
    // Source id 500 lies outside the ids the loop above visited. Its bytes value is far above the
    // other planted values.
    rows.insert({Variant(std::int32_t{500}), Variant(L"tcp"), Variant(std::int32_t{80}), Variant(250000.0)});
    const FieldDescriptors fields{{L"id", FieldType::forLong()},
                                  {L"proto", FieldType::forText()},
                                  {L"port", FieldType::forLong()},
                                  {L"bytes", FieldType::forDouble()}};
    STLBasedDataSource planted(std::move(rows), fields);
    ClusterClassificationOptions options;
    const RawColumnSet raw = classificationStoreColumns(fields, settings.columns, options);
    auto store = results->createEventStore(&raw, fields, true);
    // The block ends the store before the planted row is looked up, so showEvent reads only after
    // the store is gone.
    classifyCluster(planted, settings, &trained, *store, options);
  }
  showEvent(500);
  CompiledEvent event;
  TopmostResult result;
  bool typical = true;
  const std::unique_ptr<EventAccessor> compared = object().explainCurrent(event, result, typical);
  EXPECT_FALSE(typical);
  ASSERT_FALSE(result.entries.empty());
  // The largest explaining cell is the bytes column.
  EXPECT_EQ(result.entries.front().column->name, L"bytes");
  ASSERT_NE(result.closestBasisEvent, nullptr);
  // The accessor's event is the very basis event the result points at, compared by address.
  EXPECT_EQ(&compared->event(), result.closestBasisEvent);
  // Column 2 of the basis event is bytes, and it differs from the planted 250000.
  EXPECT_NE(toDouble(compared->value(0, 2)), 250000.0);
  EXPECT_FALSE(object().eventKindText(result, 3).empty());

  // The tip of the model's own result names the cells that explain it, largest share first.
  std::wstring title;
  std::wstring text;
  // rfind with position 0 can match only at the start, so this is a prefix test on the tip text.
  ASSERT_TRUE(results->tipStrings(object().currentRow(), title, text));
  EXPECT_EQ(text.rfind(L"bytes(", 0), 0u) << toUtf8(text);
}

TEST_F(ClusterEventExplanation, AnUntrainedClusterExplainsNothingAndHasNoBasisPoints) {
  // Drops the trained model and commits. releaseResults then makes the next open see a cluster
  // with no learning results.
  serializer->clearLearningResults();
  serializer->commit();
  results->releaseResults();
  showEvent(1);
  CompiledEvent event;
  TopmostResult result;
  bool typical = false;
  const std::unique_ptr<EventAccessor> compared = object().explainCurrent(event, result, typical);
  EXPECT_TRUE(result.entries.empty());
  // With no basis to compare against, the accessor wraps the caller's own event.
  EXPECT_EQ(&compared->event(), &event);

  // The outputs start non-empty, so the checks below show that basisEventPoints empties them
  // rather than keeping or appending.
  std::vector<const CompiledEvent*> basis{&event};
  std::vector<BasisEventCoordinates> coordinates(2);
  std::vector<int> levels{1};
  object().basisEventPoints(basis, coordinates, levels);
  EXPECT_TRUE(basis.empty());
  EXPECT_TRUE(coordinates.empty());
  EXPECT_TRUE(levels.empty());
}

TEST_F(ClusterEventExplanation, VerdictTextsFollowReclassificationRuleAndStoredTexts) {
  // Four result shapes: one carries a precedent, one carries a rule, one has two explaining cells
  // holding 75% and 25% of the share, and one has nothing.
  EventRule rule;
  rule.name = L"no ssh";
  Precedent precedent(3, 0.9f, true, 0.0);
  TopmostResult reclassified;
  reclassified.precedent = &precedent;
  TopmostResult byRule;
  byRule.rule = &rule;
  TopmostResult explained;
  explained.entries = {TopmostEntry{&training.settings.columns[2], 0, 0.75f},
                       TopmostEntry{&training.settings.columns[1], 0, 0.25f}};
  const TopmostResult empty;

  struct Case {
    const wchar_t* variety;  // SQL literals
    const wchar_t* summary;
    const TopmostResult* result;
    std::wstring text;
  };
  // Each case writes event 1's stored variety and summary, then compares the text for the given
  // result. A precedent or a rule in the result outranks a stored Typical Event. A stored rule
  // verdict shows without its braced name. A stored Reclassified Event or a non-empty stored
  // summary outranks the result's cells. The impossible summary shows in one casing. An empty
  // summary lets the cells show as name(percent) joined by commas. With nothing stored and nothing
  // in the result, the text is Impossible to estimate.
  const Case cases[] = {
      {L"'Typical Event'", L"NULL", &reclassified, L"Reclassified Event"},
      {L"'Typical Event'", L"NULL", &byRule, L"no ssh"},
      {L"'Classified by Rule {no ssh}'", L"NULL", &empty, L"Classified by Rule "},
      {L"'Reclassified Event'", L"'bytes(100%)'", &explained, L"Reclassified Event"},
      {L"NULL", L"'port(60%)'", &explained, L"port(60%)"},
      {L"NULL", L"'IMPOSSIBLE to estimate'", &empty, L"Impossible to estimate"},
      {L"NULL", L"''", &explained, L"bytes(75%), port(25%)"},
      {L"NULL", L"NULL", &empty, L"Impossible to estimate"},
  };
  for (const Case& c : cases) {
    // The literals are pasted into the SQL as they stand, which is why each one carries its own
    // quotes or is NULL.
    execute(std::wstring(L"update [M_web] set orvane_TopmostVariety=") + c.variety +
            L", orvane_TopmostSummary=" + c.summary + L" where id=1");
    results->releaseResults();
    showEvent(1);
    EXPECT_EQ(object().eventKindText(*c.result, 3), c.text) << c.variety << " " << c.summary;
  }
}

TEST_F(ClusterEventExplanation, AMarkedEventIsFoundByItsExactNumbersNotByTheSixDigitsOfItsList) {
  // The number list keeps 537.123 of the 537.123456 the event was compiled from.
  showEvent(6);
  std::wstring tokens = toText(object().field(L"orvane_TokenizedData"));
  // Swaps the last number of the space-ended list. rfind from size-2 skips the trailing space and
  // finds the space before the last token. For a list "a b c " it keeps "a b " and yields "a b
  // 537.123 ".
  tokens = tokens.substr(0, tokens.rfind(L' ', tokens.size() - 2) + 1) + L"537.123 ";
  // The table value and the list now disagree past six digits.
  execute(L"update [M_web] set bytes=537.123456, orvane_TokenizedData='" + tokens + L"' where id=6");
  results->releaseResults();
  showEvent(6);
  // Marks the event good at 0.95, which stores a precedent built from the event.
  object().markEvents({object().currentRow()}, 0.95f, true);

  CompiledEvent event;
  TopmostResult result;
  bool typical = false;
  object().explainCurrent(event, result, typical);
  // explainCurrent finds that precedent even though the list holds only the shortened number. A
  // precedent leaves no explaining cells.
  EXPECT_NE(result.precedent, nullptr);
  EXPECT_TRUE(result.entries.empty());
  std::vector<ResultEntry> entries;
  // There is one entry, the model's own, and it shows the mark's verdict.
  object().resultEntries(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].verdictText, L"Reclassified Event");
}

TEST_F(ClusterEventExplanation, AMarkedEventWithAValueTheModelNeverSawIsExplainedByItsOwnPrecedent) {
  // Its run gave the unseen protocol the place after another unseen value of its batch; the
  // mark adds it to the model's dictionary first, at another place.
  ModelStatistics statistics;
  XmlSerializer(clusterPath(), false, false).loadModelStatistics(training.settings.columns, statistics, false);
  // The dictionary size is the count of proto values the model knows. With the indices below it
  // taken, known is the first free place and known+1 the one after it.
  const std::int32_t known = statistics[0].dictionary.size();
  showEvent(6);
  std::wstring tokens = toText(object().field(L"orvane_TokenizedData"));
  // Replaces the first token, which is proto's place, and keeps the rest of the list from its
  // first space on.
  tokens = std::to_wstring(known + 1) + tokens.substr(tokens.find(L' '));
  // The source value becomes one the model never saw, and the list gives it place known+1.
  execute(L"update [M_web] set proto='sctp', orvane_TokenizedData='" + tokens + L"' where id=6");
  results->releaseResults();
  showEvent(6);
  // The mark adds sctp to the dictionary. The checks below require the precedent to still match
  // this event, although the list and the grown dictionary place the value differently.
  object().markEvents({object().currentRow()}, 0.95f, true);

  CompiledEvent event;
  TopmostResult result;
  bool typical = false;
  object().explainCurrent(event, result, typical);
  EXPECT_NE(result.precedent, nullptr);
  EXPECT_EQ(object().eventKindText(result, 3), L"Reclassified Event");
  std::vector<ResultEntry> entries;
  object().resultEntries(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].verdictText, L"Reclassified Event");
}

// Findings all have membership 0: the dialog opens on the one the results rank the event by,
// the finding with the most events, whichever analysis wrote its row first; a mark decides the
// row through the model's own entry, which then comes first.
TEST_F(ClusterEventExplanation, TheFirstEntryIsTheVerdictThatDecidedTheRow) {
  showEvent(3);
  // The event's results id, used as text in the inserts.
  const std::wstring id = toText(object().field(L"orvane_EventID"));
  const std::wstring insert = L"insert into [M_web_Aspects] (orvane_EventID, membership, orvane_ClassifiedByAgent, "
                              L"orvane_TopmostSummary) values ";
  // The event and others (ids no event of the fixture has): a scan of 3 events, a burst of 5, a
  // beacon of 4.
  const struct {
    const wchar_t* agent;
    const wchar_t* summary;
    int others;
  } findings[] = {{L"Slow scan recognition", L"a scan of three", 2},
                  {L"Connection aggregation", L"a burst of five", 4},
                  {L"Periodic sequences", L"a beacon of four", 3}};
  // The other finding rows take ids from 100001 up, one per row across all findings.
  int other = 100000;
  for (const auto& f : findings) {
    const std::wstring values = std::wstring(L", 0, '") + f.agent + L"', '" + f.summary + L"')";
    // One row for the event itself, then f.others more. The findings therefore cover 3, 5 and 4
    // events, inserted in the order scan, burst, beacon.
    execute(insert + L"(" + id + values);
    for (int i = 0; i < f.others; ++i) execute(insert + L"(" + std::to_wstring(++other) + values);
  }
  results->releaseResults();
  showEvent(3);
  std::vector<ResultEntry> entries;
  object().resultEntries(entries);
  std::vector<std::wstring> texts;
  // The model's own entry is replaced by a marker, since only its position is checked.
  for (const ResultEntry& entry : entries) texts.push_back(entry.modelsOwnResult ? L"own" : entry.verdictText);
  // The order follows event count, 5, 4, 3, not insertion order, and the own entry comes after
  // them.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"a burst of five", L"a beacon of four", L"a scan of three", L"own"}));

  // After the mark, the row's verdict comes from the mark and the own entry moves to the front.
  object().markEvents({object().currentRow()}, 0.95f, true);
  showEvent(3);
  object().resultEntries(entries);
  ASSERT_FALSE(entries.empty());
  EXPECT_TRUE(entries[0].modelsOwnResult) << "the mark decides the row";
  EXPECT_EQ(entries[0].verdictText, L"Reclassified Event");
}

TEST_F(ClusterEventExplanation, EventPropertiesShowAMarkAsTheListDoesAndABadMarkAsCritical) {
  // Thresholds for the levels expected below. 0.3 lies between 0.25 and 0.5 and gets 2. 0.95 is
  // above 0.5 and gets 3. 0.01 sits on the lowest threshold and gets 0.
  results->setThresholds({0.01f, 0.25f, 0.5f});
  struct Case {
    float mark;
    int level;
  };
  // The same event is marked three times in turn. Each mark replaces the one before, and the
  // checks see only the latest.
  for (const Case c : {Case{0.95f, 3}, Case{0.01f, 0}, Case{0.3f, 2}}) {
    SCOPED_TRACE(c.mark);
    showEvent(4);
    object().markEvents({object().currentRow()}, c.mark, true);
    showEvent(4);
    // currentResult pairs the membership with the level, which is also the image the list shows
    // for the row.
    EXPECT_EQ(object().currentResult(), std::make_pair(c.mark, c.level)) << "the list's membership and image";
    EXPECT_EQ(results->imageIndex(object().currentRow()), c.level);
    std::vector<ResultEntry> entries;
    object().resultEntries(entries);
    // A marked event here has only the own entry, carrying the mark's membership and level.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FLOAT_EQ(entries[0].membership, c.mark) << "the dialog's first entry";
    EXPECT_EQ(entries[0].level, c.level);
  }
}

TEST_F(ClusterEventExplanation, ResultEntriesListEveryAgentLowestMembershipFirst) {
  results->setThresholds({0.1f, 0.3f, 0.5f});
  // The most typical event: the first after sorting by membership twice.
  results->sortByColumn(0);
  // Two clicks on the membership column give descending order, so row 0 holds the highest
  // membership.
  results->sortByColumn(0);
  results->fetchRow(0);
  const std::int32_t id = toInt32(object().field(L"orvane_EventID"));
  const std::int32_t sourceId = toInt32(object().field(L"id"));
  const float own = object().currentResult().first;
  ASSERT_GE(own, 0.5f);
  // Clears the stored variety so the own entry shows the model's verdict, Typical Event.
  execute(L"update [M_web] set orvane_TopmostVariety=NULL where orvane_EventID=" + std::to_wstring(id));
  // Adds two agent findings for the same event, at 0.05 and 0.35, both under the own membership of
  // at least 0.5.
  execute(L"insert into [M_web_Aspects] (orvane_EventID, membership, orvane_ClassifiedByAgent, "
          L"orvane_TopmostSummary) values (" + std::to_wstring(id) + L", 0.05, 'ports', 'scan'), (" +
          std::to_wstring(id) + L", 0.35, 'dns', 'tunnel')");
  results->releaseResults();
  showEvent(sourceId);

  std::vector<ResultEntry> entries;
  object().resultEntries(entries);
  struct Expected {
    const wchar_t* agent;
    int level;
    const wchar_t* text;
    bool own;
  };
  // Ascending membership gives ports, dns, then own. The levels follow the thresholds: 0.05 is
  // under 0.1 and gets 0, 0.35 lies between 0.3 and 0.5 and gets 2, and the own membership at or
  // above 0.5 gets 3.
  const Expected expected[] = {{L"ports", 0, L"scan", false},
                               {L"dns", 2, L"tunnel", false},
                               {L"Without Global Sequence Analysis", 3, L"Typical Event", true}};
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].agentName, expected[i].agent);
    EXPECT_EQ(entries[i].level, expected[i].level);
    EXPECT_EQ(entries[i].verdictText, expected[i].text);
    EXPECT_EQ(entries[i].modelsOwnResult, expected[i].own);
  }
  EXPECT_FLOAT_EQ(entries[2].membership, own);

  std::wstring title;
  std::wstring text;
  ASSERT_TRUE(results->tipStrings(results->openResults().currentRow(), title, text));
  // The title only has to begin with a membership written as 0., and the text must be the lowest
  // entry's verdict.
  EXPECT_EQ(title.rfind(L"Membership: 0.", 0), 0u) << toUtf8(title);
  EXPECT_EQ(text, L"scan") << "the tip shows the lowest agent's verdict";
}

TEST_F(ClusterEventExplanation, BasisEventPointsUseTheChartWeightsWhicheverCallComesFirst) {
  std::vector<const CompiledEvent*> basis;
  std::vector<BasisEventCoordinates> first;
  std::vector<int> levels;
  // On a fresh open there is one point and one level per basis event.
  object().basisEventPoints(basis, first, levels);
  ASSERT_FALSE(basis.empty());
  ASSERT_EQ(first.size(), basis.size());
  ASSERT_EQ(levels.size(), basis.size());
  bool placed = false;
  // Becomes true once any point has a nonzero chart coordinate. If every point sat at the origin,
  // no chart weights were applied.
  for (const BasisEventCoordinates& point : first) placed = placed || point.chart[0] != 0.0 || point.chart[1] != 0.0;
  EXPECT_TRUE(placed) << "the basis events lie on the chart axes";

  results->releaseResults();
  showEvent(0);
  CompiledEvent event;
  TopmostResult result;
  bool typical = false;
  // explainCurrent runs before the second basisEventPoints call, and the points must not change
  // because of it.
  object().explainCurrent(event, result, typical);
  std::vector<BasisEventCoordinates> later;
  object().basisEventPoints(basis, later, levels);
  ASSERT_EQ(later.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_DOUBLE_EQ(later[i].chart[0], first[i].chart[0]) << i;
    // Compares the first chart coordinate and the third polar coordinate of each point.
    EXPECT_DOUBLE_EQ(later[i].polar[2], first[i].polar[2]) << i;
  }
}

}  // namespace
}  // namespace orvane
