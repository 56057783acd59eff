// The record of the last run on a cluster: kept whole in its file beside what the run made, read
// back as written whatever its texts hold, refused with the file's name when it is not one this
// program wrote, and gone with the baseline or the results it tells of.
#include "analysis/store/run_outcome_record.h"

#include <gtest/gtest.h>

#include "analysis/store/file_system_model_family.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::clusterDefinition;
using store_testing::StoreFolderFixture;
namespace fs = std::filesystem;

struct OutcomeRecords : StoreFolderFixture {
  OutcomeRecords() {
    XmlSerializer((root / "types" / "Net1.xml").wstring(), true, true).commit();
    family = std::make_unique<FileSystemModelFamily>((root / "types" / "Net1.xml").wstring());
    model = *family->createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
    report = family->classificationsBegin()->second;
  }

  // A record whose texts hold what data and error texts may: markup, line breaks, a NUL and
  // other control characters, letters of every script.
  static RunOutcomeRecord awkwardRecord() {
    RunOutcomeRecord record;
    record.run = newRunId();
    record.at = 1262080800;
    record.status = RunStatus::Stopped;
    record.details = std::wstring(L"Stopped; <kept> & \"cut\"\nline two\ttab ") + L'\0' + L"\x01 \x7f \u00fc\u0131\U0001F600";
    record.source = L"/var/log/asa/t\u00fcesday\\log.txt";
    record.mail = MailStep::NotSent;
    record.mailText = L"Mailing Failed: 550 <no such user>";
    return record;
  }

  std::unique_ptr<FileSystemModelFamily> family;
  ConcreteModelPtr model;
  ClassificationPtr report;
};

TEST_F(OutcomeRecords, EachRecordReadsBackAsItWasSavedBesideWhatItTellsOf) {
  EXPECT_FALSE(loadTrainingOutcome(*model)) << "no run yet";
  EXPECT_FALSE(loadAnalyzeOutcome(*report, *model));
  const RunOutcomeRecord trained = awkwardRecord();
  RunOutcomeRecord analyzed = awkwardRecord();
  analyzed.status = RunStatus::Successful;
  analyzed.mail = MailStep::Sent;
  saveTrainingOutcome(*model, trained);
  saveAnalyzeOutcome(*report, *model, analyzed);

  const std::string name = "cluster-" + toUtf8(model->clusterGUID()) + ".outcome";
  EXPECT_TRUE(fs::exists(root / "types" / "Net1" / name)) << "the training's beside the cluster's model";
  EXPECT_TRUE(fs::exists(root / "types" / "Net1" / "Report1" / name)) << "the Analyze's beside its results";
  EXPECT_EQ(loadTrainingOutcome(*model), trained);
  EXPECT_EQ(loadAnalyzeOutcome(*report, *model), analyzed);

  // A restart reads what was kept.
  family.reset();
  FileSystemModelFamily reopened((root / "types" / "Net1.xml").wstring());
  EXPECT_EQ(loadTrainingOutcome(**reopened.modelsBegin()), trained);
  EXPECT_EQ(loadAnalyzeOutcome(*reopened.classificationsBegin()->second, **reopened.modelsBegin()), analyzed);
}

TEST_F(OutcomeRecords, ARecordThisProgramDidNotWriteIsRefusedNamingItsFile) {
  const std::string good = runOutcomeBytes(awkwardRecord());
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string bytes = good;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no XML", "not a record"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"another root", replaced("RunOutcome", "Other")},
      {"a status of no run", replaced("status=\"stopped\"", "status=\"exploded\"")},
      {"a mail step of no run", replaced("mail=\"notSent\"", "mail=\"maybe\"")},
      {"a time that is no number", replaced("at=\"1262080800\"", "at=\"noon\"")},
      {"a text of a broken escape", replaced("<Source>", "<Source>\\u12")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(fs::path(toUtf8(analyzeOutcomePath(*report, *model))), c.bytes);
    try {
      loadAnalyzeOutcome(*report, *model);
      ADD_FAILURE() << "read as a record";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(toUtf8(analyzeOutcomePath(*report, *model))), std::string::npos)
          << error.what();
    }
  }
}

TEST_F(OutcomeRecords, ARecordGoesWithTheBaselineOrTheResultsItTellsOf) {
  saveTrainingOutcome(*model, awkwardRecord());
  saveAnalyzeOutcome(*report, *model, awkwardRecord());
  // "Clean Model" of the cluster: its baseline and its results go, and what was said of them.
  model->resetTraining();
  EXPECT_FALSE(loadTrainingOutcome(*model));
  EXPECT_FALSE(loadAnalyzeOutcome(*report, *model));
  // A record kept beside results that go alone (the report's "Clean Model" of every cluster).
  saveAnalyzeOutcome(*report, *model, awkwardRecord());
  report->deleteAllClusterResults();
  EXPECT_FALSE(loadAnalyzeOutcome(*report, *model));
}

// A record names the work it was kept beside and is shown only beside that work: the baseline
// or the results of the run it names. An older record, kept before records named their work,
// still reads, and stands where it can be matched: beside work that names no run, or its own
// run's.
TEST_F(OutcomeRecords, ARecordSpeaksOnlyBesideTheWorkItWasKeptBeside) {
  RunOutcomeRecord record = awkwardRecord();
  record.run = L"run-B";
  const struct {
    const char* what;
    std::optional<std::wstring> work;
    std::wstring inPlace;
    bool speaks;
  } cases[] = {
      {"its own run's work", L"run-B", L"run-B", true},
      {"an earlier run's work it left in place", L"run-A", L"run-A", true},
      {"work another run put in place since", L"run-B", L"run-C", false},
      {"work that went since", L"run-B", L"", false},
      {"no work then, and none now", L"", L"", true},
      {"no work then, a run's now", L"", L"run-C", false},
      {"an older record beside work naming no run", std::nullopt, L"", true},
      {"an older record beside its own run's work", std::nullopt, L"run-B", true},
      {"an older record beside another run's work", std::nullopt, L"run-C", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    record.work = c.work;
    saveAnalyzeOutcome(*report, *model, record);
    const std::optional<RunOutcomeRecord> read = loadAnalyzeOutcome(*report, *model);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->work, c.work) << "kept as saved";
    EXPECT_EQ(speaksBeside(*read, c.inPlace), c.speaks);
  }
  // What an earlier version of this program wrote reads, without work.
  record.work = std::nullopt;
  std::string older = runOutcomeBytes(record);
  EXPECT_EQ(older.find("work="), std::string::npos);
  EXPECT_EQ(runOutcomeOfBytes(older, L"older"), record);
}

}  // namespace
}  // namespace orvane
