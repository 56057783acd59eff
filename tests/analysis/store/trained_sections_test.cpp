/*
 * Round trips the sections a training writes through XmlSerializer, using realistic columns,
 * statistics, basis events and results from the fixtures: each test saves them to a cluster file
 * in a scratch folder, often reopens it with a second serializer, and compares what comes back.
 * Other tests edit the saved document in memory to check what is refused: damaged or oversized
 * sizes, dictionary indexes out of range, and mismatched weight counts. A refused load must leave
 * the caller's containers as they were and must reserve nothing first. Further tests cover
 * statistics grown by a mark, clearing a training while other sections stay, and the side files
 * that large statistics use.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_element.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace store_testing;

// Compares bit patterns rather than values, so the round trip must be exact: 0.0f and -0.0f differ
// here, and two NaNs match only with the same bits.
bool sameFloats(const float* a, const float* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  return true;
}

// The sizes are asserted first so that indexing b by a's columns stays in range; dictionaries are
// compared entry by entry in order, because basis events refer to entries by position.
void expectSameStatistics(const ModelStatistics& a, const ModelStatistics& b) {
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.longestSequence, b.longestSequence);
  for (std::size_t c = 0; c < a.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(a[c].N, b[c].N);
    EXPECT_EQ(a[c].sigma, b[c].sigma);
    EXPECT_EQ(a[c].sum, b[c].sum);
    EXPECT_EQ(a[c].sumOfSquares, b[c].sumOfSquares);
    EXPECT_EQ(a[c].weightDivSigma, b[c].weightDivSigma);
    EXPECT_EQ(a[c].probabilities, b[c].probabilities);
    EXPECT_EQ(a[c].weightDivNStates2, b[c].weightDivNStates2);
    EXPECT_EQ(a[c].stringStatistics.weighDivNColumns, b[c].stringStatistics.weighDivNColumns);
    ASSERT_EQ(a[c].dictionary.size(), b[c].dictionary.size());
    for (std::int32_t i = 0; i < a[c].dictionary.size(); ++i) {
      EXPECT_TRUE(a[c].dictionary.valueAt(i) == b[c].dictionary.valueAt(i)) << "value " << i;
      EXPECT_EQ(a[c].dictionary.entryAt(i).count, b[c].dictionary.entryAt(i).count);
    }
  }
}

struct TrainedSections : ::testing::Test {
  // columns is declared before statistics, so it is built first; realisticStatistics reads it.
  TrainedSections() : columns(realisticColumns()), statistics(realisticStatistics(columns)) {}
  std::wstring path(const char* name = "cluster.xml") const { return folder.wide(name); }
  // Everything a training run saves, committed.
  void saveTrainedCluster(XmlSerializer& s) {
    // The statistics are saved before the basis events, and the commit lets a second XmlSerializer
    // opened on the same path read everything.
    s.saveModelStatistics(statistics);
    s.saveBasisEventsList(results, basis, statistics, results.xweights, results.yweights, results.zweights);
    s.commit();
  }
  // Looks only among the document element's direct children; a missing section is a null node,
  // which the tests treat as false.
  XmlNode section(XmlSerializer& s, const wchar_t* name) { return childElement(s.documentElement(), name); }

  testing::ScratchFolder folder;
  ModelColumns columns;
  ModelStatistics statistics;
  CompiledEventList basis = realisticBasis();
  LearningResults results = realisticResults();
};

TEST_F(TrainedSections, ARealisticTrainedClusterRoundTripsExactly) {
  {
    XmlSerializer s(path(), true, true);
    saveTrainedCluster(s);
  }
  XmlSerializer loaded(path(), false, false);
  ModelStatistics statisticsBack;
  loaded.loadModelStatistics(columns, statisticsBack, true);
  expectSameStatistics(statisticsBack, statistics);
  EXPECT_EQ(statisticsBack[0].stringStatistics.matrix(), nullptr);  // built again by the engine
  EXPECT_EQ(statisticsBack[2].dictionary.valueAt(0).r8(), 0.1 + 0.2);  // two distinct keys stay two

  LearningResults resultsBack;
  CompiledEventList basisBack;
  basisBack.addEvent(1, 0);  // replaced, not appended to
  loaded.loadBasisEventsList(statisticsBack, resultsBack, basisBack);
  // Each event holds 2 rows of the 4 columns, so 8 floats are compared per event for both the
  // values and the compiled values.
  ASSERT_EQ(basisBack.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(basisBack[i].rowCount(), 2);
    EXPECT_TRUE(sameFloats(basisBack[i].values(0), basis[i].values(0), 8));
    EXPECT_TRUE(sameFloats(basisBack[i].compiledValues(0), basis[i].compiledValues(0), 8));
  }
  EXPECT_EQ(resultsBack.algorithmType, 1);
  EXPECT_EQ(resultsBack.basisEventIndices, (EventIndexList{0, 1, 2}));
  EXPECT_EQ(resultsBack.etta, results.etta);
  EXPECT_EQ(resultsBack.quadraticForm, results.quadraticForm);
  EXPECT_EQ(resultsBack.weights, results.weights);
  EXPECT_EQ(resultsBack.memberships, results.memberships);
  EXPECT_EQ(resultsBack.xweights, results.xweights);
  EXPECT_EQ(resultsBack.zweights, results.zweights);
  EXPECT_EQ(resultsBack.zcenter, results.zcenter);
  std::vector<float> x, y, z;
  // The y weights are checked through this separate loader rather than through resultsBack.
  loaded.loadCoordinateWeights(x, y, z);
  EXPECT_EQ(y, results.yweights);
}

TEST_F(TrainedSections, SectionsHoldTheDocumentedAttributes) {
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  const XmlNode stats = section(s, L"ModelStatistics");
  EXPECT_STREQ(stats.attribute("longestSequence").value(), "2");
  const std::vector<XmlNode> columnStats = descendantElements(stats, L"ColumnStatistics");
  ASSERT_EQ(columnStats.size(), 4u);
  // Column 0's string matrix width equals its dictionary's 4 entries, and that column writes no
  // probabilities.
  EXPECT_STREQ(columnStats[0].attribute("StringMatrixWidth").value(), "4");
  EXPECT_FALSE(columnStats[0].attribute("probabilities"));
  // Probabilities are written at full float precision, so 0.7f is stored with the digits of its
  // exact float value rather than as "0.7".
  EXPECT_STREQ(columnStats[1].attribute("probabilities").value(), "0.6999999881 0.200000003 0.1000000015 0.25");
  // Column 3 is continuous: it carries its count but no Dictionary element.
  EXPECT_STREQ(columnStats[3].attribute("N").value(), "3000");
  EXPECT_FALSE(columnStats[3].child("Dictionary"));
  const XmlNode entry = columnStats[1].child("Dictionary").child("DictionaryEntry");
  // vt is the variant type of the key; 8 is VT_BSTR, matching the string key "tcp".
  EXPECT_STREQ(entry.attribute("vt").value(), "8");
  EXPECT_STREQ(entry.attribute("key").value(), "tcp");
  EXPECT_STREQ(entry.attribute("count").value(), "70");
  const std::vector<XmlNode> events = descendantElements(section(s, L"BasisEventsList"), L"BasisEvent");
  ASSERT_EQ(events.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Event ids count from 1, so event i is saved with id i + 1.
    EXPECT_EQ(events[i].attribute("id").as_int(), i + 1);
    EXPECT_STREQ(events[i].attribute("length").value(), "2");
    // the description of the basis event, with an empty verdict
    const XmlNode classified = events[i].child("ClassifiedEvent");
    // Read as the file holds it, whatever the process's LC_NUMERIC (pugixml's as_float follows it).
    const std::string_view text = classified.attribute("membership").value();
    // Starts at -1 so that a failed parse can never equal a stored membership; from_chars ignores
    // the locale.
    float membership = -1;
    std::from_chars(text.data(), text.data() + text.size(), membership);
    EXPECT_EQ(membership, results.memberships[i]);
    EXPECT_EQ(descendantElements(classified, L"SequenceElement").size(), 2u);
    EXPECT_FALSE(classified.child("TopmostImpacts").first_child());
    EXPECT_FALSE(classified.child("TopmostImpacts").attribute("Variety"));
  }
  const std::string weights = section(s, L"LearningResults").attribute("weights").value();
  // The weights are space-separated, one per basis event, so three events leave two spaces.
  EXPECT_EQ(std::count(weights.begin(), weights.end(), ' '), 2);
}

TEST_F(TrainedSections, StatisticsGrownByUnseenValuesKeepTheTrainingAndItsBasisEvents) {
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  // What a mark saves: the dictionaries grown at their ends, the entries before keeping their
  // places, so the saved basis events still index them.
  ModelStatistics grown = statistics;
  // Counts the grown columns, so the assert below fails if nothing was grown and the test would
  // prove nothing.
  std::size_t discrete = 0;
  for (ColumnStatistics& column : grown)
    if (column.column->isDiscrete()) {
      column.addUnseenValue(Variant(L"never seen in training"), 0);
      ++discrete;
    }
  ASSERT_GT(discrete, 0u);
  // Only the statistics are saved again; the learning results and basis events from the first save
  // stay in the document.
  s.saveModelStatistics(grown);
  s.commit();

  XmlSerializer loaded(path(), false, false);
  EXPECT_TRUE(loaded.hasLearningResults());
  ModelStatistics back;
  loaded.loadModelStatistics(columns, back, false);
  for (std::size_t c = 0; c < back.size(); ++c)
    EXPECT_EQ(back[c].dictionary.size(), grown[c].dictionary.size()) << c;
  LearningResults loadedResults;
  CompiledEventList loadedBasis;
  // The old basis events still load against the grown dictionaries, because the entries they index
  // kept their positions.
  loaded.loadBasisEventsList(back, loadedResults, loadedBasis);
  EXPECT_EQ(loadedBasis.size(), basis.size());
  EXPECT_EQ(loadedResults.weights, results.weights);
}

TEST_F(TrainedSections, ClearingTheTrainingKeepsStatisticsPrecedentsAndChartViews) {
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  PrecedentSet precedents;
  // Width 4, membership 0.25, included in training, plus a creation time; the checks after the
  // reload read each of these back.
  Precedent p(4, 0.25f, true, 43831.5);
  p.resize(1);
  p.values(0)[0] = 2.0f;
  // Four literals of different kinds; the reload checks that the integer keeps VT_I4 and the
  // string keeps its text.
  p.literalValues = {Variant(L"10.0.0.1"), Variant(L"tcp"), Variant(std::int32_t{443}), Variant(512.5)};
  precedents.insert(p);
  s.savePrecedents(precedents);
  Properties3D view;
  view.xCenter = 0.1;
  view.bottom = -7;
  s.saveProperties3D(0, view);
  // View 1 keeps xCenter and bottom from view 0 and differs only in xAngle.
  view.xAngle = 30;
  s.saveProperties3D(1, view);
  EXPECT_TRUE(section(s, L"Properties3D_0"));
  // Views are saved as sections named Properties3D_<index>, placed next to each other in index
  // order.
  EXPECT_EQ(section(s, L"Properties3D_0").next_sibling(), section(s, L"Properties3D_1"));
  // Only the training is removed; the checks after the commit show that the statistics, precedents
  // and both views survive it.
  s.clearLearningResults();
  s.commit();

  XmlSerializer loaded(path(), false, false);
  EXPECT_FALSE(loaded.hasLearningResults());
  EXPECT_FALSE(section(loaded, L"BasisEventsList"));
  ModelStatistics statisticsBack;
  loaded.loadModelStatistics(columns, statisticsBack, false);
  expectSameStatistics(statisticsBack, statistics);
  PrecedentSet back;
  loaded.loadPrecedents(back);
  ASSERT_EQ(back.size(), 1u);
  const Precedent& q = *back.begin();
  EXPECT_EQ(q.width(), 4);
  EXPECT_EQ(q.rowCount(), 1);
  EXPECT_EQ(q.values(0)[0], 2.0f);
  EXPECT_EQ(q.membership, 0.25f);
  EXPECT_TRUE(q.includeInTraining);
  EXPECT_EQ(q.creationTime, 43831.5);
  ASSERT_EQ(q.literalValues.size(), 4u);
  EXPECT_EQ(q.literalValues[2].vt(), VT_I4);
  EXPECT_EQ(q.literalValues[1].bstr(), L"tcp");
  Properties3D viewBack;
  loaded.loadProperties3D(1, viewBack);
  EXPECT_EQ(viewBack.xCenter, 0.1);
  EXPECT_EQ(viewBack.xAngle, 30);
  EXPECT_EQ(viewBack.bottom, -7);
  try {
    // No view was saved under index 2, so loading it raises a ComError carrying E_POINTER.
    loaded.loadProperties3D(2, viewBack);
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
}

TEST_F(TrainedSections, LoadedStatisticsWithoutTheirStringMatrixSaveAgain) {
  {
    XmlSerializer s(path(), true, true);
    saveTrainedCluster(s);
  }
  XmlSerializer loaded(path(), false, false);
  ModelStatistics back;
  // The string matrix is not loaded, yet saving these statistics again still records a height of 4
  // for column 0.
  loaded.loadModelStatistics(columns, back, false);
  loaded.saveModelStatistics(back);
  EXPECT_STREQ(descendantElements(section(loaded, L"ModelStatistics"), L"ColumnStatistics")[0]
                   .attribute("StringMatrixHeight")
                   .value(),
               "4");
}

TEST_F(TrainedSections, ShortStatisticsLoadAndLongOrDamagedOnesAreErrorsThatChangeNothing) {
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  XmlNode stats = section(s, L"ModelStatistics");
  ModelColumns fiveColumns = columns;
  fiveColumns.push_back(definition(L"extra", MiningDataType::kContinuousInteger));
  ModelStatistics back;
  s.loadModelStatistics(fiveColumns, back, false);  // the extra column keeps fresh statistics
  EXPECT_EQ(back.size(), 5u);
  // The stored file has only four columns, so the fifth column keeps a count of 0.
  EXPECT_EQ(back[4].N, 0);

  ModelColumns threeColumns;
  for (int c = 0; c < 3; ++c) threeColumns.push_back(columns[c]);
  // Fully built beforehand so that the refused loads below can be shown to leave it whole.
  ModelStatistics untouched = realisticStatistics(columns);
  // More stored columns than model columns is an error, while fewer stored columns (the load
  // above) is accepted.
  EXPECT_THROW(s.loadModelStatistics(threeColumns, untouched, false), std::runtime_error);
  EXPECT_EQ(untouched.size(), 4u);

  // A second entry with the value of the first would shift every later index.
  XmlNode dictionary = descendantElements(stats, L"ColumnStatistics")[1].child("Dictionary");
  dictionary.append_copy(dictionary.first_child());
  EXPECT_THROW(s.loadModelStatistics(columns, untouched, false), std::runtime_error);
  // The refused load leaves column 1 with its 3 entries.
  EXPECT_EQ(untouched[1].dictionary.size(), 3);
  dictionary.remove_child(dictionary.last_child());
  // Probabilities hold one more value than the dictionary has entries, so column 1 with 3 entries
  // needs 4 values; 3 values are refused.
  descendantElements(stats, L"ColumnStatistics")[1].attribute("probabilities").set_value("0.7 0.2 0.1");
  EXPECT_THROW(s.loadModelStatistics(columns, untouched, false), std::runtime_error);
  descendantElements(stats, L"ColumnStatistics")[1].remove_child("Dictionary");
  // A missing Dictionary element and a missing ModelStatistics section raise ComError rather than
  // runtime_error.
  EXPECT_THROW(s.loadModelStatistics(columns, untouched, false), ComError);
  removeChildElement(s.documentElement(), L"ModelStatistics");
  EXPECT_THROW(s.loadModelStatistics(columns, untouched, false), ComError);
}

TEST_F(TrainedSections, BasisEventsWithDamagedSizesAreRefusedBeforeAnythingIsAllocated) {
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  LearningResults r;
  CompiledEventList b;
  // Each event's Values hold 8 numbers, 2 rows of 4 columns, so a length of 3 would need 12; the
  // negative length and the near-maximum one are refused as well, all before anything is added to
  // b.
  for (const char* length : {"-1", "2147483647", "3"}) {
    descendantElements(s.documentElement(), L"BasisEvent")[0].attribute("length").set_value(length);
    EXPECT_THROW(s.loadBasisEventsList(statistics, r, b), std::runtime_error) << length;
    EXPECT_TRUE(b.empty());
  }
  descendantElements(s.documentElement(), L"BasisEvent")[0].attribute("length").set_value("2");
  // 5 is an algorithm type the loader refuses.
  section(s, L"LearningResults").attribute("algorithmType").set_value("5");
  EXPECT_THROW(s.loadBasisEventsList(statistics, r, b), std::runtime_error);
  // Learning results without basis events still count as a training, of no events.
  section(s, L"LearningResults").attribute("algorithmType").set_value("2");
  removeChildElement(s.documentElement(), L"BasisEventsList");
  EXPECT_TRUE(s.hasLearningResults());
  EXPECT_THROW(s.loadBasisEventsList(statistics, r, b), std::runtime_error);  // 3 weights for no event
  // With every per-event list emptied, the counts agree with zero events, so the load succeeds.
  for (const char* name : {"weights", "memberships", "xweights", "yweights", "zweights"})
    section(s, L"LearningResults").attribute(name).set_value("");
  s.loadBasisEventsList(statistics, r, b);
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(r.weights.empty());
}

TEST_F(TrainedSections, SizesBeyondTheStoredValuesAreRefusedBeforeRoomIsMadeForThem) {
  // A size under the cap on impossible events, which a few hundred bytes of document could
  // claim: room for it would be about 2 GiB. (Precedents: the hostile-input table.)
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  LearningResults r;
  CompiledEventList b;
  // 2^28 divided by 4 columns gives 67108864 rows, which is 2^28 four-byte cells; it must be
  // refused by comparing it with the 8 numbers in the event's Values.
  const std::string rows = std::to_string((std::int64_t{1} << 28) / static_cast<std::int64_t>(statistics.size()));
  descendantElements(s.documentElement(), L"BasisEvent")[0].attribute("length").set_value(rows.c_str());
  try {
    s.loadBasisEventsList(statistics, r, b);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("more than its 'Values' holds"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(b.empty());
}

// Columns 0-2 are discrete (dictionaries of 4, 3 and 4 entries), column 3 continuous.
TEST_F(TrainedSections, BasisEventsWhoseValuesAreNoDictionaryEntriesAreRefused) {
  XmlSerializer s(path(), true, true);
  saveTrainedCluster(s);
  const std::vector<XmlNode> events = descendantElements(s.documentElement(), L"BasisEvent");
  const std::string stored = events[1].attribute("Values").value();
  struct Case {
    const char* values;
    bool refused;
  };
  // Each Values string is 2 rows of the 4 columns; a discrete cell must be an entry index from 0
  // to the dictionary's size minus 1.
  const Case cases[] = {
      {"3 2 3 -1e30 0 0 0 1e30", false},  // the last entry of each dictionary; any continuous value
      {"4 0 0 500 0 0 0 500", true},      // one past the smart-string dictionary
      {"0 0 0 500 0 3 0 500", true},      // one past the plain dictionary, second row
      {"0 0 -1 500 0 0 0 500", true},
      {"0 0 nan 500 0 0 0 500", true},
  };
  for (const Case& c : cases) {
    events[1].attribute("Values").set_value(c.values);
    LearningResults r;
    CompiledEventList b;
    // Starts with one event so that a refusal can be shown to keep the list and a success to
    // replace it.
    b.addEvent(1, 0);
    if (c.refused) {
      EXPECT_THROW(s.loadBasisEventsList(statistics, r, b), std::runtime_error) << c.values;
      EXPECT_EQ(b.size(), 1u) << c.values;  // the caller's list stays as it was
    } else {
      s.loadBasisEventsList(statistics, r, b);
      ASSERT_EQ(b.size(), 3u);
      // Second row, column 3: the continuous column keeps 1e30 as given.
      EXPECT_EQ(b[1].values(1)[3], 1e30f);
    }
  }
  events[1].attribute("Values").set_value(stored.c_str());
}

TEST_F(TrainedSections, SavingRefusesBasisEventsWithTooFewWeights) {
  XmlSerializer s(path(), true, true);
  LearningResults shortResults = results;
  shortResults.memberships.pop_back();
  // Memberships are one short of the basis events, so saving throws invalid_argument and writes no
  // learning results.
  EXPECT_THROW(s.saveBasisEventsList(shortResults, basis, statistics, results.xweights, results.yweights,
                                     results.zweights),
               std::invalid_argument);
  EXPECT_FALSE(s.hasLearningResults());
}

TEST_F(TrainedSections, LargeStatisticsUseSideFilesThatMoveWithTheFamilyFolder) {
  // 70000 distinct values make column 1 large enough for the statistics to go to side files.
  const std::int32_t distinct = 70000;
  ModelStatistics big(columns);
  big[0].dictionary.add(Variant(L"x"));
  for (std::int32_t i = 0; i < distinct; ++i) big[1].dictionary.add(Variant(L"v" + std::to_wstring(i)));
  // One more probability than entries, as the loader requires; column 2 has no entries and
  // therefore a single probability.
  big[1].probabilities.assign(static_cast<std::size_t>(distinct) + 1, 1.0f / 3.0f);
  big[2].probabilities.assign(1, 0.0f);
  fs::create_directory(folder.path() / "family");
  {
    XmlSerializer s(folder.wide("family/cluster.xml"), true, true);
    s.saveModelStatistics(big);
    s.commit();
  }
  // The reload works after the folder is renamed, so the side files are found next to the cluster
  // file rather than through the old folder path.
  fs::rename(folder.path() / "family", folder.path() / "renamed");
  XmlSerializer loaded(folder.wide("renamed/cluster.xml"), false, false);
  ModelStatistics back;
  loaded.loadModelStatistics(columns, back, false);
  EXPECT_EQ(back[1].dictionary.size(), distinct);
  EXPECT_EQ(back[1].probabilities, big[1].probabilities);
}

TEST_F(TrainedSections, RepeatedSavesOfLargeStatisticsLeaveOnlyTheLastTwoGenerationsOfSideFiles) {
  ModelStatistics big(columns);
  big[0].dictionary.add(Variant(L"x"));
  for (std::int32_t i = 0; i < 70000; ++i) big[1].dictionary.add(Variant(L"v" + std::to_wstring(i)));
  big[1].probabilities.assign(70001, 0.5f);
  big[2].probabilities.assign(1, 0.0f);
  auto sideFiles = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
      if (e.path().filename().string().rfind("cluster.xml.", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    XmlSerializer s(path(), true, true);
    // An empty committed document first, so that each save below opens an existing file.
    s.commit();
  }
  std::vector<std::vector<std::string>> generations;
  std::unique_ptr<XmlSerializer> readerOfTheSecond;
  for (int save = 0; save < 3; ++save) {
    // Opened on the second version just before the third save replaces it.
    if (save == 2) readerOfTheSecond = std::make_unique<XmlSerializer>(path(), false, false);
    XmlSerializer s(path(), false, false);
    s.saveModelStatistics(big);
    s.commit();
    generations.push_back(sideFiles());
  }
  const std::size_t perSave = generations[0].size();
  ASSERT_GT(perSave, 0u);
  // After the second and third saves, two generations of side files remain; the checks below show
  // the third save removed the first generation's names.
  EXPECT_EQ(generations[1].size(), 2 * perSave);
  EXPECT_EQ(generations[2].size(), 2 * perSave);
  for (const std::string& first : generations[0])
    EXPECT_EQ(std::count(generations[2].begin(), generations[2].end(), first), 0) << first;
  // A reader that read the second version before the third save still finds its side files.
  ModelStatistics back;
  // The reader of the second version still loads its statistics, because that generation is one of
  // the two kept.
  readerOfTheSecond->loadModelStatistics(columns, back, false);
  EXPECT_EQ(back[1].probabilities, big[1].probabilities);
}

}  // namespace
}  // namespace orvane
