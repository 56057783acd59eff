// A script drives an analyser over a long stream and its run is stopped: the analyser's own loop
// (which the interpreter cannot interrupt) must notice and end the call with E_ABORT at once.
//
// The stream is generated row by row and raises the run's stop flag itself when it reaches a
// given row, standing for the user's "Stop" on another thread, so that case needs no clock; the
// budget case waits at that row until the budget is spent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "automation/data_source_object.h"
#include "automation/dt05102006.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/script_component.h"
#include "platform/win32/interruption.h"
#include "tests/automation/in_process_classes.h"
#include "tests/automation/script_fakes.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

// One host beaconing every 300 s for `rows` rows; when it reaches stopAtRow it raises the stop
// flag, or waits until the flag is raised by the time budget.
class BeaconStream final : public DataSource {
 public:
  enum class AtStopRow { RaiseFlag, WaitForBudget };
  BeaconStream(std::size_t rows, std::size_t stopAtRow, std::shared_ptr<std::atomic<bool>> stop, AtStopRow how,
               ComPtr<ScriptComponent> script = nullptr)
      : rows_(rows), stopAtRow_(stopAtRow), stop_(std::move(stop)), how_(how), script_(std::move(script)) {}

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override {
    out.clear();
    for (const auto* n : kNames) out.push_back(FieldDescriptor(n, FieldType::forText()));
    return out;
  }
  bool atEof() const override { return current_ >= rows_; }
  bool moveNext(bool) override {
    if (current_ < rows_) ++current_;
    if (current_ == stopAtRow_) {
      if (how_ == AtStopRow::RaiseFlag) {
        stop_->store(true);
      } else {
        // Waits out the run's budget (a few milliseconds), so that it is spent at this row.
        for (int i = 0; i < 1000 && !script_->engine().runStopRequested(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return !atEof();
  }
  std::int32_t fieldCount() const override { return 3; }
  std::wstring fieldName(std::int32_t i) const override { return kNames[i]; }
  Variant getValue(const std::wstring& name) override {
    for (std::int32_t i = 0; i < 3; ++i) {
      if (equalNoCase(kNames[i], name)) return getValueAt(i);
    }
    throwUnknownColumn(name);
  }
  Variant getValueAt(std::int32_t i) override {
    if (i == 0) return Variant(L"10.0.0.1");
    if (i == 1) return at(300.0 * static_cast<double>(current_));
    return Variant(static_cast<std::int32_t>(current_ + 1));
  }
  Variant getRows(std::int32_t) override { throw std::runtime_error("not here"); }
  void close() override { current_ = rows_; }
  std::size_t position() const { return current_; }

 private:
  static constexpr const wchar_t* kNames[] = {L"dst", L"time", L"recid"};
  std::size_t rows_;
  std::size_t stopAtRow_;
  std::shared_ptr<std::atomic<bool>> stop_;
  AtStopRow how_;
  ComPtr<ScriptComponent> script_;  // whose budget WaitForBudget waits out
  std::size_t current_ = 0;
};

class ScriptStoppedAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.path() / "models");
    fs::copy_file(fs::path(ORVANE_FIXTURES_DIR) / "scripts" / "periodic_search.wsc",
                  folder_.path() / "models" / "periodic_search.wsc");
    context_.allowedRoots = {folder_.wide("models")};
    context_.limits.stop = stop_;
    registrations_ = registerAutomationClassesInProcess();
  }

  ComPtr<ScriptComponent> bind() {
    return bindScriptComponent(L"script:" + folder_.wide("models/periodic_search.wsc"), context_);
  }

  ScratchFolder folder_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  ScriptHostContext context_;
  std::vector<std::unique_ptr<ClassObjectRegistration>> registrations_;
};

constexpr std::size_t kRows = 2'000'000;
constexpr std::size_t kStopRow = 1'000;

TEST_F(ScriptStoppedAnalysis, AStopFlagOrASpentBudgetEndsTheSearchAtTheNextRow) {
  struct Case {
    const char* name;
    BeaconStream::AtStopRow how;
    std::chrono::milliseconds budget;
    bool exactRow;  // a budget may run out on a slow machine before the row
    bool runsFlag;  // the flag is the run's around the call (a console run's Stop), not the script's own
  };
  for (const Case& c :
       {Case{"stop flag", BeaconStream::AtStopRow::RaiseFlag, std::chrono::milliseconds(0), true, false},
        Case{"time budget", BeaconStream::AtStopRow::WaitForBudget, std::chrono::milliseconds(20), false, false},
        Case{"the run's stop around the call", BeaconStream::AtStopRow::RaiseFlag, std::chrono::milliseconds(0), true,
             true}}) {
    SCOPED_TRACE(c.name);
    stop_->store(false);
    context_.limits.timeBudget = c.budget;
    context_.limits.stop = c.runsFlag ? nullptr : stop_;
    const ComPtr<ScriptComponent> script = bind();
    auto stream = std::make_shared<BeaconStream>(kRows, kStopRow, stop_, c.how, script);
    std::optional<InterruptionScope> run;
    if (c.runsFlag)
      run.emplace([](const void* flag) noexcept { return static_cast<const std::atomic<bool>*>(flag)->load(); },
                  stop_.get());
    try {
      callMethod(*script, L"search", {asObject(makeCom<CDataSource>(stream))});
      ADD_FAILURE() << "the search ran to its end";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT) << toUtf8(e.description());
    }
    // The row that stopped the run is the last one read: the rest of the stream stays unread.
    if (c.exactRow) {
      EXPECT_EQ(stream->position(), kStopRow);
    } else {
      EXPECT_LE(stream->position(), kStopRow);
    }
  }
}

ComPtr<CDT05102006> detector() {
  auto object = makeCom<CDT05102006>();
  putProperty(*object, L"recordIdColumn", Variant(L"recid"));
  putProperty(*object, L"timestampColumn", Variant(L"time"));
  putProperty(*object, L"groupingColumn", Variant(L"dst"));
  return object;
}

TEST_F(ScriptStoppedAnalysis, TheScriptsStopDoesNotReachCallsMadeOutsideIt) {
  stop_->store(true);
  // The same analyser called by the program itself after the run was stopped reads its stream whole.
  auto stream = std::make_shared<BeaconStream>(200, 0, stop_, BeaconStream::AtStopRow::RaiseFlag);
  auto dumper = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent"});
  callMethod(*detector(), L"analizeDataSource",
             {asObject(makeCom<CDataSource>(stream)), Variant(std::int32_t{0}), objectValue(dumper)});
  EXPECT_EQ(stream->position(), 200u);
  EXPECT_EQ(dumper->log.size(), 1u);
}

TEST_F(ScriptStoppedAnalysis, TheScriptObjectItWasHandedCarriesTheStop) {
  // A loaded module's analyser cannot see the host's state: the script's callback object tells
  // it of the stop, even when the analyser is called from outside the script.
  const ComPtr<ScriptComponent> script = bind();
  const Variant dumper = script->engine().getGlobal(L"dumper");
  auto stream = std::make_shared<BeaconStream>(kRows, kStopRow, stop_, BeaconStream::AtStopRow::RaiseFlag);
  EXPECT_EQ(failureOf([&] {
              callMethod(*detector(), L"analizeDataSource",
                         {asObject(makeCom<CDataSource>(stream)), Variant(std::int32_t{0}), dumper});
            }),
            E_ABORT);
  EXPECT_EQ(stream->position(), kStopRow);
}

}  // namespace
}  // namespace orvane
