// A cluster's training published with its schemas' trained data: all of it or nothing, also
// when the process stops anywhere in between and the next start finds what was left.
#include "analysis/store/cluster_training_publication.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

// The family Net1 with the trained cluster "proto=tcp", whose two schemas' data are "old".
struct Publication : store_testing::StoreFolderFixture {
  void SetUp() override {
    tree.emplace(typeFolder);
    family = tree->createModel(L"Net1")->second.get();
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"proto", Variant(std::wstring(L"tcp")));
    model = family->createCluster(definition, L"")->get();
    guid = model->clusterGUID();
    writeFile(folder() / (L"cluster-" + guid + L".xml"), "<MiningModel><LearningResults/></MiningModel>");
    for (const wchar_t* variety : {L"fw1", L"fw2"}) writeFile(data(variety), "old");
  }
  fs::path folder() const { return root / "types" / "Net1"; }
  fs::path data(const std::wstring& variety) const { return folder() / (variety + L"-" + guid + L".xmldata"); }
  fs::path staged(const std::wstring& variety) const { return data(variety).wstring() + L".training"; }
  bool recorded() const { return hasIntentRecord(typeFolder, L"Net1"); }
  // What a schema does: writes its data where the store says, while a training is published.
  void schemaWrites(const std::wstring& variety, const std::string& bytes) const {
    writeFile(fs::path(trainedDataWritePath(data(variety).wstring(), guid)), bytes);
  }
  std::size_t stagedCount() const { return stagedTrainedData(folder().wstring(), guid).size(); }

  std::optional<FileSystemSimpleModelTree> tree;
  ModelFamily* family = nullptr;
  ConcreteModel* model = nullptr;
  std::wstring guid;
};

TEST_F(Publication, TheSchemasDataIsStagedThenPublishedWithTheModelsMark) {
  std::wstring saved;
  {
    ClusterTrainingPublication publication(*family, *model);
    EXPECT_EQ(trainedDataWritePath(data(L"fw2").wstring(), guid), staged(L"fw2").wstring());
    schemaWrites(L"fw2", "new");
    schemaWrites(L"fw3", "new");  // a schema that had no data before
    EXPECT_EQ(trainedDataReadPath(data(L"fw2").wstring(), guid), staged(L"fw2").wstring()) << "it reads what it wrote";
    EXPECT_EQ(trainedDataReadPath(data(L"fw1").wstring(), guid), data(L"fw1").wstring());
    EXPECT_EQ(readFile(data(L"fw2")), "old") << "nothing changes before the model is saved";
    publication.publish([&](const std::wstring& mark) {
      EXPECT_TRUE(recorded()) << "the record is there when the model is saved";
      EXPECT_EQ(readFile(data(L"fw2")), "old");
      model->serializer().saveTrainingPublication(mark);
      saved = mark;
    });
  }
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(model->serializer().loadTrainingPublication(), saved);
  EXPECT_EQ(readFile(data(L"fw1")), "old");
  EXPECT_EQ(readFile(data(L"fw2")), "new");
  EXPECT_EQ(readFile(data(L"fw3")), "new");
  EXPECT_EQ(stagedCount(), 0u);
  EXPECT_FALSE(recorded());
  EXPECT_EQ(trainedDataWritePath(data(L"fw2").wstring(), guid), data(L"fw2").wstring()) << "no training now";

  // Nothing staged: the model is saved without a mark or a record.
  ClusterTrainingPublication plain(*family, *model);
  plain.publish([&](const std::wstring& mark) {
    EXPECT_TRUE(mark.empty());
    EXPECT_FALSE(recorded());
  });
}

TEST_F(Publication, ATrainingThatEndsUnpublishedLeavesEverySchemasDataAsItWas) {
  {
    ClusterTrainingPublication publication(*family, *model);
    schemaWrites(L"fw1", "new");
    schemaWrites(L"fw3", "new");
  }
  EXPECT_EQ(readFile(data(L"fw1")), "old");
  EXPECT_FALSE(fs::exists(data(L"fw3")));
  EXPECT_EQ(stagedCount(), 0u);

  // A save that fails before it reaches the file: the same.
  ClusterTrainingPublication publication(*family, *model);
  schemaWrites(L"fw2", "new");
  EXPECT_THROW(publication.publish([](const std::wstring&) { throw std::runtime_error("disk full"); }),
               std::runtime_error);
  EXPECT_EQ(readFile(data(L"fw2")), "old");
  EXPECT_EQ(stagedCount(), 0u);
  EXPECT_FALSE(recorded());
}

