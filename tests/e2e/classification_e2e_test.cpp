// The engine from text files to a results database, without any user interface: a training CSV
// is read through the text back end, compiled, learnt with Fuzzy and with Principal Events, and
// a second CSV with a few planted atypical events is classified into the cluster's database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "analysis/datasource/ado_db_source.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/xml_serializer.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "tests/analysis/store/results_database_query.h"
#include "tests/e2e/e2e_training.h"

namespace orvane {
namespace {

using namespace e2e;

// Collects the field names of one table of the Jet database at path, opening the table itself
// read-only with a static cursor; a set, so the checks below compare exactly which columns exist,
// whatever their order.
std::set<std::wstring> columnNames(const std::wstring& path, const std::wstring& table) {
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(path));
  auto rs = makeCom<ado::Recordset>();
  rs->open(L"[" + table + L"]", connection, ado::adOpenStatic, ado::adLockReadOnly, ado::adCmdTable);
  std::set<std::wstring> names;
  for (std::int32_t i = 0; i < rs->fields().count(); ++i) names.insert(rs->fields().item(i)->name());
  return names;
}

TEST_F(Engine, LearnsFromATextFileAndStoresEveryClassifiedEventWithThePlantedOnesLowest) {
  const StandardTopmostNames names = classificationVerdictNames();
  // Every event of the classify CSV is stored: the 400 normal rows plus the 5 planted ones,
  // written after i = 40, 120, 200, 280 and 360, where i % 80 == 40.
  const int classified = kNormalEvents + kPlanted;

  // Each algorithm gets its own cluster name, so its XML document, results database and main table
  // are separate from the other's.
  for (const auto& [algorithm, clusterName] : {std::pair{LearningResults::kFuzzyAlgorithm, L"fuzzy"},
                                               std::pair{2, L"principal"}}) {
    SCOPED_TRACE(clusterName);
    Cluster cluster;
    {
      // The block closes the training source before the classification source opens the same
      // folder.
      auto source = open(L"train#csv");
      XmlSerializer document(folder.wstring() + L"/" + clusterName + L".xml", true, false);
      train(columns, *source, algorithm, document, cluster);
      // A failed ASSERT inside train only returns from train, so the test stops here itself.
      if (HasFatalFailure()) return;
    }
    ASSERT_FALSE(cluster.trained.basis.empty());

    const ConcreteModel model(L"baseline", clusterName);
    const std::wstring path = clusterDatabasePath(folder.wstring(), model);
    const std::wstring table = clusterMainTableName(model);
    {
      auto source = open(L"classify#csv");
      FieldDescriptors fields;
      source->fieldDescriptors(fields);
      ClusterClassificationOptions options;
      // With batches of 64, the 405 events pass in seven batches: six full ones (384 events) and a
      // last one of 21.
      options.batchEvents = 64;
      // The store keeps a pointer to raw, so raw is declared first in this block and outlives the
      // store.
      const RawColumnSet raw = classificationStoreColumns(fields, columns, options);
      ClassifiedEventsInJetDB store({.databasePath = path,
                                     .mainTable = table,
                                     .columns = columns,
                                     .omitRows = true,
                                     .rawColumns = &raw,
                                     .sourceFields = fields,
                                     .names = names});
      const ClusterClassification result =
          classifyCluster(*source, cluster.options.settings, &cluster.trained, store, options);
      // An unstopped run must still count every event, both in its result and in the rows the
      // store took.
      ASSERT_FALSE(result.stopped);
      EXPECT_EQ(result.classified, classified);
      EXPECT_EQ(store.count, classified);
    }

    const std::set<std::wstring> main = columnNames(path, table);
    for (const wchar_t* c : {L"orvane_EventID", L"indexInSequence", L"membership", L"src", L"proto", L"port", L"bytes",
                             L"user", L"orvane_TopmostVariety", L"orvane_TopmostSummary", L"orvane_CompiledData",
                             L"orvane_TokenizedData", L"orvane_ClassifiedByAgent", L"orvane_SequenceLength",
                             L"orvane_chartX", L"orvane_chartY", L"orvane_chartZ", L"orvane_polarX", L"orvane_polarY",
                             L"orvane_polarZ", L"orvane_Impacts", L"orvane_postX", L"orvane_postY", L"orvane_postZ"})
      EXPECT_EQ(main.count(c), 1u) << c;
    // The sequence table has the main table's columns but the summary and the sequence length.
    std::set<std::wstring> seq = main;
    seq.erase(L"orvane_TopmostSummary");
    seq.erase(L"orvane_SequenceLength");
    EXPECT_EQ(columnNames(path, table + L"_Seq"), seq);
    // The aspects table holds only the event ID, membership, agent and summary.
    EXPECT_EQ(columnNames(path, table + L"_Aspects"),
              (std::set<std::wstring>{L"orvane_EventID", L"membership", L"orvane_ClassifiedByAgent",
                                      L"orvane_TopmostSummary"}));

    // Ordered by membership ascending, so the lowest memberships come first; the indices below
    // follow the listed columns: 0 membership, 1 user, 2 summary, 3 sequence length.
    const auto rows = testing::queryResults(path, L"select * from [" + table + L"] order by membership, orvane_EventID",
                            {L"membership", L"user", L"orvane_TopmostSummary", L"orvane_SequenceLength", L"bytes"});
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(classified));
    // One aspects row per main-table row.
    EXPECT_EQ(testing::queryResults(path, L"select * from [" + table + L"_Aspects]", {L"orvane_EventID"}).size(), rows.size());
    // The five lowest rows must be exactly the planted events.
    for (int i = 0; i < kPlanted; ++i) {
      EXPECT_EQ(rows[i][1].bstr(), L"planted") << "rank " << i;
      // So far from every basis event that each kernel value is 0, and K(e, e) = 1: D = 1.
      const LearningResults& r = cluster.trained.results;
      // With D = 1 the membership reduces to etta / (etta + quadraticForm + 1), compared as a
      // float.
      EXPECT_FLOAT_EQ(static_cast<float>(rows[i][0].r8()), r.etta / (r.etta + r.quadraticForm + 1.0f));
      EXPECT_NE(rows[i][2].bstr(), L"Impossible to estimate");
    }
    // Strictly greater: the lowest normal event scores above the highest planted one, so the
    // planted events are cleanly separated.
    EXPECT_GT(rows[kPlanted][0].r8(), rows[kPlanted - 1][0].r8());
    for (const auto& row : rows) {
      EXPECT_GE(row[0].r8(), 0.0);
      EXPECT_LE(row[0].r8(), 1.0);
      // Every event is its own single-row sequence, so its sequence length is 1.
      EXPECT_EQ(row[3].i4(), 1);
    }
  }
}

}  // namespace
}  // namespace orvane
