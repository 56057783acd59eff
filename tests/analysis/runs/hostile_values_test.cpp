// A log's content is written by whoever sends traffic: no value may stop a training, spoil the
// saved baseline or change what a fresh start classifies. Each hostile value is put into a
// learnt text column and into a column that is only carried along, trained, saved into the
// family file and cluster document, read back by new objects, classified and stored.
#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "analysis/base/variant_compare.h"
#include "analysis/store/forwarding_serializers.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/support/hostile_values.h"
#include "tests/support/xml_well_formed.h"

namespace orvane {
namespace {

using testing::HostileValue;
using testing::TrainingFolder;

constexpr int kUsualEvents = 240;
constexpr int kRepeats = 3;  // each hostile value is learnt from as many events

struct HostileRuns : TrainingFolder {
  HostileRuns() {
    columns.push_back(store_testing::definition(L"user", MiningDataType::kDiscreteText));
    columns.push_back(store_testing::definition(L"port", MiningDataType::kDiscreteInteger));
    columns.push_back(store_testing::definition(L"bytes", MiningDataType::kContinuousFloat));
  }

  // Usual web and name-lookup events of three users, then every hostile value as the user and
  // as the agent, kRepeats times.
  std::unique_ptr<STLBasedDataSource> events() const {
    static const wchar_t* const users[] = {L"alice", L"bob", L"carol"};
    static const std::int32_t ports[] = {80, 443, 53};
    VariantRowSet rows;
    std::int32_t id = 0;
    for (int i = 0; i < kUsualEvents; ++i, ++id)
      rows.insert({Variant(id), Variant(users[i % 3]), Variant(L"Mozilla/5.0"), Variant(ports[i % 3]),
                   Variant(500.0 + 300.0 * (i % 3) + 7.0 * (i % 11))});
    for (const HostileValue& value : values)
      for (int k = 0; k < kRepeats; ++k, ++id)
        rows.insert({Variant(id), Variant(value.text), Variant(value.text), Variant(std::int32_t{8080}),
                     Variant(4000.0 + 10.0 * k)});
    const FieldDescriptors fields{{L"id", FieldType::forLong()},
                                  {L"user", FieldType::forText()},
                                  {L"agent", FieldType::forText()},
                                  {L"port", FieldType::forLong()},
                                  {L"bytes", FieldType::forDouble()}};
    return std::make_unique<STLBasedDataSource>(std::move(rows), fields);
  }

  std::wstring path(const char* name) const { return fromUtf8((folder / name).string()); }
  std::unique_ptr<CompoundXMLSerializer> openSerializer() const {
    return std::make_unique<CompoundXMLSerializer>(
        std::make_shared<DisconnectedXmlSerializer>(path("family.xml"), false, false), path("cluster.xml"));
  }

  const std::vector<HostileValue> values = testing::hostileValues();
  ModelColumns columns;
};

// Texts the comparison of values takes for one.
bool sameValue(const std::wstring& a, const std::wstring& b) {
  const variant_compare less;
  return !less(Variant(a), Variant(b)) && !less(Variant(b), Variant(a));
}

TEST_F(HostileRuns, EveryValueIsLearntKeptInWellFormedFilesAndClassifiedAlikeAfterAFreshStart) {
  {
    XmlSerializer family(path("family.xml"), true, true);
    family.saveModelColumns(columns);
    family.saveSequenceSettings(SequenceSettings());
    family.commit();
    XmlSerializer(path("cluster.xml"), true, true).commit();
  }
  ClusterTrainingOptions options;
  options.settings = testing::trainingSettings(12);
  options.settings.columns = columns;
  TrainedCluster trained;
  {
    const auto serializer = openSerializer();
    auto source = events();
    trained = trainCluster(*source, *serializer, options);
  }
  ASSERT_EQ(trained.outcome, TrainingOutcome::Trained);
  ASSERT_EQ(trained.compiledEvents, kUsualEvents + kRepeats * static_cast<std::int64_t>(values.size()));

  EXPECT_EQ(testing::xmlWellFormedProblem(testing::fileBytes(folder / "family.xml")), "");
  EXPECT_EQ(testing::xmlWellFormedProblem(testing::fileBytes(folder / "cluster.xml")), "");

  // New objects read the baseline back: the learnt values exactly, in their order.
  const auto reopened = openSerializer();
  const ClusterSettings settings = loadClusterSettings(*reopened);
  const TrainedCluster loaded = loadTrainedCluster(*reopened, settings);
  const ValueDictionary& learnt = trained.statistics[0].dictionary;
  const ValueDictionary& read = loaded.statistics[0].dictionary;
  // (Texts the comparison of values takes for one, as it ignores characters such as controls and
  // noncharacters, are one entry.)
  ASSERT_EQ(read.size(), learnt.size());
  ASSERT_GT(learnt.size(), static_cast<std::int32_t>(values.size() / 2));
  for (std::int32_t i = 0; i < learnt.size(); ++i)
    EXPECT_TRUE(read.valueAt(i) == learnt.valueAt(i)) << "entry " << i;
  for (const HostileValue& value : values) EXPECT_TRUE(read.find(Variant(value.text)) != read.end()) << value.name;

  // A fresh start classifies every event as the training's own model does.
  ClusterClassificationOptions classifying;
  classifying.batchEvents = 64;
  testing::MembershipSink before, after;
  {
    auto source = events();
    ASSERT_FALSE(classifyCluster(*source, options.settings, &trained, before, classifying).stopped);
  }
  {
    auto source = events();
    ASSERT_FALSE(classifyCluster(*source, settings, &loaded, after, classifying).stopped);
  }
  ASSERT_EQ(after.memberships.size(), before.memberships.size());
  for (std::size_t i = 0; i < before.memberships.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint32_t>(after.memberships[i]), std::bit_cast<std::uint32_t>(before.memberships[i])) << "event " << i;

  // The results store keeps the learnt and the carried value of every event (as UTF-8 can:
  // a lone surrogate becomes U+FFFD there). Events whose texts compare as one (trimmed, case
  // folded) are one event there, stored with the text met first.
  const ConcreteModel model(L"baseline", L"hostile");
  const std::wstring database = clusterDatabasePath(fromUtf8(folder.string()), model);
  const std::wstring table = clusterMainTableName(model);
  {
    auto source = events();
    ASSERT_FALSE(testing::classifyIntoDatabase(*source, settings, loaded, database, table, classifying).stopped);
  }
  std::map<std::int32_t, std::pair<std::wstring, std::wstring>> stored;
  for (const auto& row : testing::queryResults(database, L"select * from [" + table + L"]", {L"id", L"user", L"agent"}))
    stored[toInt32(row[0], kLocaleEnglishUS)] = {row[1].bstr(), row[2].bstr()};
  std::int32_t id = kUsualEvents;
  for (const HostileValue& value : values) {
    SCOPED_TRACE(value.name);
    const std::wstring asStored = fromUtf8(toUtf8(value.text));
    for (int k = 0; k < kRepeats; ++k, ++id) {
      ASSERT_EQ(stored.count(id), 1u);
      EXPECT_TRUE(sameValue(stored[id].first, asStored));
      EXPECT_TRUE(sameValue(stored[id].second, asStored));
    }
  }
}

}  // namespace
}  // namespace orvane
