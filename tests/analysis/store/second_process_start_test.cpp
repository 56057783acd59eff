// A second process starting on the same models folder (a second console, a script through the
// automation objects) while this one works: its start repairs only what a crash left, never
// work in progress. Each test runs the operation again and again while a forked process opens
// the tree in a loop, and checks that every operation succeeds and that the starts repaired
// and reported nothing; the trainings are forked themselves and killed together.
//
// Each runs where the file system makes nameless files, as if it made none (the files of work
// in progress are then made under their names), and on a file system that really makes none
// (an image mounted through FUSE, where the machine allows it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/store/cluster_training_publication.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/live_work_lock.h"
#include "store_folder_fixture.h"
#include "tests/support/fuse_image_mount.h"
#include "tests/support/other_processes.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

// Another process opening the tree of typeFolder again and again until stopped; each start's
// repairs and problems (and a failed start) are collected, one line each.
class StartingLoop {
 public:
  StartingLoop(const std::wstring& typeFolder, const fs::path& report) : report_(report) {
    int stop[2], progress[2];
    if (::pipe(stop) != 0 || ::pipe(progress) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(stop[1]);
      ::close(progress[0]);
      ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
      ::fcntl(progress[1], F_SETFL, O_NONBLOCK);
      std::ofstream out(report);
      char byte = 0;
      while (::read(stop[0], &byte, 1) != 0) {
        try {
          const FileSystemSimpleModelTree tree(typeFolder);
          for (const std::wstring& line : tree.repairs()) out << "repaired: " << toUtf8(line) << "\n";
          for (const std::wstring& line : tree.problems()) out << "problem: " << toUtf8(line) << "\n";
        } catch (const std::exception& e) {
          out << "start failed: " << e.what() << "\n";
        }
        (void)!::write(progress[1], "s", 1);
      }
      out.close();
      ::_exit(0);
    }
    ::close(stop[0]);
    ::close(progress[1]);
    ::fcntl(progress[0], F_SETFL, O_NONBLOCK);
    stop_ = stop[1];
    progress_ = progress[0];
  }
  ~StartingLoop() {
    if (pid_ > 0) stop();
  }

  // Starts so far (each read drains what the loop reported).
  long starts() {
    char bytes[256];
    for (ssize_t n; (n = ::read(progress_, bytes, sizeof bytes)) > 0;) starts_ += n;
    return starts_;
  }
  // Stops the loop; the lines the starts wrote.
  std::string stop() {
    ::close(stop_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    ::close(progress_);
    return store_testing::StoreFolderFixture::readFile(report_);
  }

 private:
  fs::path report_;
  pid_t pid_ = -1;
  int stop_ = -1, progress_ = -1;
  long starts_ = 0;
};

enum class WorkFiles { AsTheFileSystemAllows, WithoutNamelessFiles, OnAFuseImage };

struct SecondProcessStart : store_testing::StoreFolderFixture, ::testing::WithParamInterface<WorkFiles> {
  void SetUp() override {
    if (GetParam() == WorkFiles::WithoutNamelessFiles) refuseNamelessFiles(true);
    if (GetParam() != WorkFiles::OnAFuseImage) return;
    image.emplace(root / "image.ext2", root / "mounted");
    if (!image->mounted()) GTEST_SKIP() << "no image could be mounted: " << image->whyNot();
    fs::create_directories(root / "mounted" / "types");
    typeFolder = (root / "mounted" / "types").wstring();
  }
  void TearDown() override { refuseNamelessFiles(false); }

  // Runs operation(i) for i = 0, 1, ... while another process starts in a loop: at least
  // `times` operations (ORVANE_PROCESS_RACE_ROUNDS when set), and on until that process has
  // started a few times (bounded); the failures, one line each, then what the starts repaired
  // or found.
  std::string runWhileStarting(int times, const std::function<void(int)>& operation) {
    times = testing::raceRounds(times);
    std::string failures;
    StartingLoop starting(typeFolder, root / "starts.txt");
    int done = 0, failed = 0;
    for (; done < times || (starting.starts() < 5 && done < times * 50); ++done) {
      try {
        operation(done);
      } catch (const std::exception& e) {
        failures += "operation " + std::to_string(done) + " failed: " + e.what() + "\n";
        ++failed;
      }
    }
    std::cout << failed << " of " << done << " operations failed beside " << starting.starts() << " starts\n";
    std::string said;
    std::istringstream lines(starting.stop());
    for (std::string line; std::getline(lines, line);) {
      // There a rename over a file is no single step for other processes: a start reading a
      // model file while it is saved finds no file for a moment. Work files are what is judged.
      if (GetParam() == WorkFiles::OnAFuseImage && line.rfind("problem: ", 0) == 0 &&
          line.find("The system cannot find the file specified.") != std::string::npos)
        continue;
      said += line + "\n";
    }
    return failures + said;
  }

