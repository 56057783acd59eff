// What the store's opening finishes of work a crash cut that is not a family or report operation:
// a clean of training (every cluster, or one) is completed, the unfinished results of a
// classification are removed while the previous results stay, unless a run is still building
// them, and a journal a cut write left beside results is rolled back or removed. A run does not
// start into a report whose deletion is recorded, going on or cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_intent.h"
#include "analysis/store/unfinished_results.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "tests/analysis/store/results_journal_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

struct CutWork : store_testing::StoreFolderFixture {
  // The family Net1 with two clusters, both trained and with results in Report1.
  void makeTrainedFamily() {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.createModel(L"Net1")->second;
    for (const wchar_t* proto : {L"tcp", L"udp"}) {
      auto definition = std::make_shared<SingleCluster>();
      definition->values.emplace(L"proto", Variant(std::wstring(proto)));
      const ConcreteModel& cluster = **family.createCluster(definition, L"");
      guids.push_back(toUtf8(cluster.clusterGUID()));
      names.push_back(cluster.displayName());
    }
    for (const std::string& guid : guids) {
      writeFile(folder() / ("cluster-" + guid + ".xml"), "<MiningModel><LearningResults/></MiningModel>");
      writeFile(results(guid), "results");
    }
  }
  fs::path folder() const { return root / "types" / "Net1"; }
  fs::path results(const std::string& guid) const { return folder() / "Report1" / ("cluster-" + guid + ".mdb"); }
  bool trained(const std::string& guid) const {
    return readFile(folder() / ("cluster-" + guid + ".xml")).find("LearningResults") != std::string::npos;
  }

  std::vector<std::string> guids;
  std::vector<std::wstring> names;
};

TEST_F(CutWork, ACleanCutHalfWayIsCompletedAtTheNextOpening) {
  for (bool oneCluster : {false, true}) {
    SCOPED_TRACE(oneCluster ? "one cluster" : "every cluster");
    fs::remove_all(root / "types");
    guids.clear();
    names.clear();
    makeTrainedFamily();
    // Cut after the first cluster's results went, before its training did.
    fs::remove(results(guids[0]));
    writeFile(root / "types" / ".Net1.intent",
              "[Intent]\noperation=clean-model\nfamily=Net1\n" +
                  (oneCluster ? "cluster=" + guids[0] + "\n" : std::string()));

    FileSystemSimpleModelTree tree(typeFolder);
    EXPECT_TRUE(tree.problems().empty());
    ASSERT_EQ(tree.repairs().size(), 1u);
    EXPECT_NE(tree.repairs()[0].find(L"cleaning"), std::wstring::npos);
    if (oneCluster) {
      EXPECT_NE(tree.repairs()[0].find(L"the cluster '" + names[0] + L"'"), std::wstring::npos)
          << "named as the user knows it: " << toUtf8(tree.repairs()[0]);
      EXPECT_EQ(tree.repairs()[0].find(fromUtf8(guids[0])), std::wstring::npos);
    }
    EXPECT_FALSE(fs::exists(root / "types" / ".Net1.intent"));
    EXPECT_FALSE(trained(guids[0]));
    EXPECT_FALSE(fs::exists(results(guids[0])));
    EXPECT_EQ(trained(guids[1]), oneCluster);
    EXPECT_EQ(fs::exists(results(guids[1])), oneCluster);
  }
}

// A damaged record is never acted on, start after start; a record whose step failed (here the
// report's descriptor cannot be deleted) is completed by the first start that can.
TEST_F(CutWork, ADamagedRecordStaysUntouchedWhileAFailedStepIsCompletedOnceItCan) {
  makeTrainedFamily();
  const fs::path record = root / "types" / ".Net1.intent";
  const auto problemOfRecord = [&](const FileSystemSimpleModelTree& tree) {
    for (const std::wstring& line : tree.problems())
      if (line.rfind(record.wstring() + L": ", 0) == 0) return toUtf8(line);
    return std::string();
  };

  writeFile(record, "[Intent]\noperation=delete-report\nfamily=Net1\nfrom=Report1/..\n");
  for (int start = 0; start < 2; ++start) {
    FileSystemSimpleModelTree tree(typeFolder);
    EXPECT_NE(problemOfRecord(tree).find("Invalid report name"), std::string::npos) << problemOfRecord(tree);
    EXPECT_TRUE(tree.repairs().empty());
    EXPECT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(folder() / "Report1.cln"));
    EXPECT_TRUE(fs::exists(results(guids[0])));
  }

  writeFile(record, "[Intent]\noperation=delete-report\nfamily=Net1\nfrom=Report1\n");
  fs::remove(folder() / "Report1.cln");
  fs::create_directory(folder() / "Report1.cln");
  {
    FileSystemSimpleModelTree tree(typeFolder);
    EXPECT_NE(problemOfRecord(tree).find("Cannot delete"), std::string::npos) << problemOfRecord(tree);
    EXPECT_TRUE(fs::exists(record));
  }
  fs::remove(folder() / "Report1.cln");
  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_EQ(problemOfRecord(tree), "");
  ASSERT_FALSE(tree.repairs().empty());
  EXPECT_NE(tree.repairs()[0].find(L"deletion of the report 'Report1'"), std::wstring::npos);
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(results(guids[0])));
}

