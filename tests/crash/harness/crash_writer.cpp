// The crash test's writer: "crash_writer prepare|run|check|start|start-run|put-decoy <operation> <root folder>".
//
// prepare builds the store in root (crash_scenario.h, or runs_scenario.h for the runs); run opens
// it and runs the operation (the preloaded
// kill_after_call library may kill it at any file-system call of the operation); check opens
// the store as the next start does and prints what is wrong; start opens every model type folder
// as a second process starting beside a running operation does, and prints on stderr what that
// start repaired or found wrong, one line each (nothing of the live operation may be among
// them); start-run starts a classification of the report "Weekly" beside the operation (its
// first step, which makes its unfinished results), says "run started" or "run refused: <why>"
// on stderr, writes a byte to stdout once it has, and holds a started run until stdin ends;
// put-decoy puts another folder where the family "Alpha" keeps its folder beside the operation
// (crash_scenario.h).
// Exit 0 when all went well, 1 with the reason on stderr otherwise.
#include <dlfcn.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/unfinished_results.h"
#include "crash_scenario.h"
#include "platform/oleaut/utf8.h"
#include "results_scenario.h"
#include "runs_scenario.h"

namespace {

// Opens each model type folder (a folder holding family files), as a start does; its repairs
// and problems, one line each.
std::string startBeside() {
  namespace fs = std::filesystem;
  std::string said;
  for (const fs::directory_entry& folder : fs::directory_iterator(fs::path(orvane::getModelsFolder()))) {
    if (!folder.is_directory()) continue;
    bool families = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
      families = families || entry.path().extension() == ".xml";
    if (!families) continue;
    const orvane::FileSystemSimpleModelTree tree(folder.path().wstring());
    for (const std::wstring& line : tree.repairs()) said += "repaired: " + orvane::toUtf8(line) + "\n";
    for (const std::wstring& line : tree.problems()) said += "problem: " + orvane::toUtf8(line) + "\n";
  }
  return said;
}

void startRunBeside() {
  std::optional<orvane::UnfinishedResults> run;
  try {
    run.emplace(orvane::crash_testing::weeklyResultsPath());
    std::cerr << "run started" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "run refused: " << e.what() << std::endl;
  }
  // The writer goes on; a run that started goes on until the writer has ended.
  (void)!::write(1, "s", 1);
  char byte = 0;
  while (::read(0, &byte, 1) > 0) {
  }
}

void armPreloadedKiller() {
  using Arm = void (*)();
  if (auto arm = reinterpret_cast<Arm>(::dlsym(RTLD_DEFAULT, "orvane_crash_arm"))) arm();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane::crash_testing;
  if (argc != 4) {
    std::cerr << "usage: crash_writer prepare|run|check|start|start-run|put-decoy <operation> <root folder>\n";
    return 2;
  }
  const std::string command = argv[1], operation = argv[2];
  try {
    useRoot(argv[3]);
    const std::filesystem::path results = std::filesystem::absolute(argv[3]) / "results" / "cluster-web.mdb";
    const bool inPlace = operation == kStoreResultsInPlace;
    const bool storesResults = operation == kStoreResults || inPlace;
    const bool runs = isRunOperation(operation);
    if (command == "prepare") {
      runs ? prepareRun(operation) : prepare();
    } else if (command == "run") {
      if (storesResults)
        storeResults(results, &armPreloadedKiller, inPlace);
      else if (runs)
        runRun(operation, &armPreloadedKiller);
      else
        runOperation(operation, &armPreloadedKiller);
    } else if (command == "start") {
      std::cerr << startBeside();
    } else if (command == "start-run") {
      startRunBeside();
    } else if (command == "put-decoy") {
      std::cerr << (putDecoyAtAlphasPlace() ? "put" : "not begun") << std::endl;
    } else if (command == "check") {
      const std::string problem = storesResults ? checkResults(results, inPlace) : runs ? checkRun(operation) : check(operation);
      if (!problem.empty()) {
        std::cerr << problem << "\n";
        return 1;
      }
    } else {
      std::cerr << "unknown command " << command << "\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << command << " " << operation << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