TEST_F(Publication, APublicationCutAfterItsRecordIsSettledAtTheNextStartByWhatTheModelHolds) {
  struct Case {
    const char* name;
    bool modelSaved;
    bool hadBaseline;
    const char* data;
    const wchar_t* said;
  };
  for (const Case& c : {Case{"cut before the model was saved", false, true, "old", L"keeps its previous baseline"},
                        Case{"cut after the model was saved", true, true, "new", L"put beside its new model"},
                        Case{"a first training cut before the model was saved", false, false, "old",
                             L"it has no baseline yet"}}) {
    SCOPED_TRACE(c.name);
    if (!c.hadBaseline) writeFile(folder() / (L"cluster-" + guid + L".xml"), "<MiningModel/>");
    writeFile(data(L"fw2"), "old");
    writeFile(staged(L"fw2"), "new");
    writeIntent(typeFolder, {IntentOperation::PublishTraining, L"Net1", L"", L"MARK-2", guid, {}});
    if (c.hadBaseline) model->serializer().saveTrainingPublication(c.modelSaved ? L"MARK-2" : L"MARK-1");
    tree.reset();
    tree.emplace(typeFolder);
    EXPECT_TRUE(tree->problems().empty());
    ASSERT_EQ(tree->repairs().size(), 1u);
    EXPECT_NE(tree->repairs()[0].find(c.said), std::wstring::npos) << toUtf8(tree->repairs()[0]);
    EXPECT_EQ(tree->repairs()[0].find(L"previous baseline") != std::wstring::npos, c.hadBaseline && !c.modelSaved)
        << toUtf8(tree->repairs()[0]);
    EXPECT_NE(tree->repairs()[0].find(L"'proto=tcp'"), std::wstring::npos) << "named, not by its GUID";
    EXPECT_EQ(readFile(data(L"fw2")), c.data);
    EXPECT_EQ(stagedCount(), 0u);
    EXPECT_FALSE(recorded());
    family = tree->find(L"Net1")->second.get();
    model = family->modelsBegin()->get();
  }
}

// The model's save in a publication is no reader of the family's documents: it removes the
// side files no version names, as any save does (a crash left them, or a save while a reader held
// the folder), so trainings alone do not leave them to pile up.
TEST_F(Publication, ThePublishedSaveRemovesSideFilesNoVersionNames) {
  const fs::path left = folder() / (L"cluster-" + guid + L".xml.0123ABCD-0123-4567-89AB-0123456789AB");
  writeFile(left, "of a version nothing names");
  ClusterTrainingPublication publication(*family, *model);
  schemaWrites(L"fw2", "new");
  publication.publish([&](const std::wstring& mark) { model->serializer().saveTrainingPublication(mark); });
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(readFile(data(L"fw2")), "new");
}

// The models or the family are opened afresh (another console starting, the automation
// objects) while a publication has written its record and not yet saved its model: the record
// and the staged data are those of a publication still going. The opening leaves them to it,
// without waiting for it and without a word.
TEST_F(Publication, AnOpeningDuringAPublicationLeavesItsRecordAndDataToThePublication) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t starting = ::fork();  // before any lock is held: a child inherits none
  if (starting == 0) {
    ::close(go[1]);
    char signal = 0;
    int code = 1;
    try {
      if (::read(go[0], &signal, 1) == 1) {
        const FileSystemSimpleModelTree opened(typeFolder);
        code = opened.repairs().empty() && opened.problems().empty() ? 0 : 2;
      }
    } catch (...) {
    }
    ::_exit(code);
  }
  ClusterTrainingPublication publication(*family, *model);
  schemaWrites(L"fw2", "new");
  publication.publish([&](const std::wstring& mark) {
    {
      const FileSystemModelFamily reopened((root / "types" / "Net1.xml").wstring());
      EXPECT_TRUE(reopened.repairs().empty());
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // The start ends while the publication is still going; one that waited for it would never
    // end, and is stopped after a generous bound.
    int status = 0;
    pid_t ended = 0;
    for (int round = 0; round < 1200 && (ended = ::waitpid(starting, &status, WNOHANG)) == 0; ++round)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ended == 0) {
      ::kill(starting, SIGKILL);
      ::waitpid(starting, &status, 0);
      ADD_FAILURE() << "the start waited for the publication";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the start repaired the publication";
    EXPECT_TRUE(recorded());
    EXPECT_TRUE(fs::exists(staged(L"fw2"))) << "an opening settled a publication still going";
    model->serializer().saveTrainingPublication(mark);
  });
  ::close(go[1]);
  EXPECT_EQ(readFile(data(L"fw2")), "new");
  EXPECT_EQ(stagedCount(), 0u);
  EXPECT_FALSE(recorded());
  ::close(go[0]);
}