// Completing a clean or a publication opens the family, which removes what cut saves left in
// its folders, and a clean's saves remove the side files of its documents that no version names:
// the start's list of repairs names each file, as for every other start.
TEST_F(CutWork, ACompletionNamesTheTemporariesOfCutSavesItRemoves) {
  const struct {
    const char* what;
    std::string record;  // after "family=Net1\n"; <cluster> stands for the first cluster's GUID
    bool savesDocuments;
  } cases[] = {
      {"a clean", "operation=clean-model\n", true},
      {"a publication", "operation=publish-training\ncluster=<cluster>\nto=0F0E0D0C-0B0A-0908-0706-050403020100\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "types");
    guids.clear();
    names.clear();
    makeTrainedFamily();
    std::string record = "[Intent]\nfamily=Net1\n" + c.record;
    if (const std::size_t at = record.find("<cluster>"); at != std::string::npos) record.replace(at, 9, guids[0]);
    writeFile(root / "types" / ".Net1.intent", record);
    std::vector<fs::path> temporaries{folder() / (".cluster-" + guids[0] + ".xml.Ab12Cd"),
                                      folder() / "Report1" / (".cluster-" + guids[1] + ".clu.Zz99Yy")};
    for (const fs::path& temporary : temporaries) writeFile(temporary, "half");
    const fs::path sideFile = folder() / ("cluster-" + guids[0] + ".xml.0F0E0D0C-0B0A-0908-0706-050403020100");
    writeFile(sideFile, "numbers");
    if (c.savesDocuments) temporaries.push_back(sideFile);

    FileSystemSimpleModelTree tree(typeFolder);
    EXPECT_TRUE(tree.problems().empty());
    std::wstring repairs;
    for (const std::wstring& line : tree.repairs()) repairs += line + L"\n";
    for (const fs::path& temporary : temporaries) {
      EXPECT_FALSE(fs::exists(temporary));
      EXPECT_NE(repairs.find(L"'" + temporary.filename().wstring() + L"'"), std::wstring::npos)
          << temporary << " is not named:\n" << toUtf8(repairs);
    }
    EXPECT_EQ(fs::exists(sideFile), !c.savesDocuments);
  }
}

TEST_F(CutWork, ACleanLeavesNoRecordBehind) {
  makeTrainedFamily();
  FileSystemSimpleModelTree tree(typeFolder);
  ModelFamily& family = *tree.find(L"Net1")->second;
  (*family.modelsBegin())->resetTraining();
  EXPECT_FALSE(trained(guids[0]) && trained(guids[1]));
  family.resetTraining();
  EXPECT_FALSE(trained(guids[0]) || trained(guids[1]));
  EXPECT_FALSE(fs::exists(results(guids[0])) || fs::exists(results(guids[1])));
  EXPECT_FALSE(fs::exists(root / "types" / ".Net1.intent"));
}

TEST_F(CutWork, UnfinishedResultsGoAtTheNextOpeningAndThePreviousResultsStay) {
  makeTrainedFamily();
  const fs::path unfinished = folder() / "Report1" / ("cluster-" + guids[0] + ".unfinished.mdb");
  writeFile(unfinished, "half");
  writeFile(unfinished.string() + "-journal", "journal");

  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_TRUE(tree.problems().empty());
  ASSERT_EQ(tree.repairs().size(), 1u) << "one cut run, one line";
  EXPECT_NE(tree.repairs()[0].find(unfinished.wstring()), std::wstring::npos);
  EXPECT_FALSE(fs::exists(unfinished));
  EXPECT_FALSE(fs::exists(unfinished.string() + "-journal"));
  EXPECT_EQ(readFile(results(guids[0])), "results");
}

// A firewall family's training classifies its training data into results in the type folder,
// with files of its own: what a cut one left there goes at the next start, the lone owner lock
// of a file it was about to make too; the journal beside the results it reads stays for them.
TEST_F(CutWork, UnfinishedResultsOfACutTrainingGoFromTheTypeFolder) {
  makeTrainedFamily();
  const fs::path type(typeFolder);
  const fs::path cut = type / ("cluster-" + guids[0] + ".k3x9q2.unfinished.mdb");
  const fs::path aboutToBeMade = type / ("cluster-" + guids[1] + ".m4n5p6.unfinished.mdb.owner");
  const fs::path journal = type / ("cluster-" + guids[1] + ".mdb-journal");
  writeFile(cut, "half");
  writeFile(cut.string() + "-journal", "journal");
  writeFile(aboutToBeMade, "");
  writeFile(type / ("cluster-" + guids[1] + ".mdb"), "read by the components");
  writeFile(journal, "journal");

  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_TRUE(tree.problems().empty());
  ASSERT_EQ(tree.repairs().size(), 1u) << "one cut run, one line; a lone owner lock goes silently";
  EXPECT_NE(tree.repairs()[0].find(cut.wstring()), std::wstring::npos);
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_FALSE(fs::exists(cut.string() + "-journal"));
  EXPECT_FALSE(fs::exists(aboutToBeMade));
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_NE(tree.find(L"Net1"), tree.end());
}

TEST_F(CutWork, UnfinishedResultsOfARunStillGoingStayAndArePutOverThePreviousOnesAtItsEnd) {
  makeTrainedFamily();
  const std::wstring database = results(guids[0]).wstring();
  {
    UnfinishedResults building(database);
    writeFile(fs::path(building.path()), "new");
    // Another process opening the store meanwhile.
    FileSystemSimpleModelTree tree(typeFolder);
    EXPECT_TRUE(tree.repairs().empty());
    EXPECT_TRUE(fs::exists(fs::path(building.path())));
    building.publish();
  }
  EXPECT_EQ(readFile(results(guids[0])), "new");
  {
    UnfinishedResults failing(database);
    writeFile(fs::path(failing.path()), "half");
  }
  EXPECT_EQ(readFile(results(guids[0])), "new");
  EXPECT_FALSE(fs::exists(fs::path(unfinishedResultsPath(database))));
}

TEST_F(CutWork, ASecondRunInTheClustersFileIsRefusedRunsWithFilesOfTheirOwnGoSideBySideAndCutOnesGo) {
  makeTrainedFamily();
  const std::wstring database = results(guids[0]).wstring();
  const fs::path unfinished = fs::path(unfinishedResultsPath(database));
  {
    UnfinishedResults building(database);
    writeFile(unfinished, "new");
    try {
      UnfinishedResults second(database);
      ADD_FAILURE() << "a second run of the cluster was let in";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Another classification of the cluster is writing its results"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(readFile(unfinished), "new") << "the refused run changed the building one's file";
    // Neither is another process's opening of the store a crash's leftover to remove.
    EXPECT_TRUE(repairCutResults(folder().wstring() + L"/Report1").empty());
    EXPECT_EQ(readFile(unfinished), "new");
    building.publish();
  }
  EXPECT_EQ(readFile(results(guids[0])), "new");
  // A cut run's file and journal: the next run starts from an empty file, without the journal
  // that would be played back into it.
  writeFile(unfinished, "half");
  writeFile(unfinished.string() + "-journal", "journal");
  {
    UnfinishedResults next(database);
    EXPECT_EQ(fs::file_size(unfinished), 0u);
    EXPECT_FALSE(fs::exists(unfinished.string() + "-journal"));
  }
  EXPECT_FALSE(fs::exists(unfinished));
  EXPECT_EQ(readFile(results(guids[0])), "new");

  // Runs with files of their own (a script's) go side by side; only a cut one's file goes.
  const fs::path cut = folder() / "Report1" / ("cluster-" + guids[0] + ".k3x9q2.unfinished.mdb");
  writeFile(cut, "half");
  UnfinishedResults own(database, UnfinishedFile::OfItsOwn);
  UnfinishedResults another(database, UnfinishedFile::OfItsOwn);
  EXPECT_NE(own.path(), another.path());
  const std::vector<std::wstring> repairs = repairCutResults(folder().wstring() + L"/Report1");
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_NE(repairs[0].find(cut.wstring()), std::wstring::npos);
  EXPECT_TRUE(fs::exists(fs::path(own.path())) && fs::exists(fs::path(another.path())));
}

TEST_F(CutWork, ARunDoesNotStartIntoAReportOrAModelWhoseDeletionIsRecorded) {
  makeTrainedFamily();
  FileSystemSimpleModelTree(typeFolder).find(L"Net1")->second->createClassification(L"Weekly");
  const struct {
    const char* what;
    StoreIntent deletion;
    bool refused;
  } cases[] = {
      {"the report's deletion", {IntentOperation::DeleteReport, L"Net1", L"Report1", L"", L"", {}}, true},
      {"the model's deletion", {IntentOperation::DeleteFamily, L"Net1", L"", L"", L"", {}}, true},
      {"another report's deletion", {IntentOperation::DeleteReport, L"Net1", L"Weekly", L"", L"", {}}, false},
      {"the report's renaming", {IntentOperation::RenameReport, L"Net1", L"Report1", L"Daily", L"", {}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool cut : {false, true}) {
      IntentRecord record = writeIntent(typeFolder, c.deletion);
      // A cut operation's record stays, held by nobody, until the next start completes it.
      if (cut) record = IntentRecord();
      std::string refusal;
      try {
        UnfinishedResults run(results(guids[0]).wstring());
      } catch (const std::runtime_error& e) {
        refusal = e.what();
      }
      EXPECT_EQ(refusal.empty(), !c.refused) << refusal;
      if (c.refused) {
        EXPECT_NE(refusal.find("The report 'Report1' of the model 'Net1' is being deleted"), std::string::npos)
            << refusal;
      }
      EXPECT_FALSE(fs::exists(fs::path(unfinishedResultsPath(results(guids[0]).wstring()))));
      for (const std::wstring& path : intentRecords(typeFolder)) fs::remove(fs::path(path));
    }
  }
}

TEST_F(CutWork, TheNextOpeningRollsBackOrRemovesTheJournalsCutWritesLeftBesideResultsAndSaysSo) {
  makeTrainedFamily();
  // A cut write into real results, a journal beside a file that is no database, and one whose
  // results are gone.
  fs::remove(results(guids[0]));
  testing::publishPortResults(results(guids[0]), 300);
  testing::cutAWriteInto(results(guids[0]));
  writeFile(results(guids[1]).string() + "-journal", std::string(512, 'j'));
  const fs::path orphan = folder() / "Report1" / "cluster-gone.mdb-journal";
  writeFile(orphan, std::string(512, 'j'));

  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_TRUE(tree.problems().empty());
  const std::vector<std::wstring>& repairs = tree.repairs();
  ASSERT_EQ(repairs.size(), 3u);
  auto said = [&](const fs::path& path, const wchar_t* what) {
    return std::any_of(repairs.begin(), repairs.end(), [&](const std::wstring& line) {
      return line.find(path.wstring()) != std::wstring::npos && line.find(what) != std::wstring::npos;
    });
  };
  EXPECT_TRUE(said(results(guids[0]), L"rolled back"));
  EXPECT_TRUE(said(results(guids[1]).string() + "-journal", L"could not be rolled back"));
  EXPECT_TRUE(said(orphan, L"without its classification results"));
  for (const fs::directory_entry& entry : fs::directory_iterator(folder() / "Report1"))
    EXPECT_EQ(entry.path().string().find("-journal"), std::string::npos) << entry.path();
  EXPECT_EQ(testing::resultsProblem(results(guids[0]), 300), "");
  EXPECT_EQ(readFile(results(guids[1])), "results");
}

TEST_F(CutWork, RemovedResultsTakeTheirJournalWithThem) {
  makeTrainedFamily();
  FileSystemSimpleModelTree tree(typeFolder);
  writeFile(results(guids[0]).string() + "-journal", std::string(512, 'j'));
  ModelFamily& family = *tree.find(L"Net1")->second;
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it)
    if (toUtf8((*it)->clusterGUID()) == guids[0]) (*it)->resetTraining();
  EXPECT_FALSE(fs::exists(results(guids[0])));
  EXPECT_FALSE(fs::exists(results(guids[0]).string() + "-journal"));
}

}  // namespace
}  // namespace orvane