  std::optional<testing::FuseImageMount> image;
};

TEST_P(SecondProcessStart, SavesInProgressAreLeftToTheirProcess) {
  FileSystemSimpleModelTree(typeFolder).createModel(L"Net1");
  const std::wstring familyFile = typeFolder + L"/Net1.xml";
  const std::string bytes = readFile(fs::path(familyFile));
  EXPECT_EQ(runWhileStarting(300, [&](int) { saveFileAtomically(familyFile, bytes); }), "");
  EXPECT_EQ(readFile(fs::path(familyFile)), bytes);
}

TEST_P(SecondProcessStart, OperationsInProgressAreNeitherCompletedNorUndoneByAStart) {
  const struct Case {
    const char* name;
    int times;
    std::function<void(FileSystemSimpleModelTree&, int)> operation;
  } cases[] = {
      {"new model", 20,
       [](FileSystemSimpleModelTree& tree, int i) {
         const std::wstring name = L"New" + std::to_wstring(i);
         tree.createModel(name);
         if (!fs::exists(fs::path(tree.folder()) / (name + L".xml"))) throw std::runtime_error("the new model is gone");
       }},
      {"report created, renamed and deleted", 30,
       [](FileSystemSimpleModelTree& tree, int i) {
         ModelFamily& family = *tree.find(L"Net1")->second;
         const std::wstring name = L"R" + std::to_wstring(i);
         family.createClassification(name);
         if (!family.renameClassification(family.findClassification(name), name + L"x"))
           throw std::runtime_error("the rename was refused");
         family.deleteClassification(family.findClassification(name + L"x"));
         if (fs::exists(fs::path(family.folderPath()) / (name + L"x")))
           throw std::runtime_error("the deleted report's folder stays");
       }},
      {"clean model", 30, [](FileSystemSimpleModelTree& tree, int) { tree.find(L"Net1")->second->resetTraining(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fs::path(typeFolder));
    FileSystemSimpleModelTree tree(typeFolder);
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"proto", Variant(std::wstring(L"tcp")));
    tree.createModel(L"Net1")->second->createCluster(definition, L"");
    EXPECT_EQ(runWhileStarting(c.times, [&](int i) { c.operation(tree, i); }), "");
  }
}

// What a crash left is still repaired: a temporary file or an intent record nobody holds goes
// (and is said to), one its owner still holds stays (and is not mentioned); so do temporaries
// of saves in a model's folder and in a report's.
TEST_P(SecondProcessStart, OnlyWhatNoProcessHoldsIsTakenForACrashsLeftover) {
  FileSystemSimpleModelTree(typeFolder).createModel(L"Net1");
  const fs::path types(typeFolder);
  const fs::path ofReport = types / "Net1" / ".Report1.cln.Ab3dE9",
                 ofMarker = types / "Net1" / "Report1" / ".cluster-0F0E0D0C-0B0A-0908-0706-050403020100.clu.Xy9Zz0";
  const auto hold = [](const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT, 0600);
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    return HeldFile(fd);
  };
  // Whether the file itself is held, and whether its maker holds its owner lock (it is being
  // made under its name); a maker that died before it held its file left its owner lock.
  enum class Owner { None, Held, Left };
  const struct {
    const char* name;
    bool held;
    Owner owner;
    bool left;
  } cases[] = {{"left by a crash", false, Owner::None, true},
               {"held by its save", true, Owner::None, false},
               {"being made under its name", false, Owner::Held, false},
               {"left by a maker that died before it held it", false, Owner::Left, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path temporary = types / ".Net1.xml.Ab3dE9";
    writeFile(temporary, "half");
    const fs::path record = types / ".Net1.intent";
    writeFile(record, "[Intent]\noperation=delete-report\nfamily=Net1\nfrom=Gone\n");
    writeFile(ofReport, "half");
    writeFile(ofMarker, "half");
    const fs::path works[] = {temporary, record, ofReport, ofMarker};
    std::vector<HeldFile> locks;
    for (const fs::path& work : works) {
      if (c.held) locks.push_back(hold(work));
      if (c.owner != Owner::None) locks.push_back(hold(fs::path(ownerLockPath(work.wstring()))));
    }
    if (c.owner == Owner::Left) locks.clear();
    const FileSystemSimpleModelTree tree(typeFolder);
    for (const fs::path& work : works) {
      EXPECT_EQ(fs::exists(work), !c.left) << work;
      EXPECT_EQ(fs::exists(fs::path(ownerLockPath(work.wstring()))), c.owner == Owner::Held) << work;
    }
    EXPECT_TRUE(tree.problems().empty());
    std::wstring said;
    for (const std::wstring& line : tree.repairs()) said += line + L"\n";
    if (!c.left) {
      EXPECT_EQ(said, L"");
    } else {
      for (const fs::path& temporaryOfSave : {temporary, ofReport, ofMarker})
        EXPECT_NE(said.find(L"temporary file(s) of saves a crash cut in '" + temporaryOfSave.parent_path().wstring() +
                            L"': '" + temporaryOfSave.filename().wstring() + L"'"),
                  std::wstring::npos)
            << toUtf8(said);
      EXPECT_NE(said.find(L"the deletion of the report 'Gone'"), std::wstring::npos) << toUtf8(said);
    }
    locks.clear();
    for (const fs::path& work : works) {
      fs::remove(work);
      fs::remove(fs::path(ownerLockPath(work.wstring())));
    }
  }
}

// Two processes train different clusters of one family and are killed together, both after
// their new models were saved: each training is settled on its own at the next start.
TEST_P(SecondProcessStart, TwoTrainingsOfOneFamilyKilledTogetherEachKeepTheirNewBaseline) {
  std::vector<std::wstring> guids;
  {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.createModel(L"Net1")->second;
    for (const wchar_t* proto : {L"tcp", L"udp"}) {
      auto definition = std::make_shared<SingleCluster>();
      definition->values.emplace(L"proto", Variant(std::wstring(proto)));
      guids.push_back((*family.createCluster(definition, L""))->clusterGUID());
    }
  }
  const fs::path folder = fs::path(typeFolder) / "Net1";
  const auto data = [&](const std::wstring& guid) { return folder / (L"fw1-" + guid + L".xmldata"); };
  for (const std::wstring& guid : guids) {
    writeFile(folder / (L"cluster-" + guid + L".xml"), "<MiningModel><LearningResults/></MiningModel>");
    writeFile(data(guid), "old");
  }

  std::vector<pid_t> trainings;
  for (const std::wstring& guid : guids) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(saved[0]);
      try {
        FileSystemSimpleModelTree tree(typeFolder);
        ModelFamily& family = *tree.find(L"Net1")->second;
        ConcreteModel& model = **family.findClusterByName(guid);
        ClusterTrainingPublication publication(family, model);
        writeFile(fs::path(trainedDataWritePath(data(guid).wstring(), guid)), "new");
        publication.publish([&](const std::wstring& mark) {
          model.serializer().saveTrainingPublication(mark);
          (void)!::write(saved[1], "s", 1);
          for (;;) ::pause();  // killed here, its new model saved, its data not yet in place
        });
      } catch (...) {
      }
      ::_exit(1);
    }
    ::close(saved[1]);
    char byte = 0;
    const bool reached = ::read(saved[0], &byte, 1) == 1;
    ::close(saved[0]);
    trainings.push_back(pid);
    ASSERT_TRUE(reached) << "the training did not reach its save";
  }
  for (pid_t pid : trainings) ::kill(pid, SIGKILL);
  for (pid_t pid : trainings) ::waitpid(pid, nullptr, 0);

  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_TRUE(tree.problems().empty());
  std::wstring said;
  for (const std::wstring& line : tree.repairs()) said += line + L"\n";
  EXPECT_EQ(said.find(L"baseline before it"), std::wstring::npos) << toUtf8(said);
  ModelFamily& family = *tree.find(L"Net1")->second;
  for (const std::wstring& guid : guids) {
    SCOPED_TRACE(toUtf8(guid));
    EXPECT_EQ(readFile(data(guid)), "new") << toUtf8(said);
    EXPECT_FALSE((*family.findClusterByName(guid))->serializer().loadTrainingPublication().empty());
    EXPECT_NE(said.find(L"put beside its new model"), std::wstring::npos) << toUtf8(said);
  }
  EXPECT_FALSE(hasIntentRecord(typeFolder, L"Net1"));
}

std::string workFilesName(const ::testing::TestParamInfo<WorkFiles>& info) {
  switch (info.param) {
    case WorkFiles::AsTheFileSystemAllows:
      return "AsTheFileSystemAllows";
    case WorkFiles::WithoutNamelessFiles:
      return "WithoutNamelessFiles";
    case WorkFiles::OnAFuseImage:
      return "OnAFuseImage";
  }
  return {};
}

INSTANTIATE_TEST_SUITE_P(WorkFiles, SecondProcessStart,
                         ::testing::Values(WorkFiles::AsTheFileSystemAllows, WorkFiles::WithoutNamelessFiles,
                                           WorkFiles::OnAFuseImage),
                         workFilesName);

}  // namespace
}  // namespace orvane