TEST_F(Publication, StagedDataWithoutARecordIsRemovedAtOpeningUnlessThisProcessIsPublishingThatCluster) {
  // The line promises the cluster's baseline only where it has one: a first training cut has none.
  for (const bool hadBaseline : {true, false}) {
    SCOPED_TRACE(hadBaseline ? "a retraining cut" : "a first training cut");
    if (!hadBaseline) writeFile(folder() / (L"cluster-" + guid + L".xml"), "<MiningModel/>");
    writeFile(staged(L"fw1"), "cut");
    FileSystemModelFamily reopened((root / "types" / "Net1.xml").wstring());
    EXPECT_FALSE(fs::exists(staged(L"fw1")));
    ASSERT_EQ(reopened.repairs().size(), 1u);
    const std::wstring& said = reopened.repairs()[0];
    EXPECT_NE(said.find(L"left by a training that was cut"), std::wstring::npos) << toUtf8(said);
    EXPECT_EQ(said.find(L"the cluster 'proto=tcp' keeps the baseline before it") != std::wstring::npos, hadBaseline)
        << toUtf8(said);
    EXPECT_EQ(said.find(L"the cluster 'proto=tcp' has no baseline yet") != std::wstring::npos, !hadBaseline)
        << toUtf8(said);
  }
  // The automation objects open the family afresh while its schemas train.
  ClusterTrainingPublication publication(*family, *model);
  schemaWrites(L"fw1", "new");
  FileSystemModelFamily reopened((root / "types" / "Net1.xml").wstring());
  EXPECT_TRUE(fs::exists(staged(L"fw1")));
  EXPECT_TRUE(reopened.repairs().empty());
}

// Another process (a second console, a script) opens the family while this one trains: the
// training's staged data stays, and is published with its model.
TEST_F(Publication, AFamilyOpenedByAnotherProcessDuringATrainingKeepsItsStagedData) {
  int stagedPipe[2], openedPipe[2];
  ASSERT_EQ(::pipe(stagedPipe), 0);
  ASSERT_EQ(::pipe(openedPipe), 0);
  const pid_t trainer = ::fork();
  if (trainer == 0) {
    char go = 0;
    int code = 1;
    try {
      ClusterTrainingPublication publication(*family, *model);
      schemaWrites(L"fw2", "new");
      code = ::write(stagedPipe[1], "s", 1) == 1 && ::read(openedPipe[0], &go, 1) == 1 ? 2 : 1;
      publication.publish([&](const std::wstring& mark) { model->serializer().saveTrainingPublication(mark); });
      code = 0;
    } catch (...) {
    }
    ::_exit(code);
  }
  char ready = 0;
  ASSERT_EQ(::read(stagedPipe[0], &ready, 1), 1);
  {
    FileSystemModelFamily reopened((root / "types" / "Net1.xml").wstring());
    EXPECT_TRUE(reopened.repairs().empty());
  }
  EXPECT_TRUE(fs::exists(staged(L"fw2"))) << "the opening removed the data of a training still going";
  ASSERT_EQ(::write(openedPipe[1], "o", 1), 1);
  int status = 0;
  ::waitpid(trainer, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readFile(data(L"fw2")), "new");
  EXPECT_EQ(stagedCount(), 0u);
  for (const int end : {stagedPipe[0], stagedPipe[1], openedPipe[0], openedPipe[1]}) ::close(end);
}

}  // namespace
}  // namespace orvane
