// What the tests of Stop on a firewall family's runs share: a notificator that knows the run's
// step by its step lines, counts the stop checks asked in each step and raises the stop at a
// given check of a given step; the files of a family's folder; the boxes the objects the
// components call would show; and the progress window as the user sees a stopped run end.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "console/runs/progress_dialog.h"
#include "platform/com/error_guard.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"

namespace orvane::testing {

// The lines of a run whose steps are listed by lines starting with the texts of steps: a step
// is current from its line on (0 before the first, 1 to steps.size() after). Stop checks are
// counted per step; stopAt(step, n) raises the stop at the n-th check of that step, and it stays
// raised. Checks come from any thread of the run; lines from its worker.
class PhaseStopNotificator final : public RunNotificator {
 public:
  explicit PhaseStopNotificator(std::vector<std::wstring> steps)
      : steps_(std::move(steps)), checks_(std::make_unique<std::atomic<std::int64_t>[]>(steps_.size() + 1)) {}

  void stopAt(std::size_t step, std::int64_t check) {
    stopStep_ = step;
    stopCheck_ = check;
  }

  // Raises the stop as the first line starting with prefix is listed.
  void stopAtLine(std::wstring prefix) { stopLine_ = std::move(prefix); }

  void notify(const std::wstring& text, LineKind) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(text);
    for (std::size_t i = 0; i < steps_.size(); ++i)
      if (text.rfind(steps_[i], 0) == 0) step_ = i + 1;
    if (!stopped_ && !stopLine_.empty() && text.rfind(stopLine_, 0) == 0) {
      stoppedIn_ = static_cast<int>(step_.load());
      stopped_ = true;
    }
  }
  void showMessage(const std::wstring& text, const std::wstring&) override { notify(text, LineKind::Progress); }
  int runModal(const ModalQuestion&) override { return 0; }
  bool isAborted() const override {
    if (stopped_) return true;
    const std::size_t step = step_;
    const std::int64_t check = ++checks_[step];
    if (step != stopStep_ || check < stopCheck_) return false;
    stoppedIn_ = static_cast<int>(step);
    stopped_ = true;
    return true;
  }
  void finish() override {}
  void showElapsedTime(bool) override {}

  std::vector<std::wstring> lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  bool has(const std::wstring& line) const {
    const std::vector<std::wstring> all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  // The checks asked while the step was current.
  std::int64_t checksIn(std::size_t step) const { return checks_[step]; }
  // The step the stop was raised in; -1 when it was not.
  int stoppedIn() const { return stoppedIn_; }
  // The last step whose line was listed.
  std::size_t lastStep() const { return step_; }

 private:
  const std::vector<std::wstring> steps_;
  std::unique_ptr<std::atomic<std::int64_t>[]> checks_;
  std::atomic<std::size_t> step_{0};
  std::size_t stopStep_ = static_cast<std::size_t>(-1);
  std::int64_t stopCheck_ = 0;
  std::wstring stopLine_;
  mutable std::atomic<bool> stopped_{false};
  mutable std::atomic<int> stoppedIn_{-1};
  mutable std::mutex mutex_;
  std::vector<std::wstring> lines_;
};

// Every file of the family's own folder (not its reports) with its bytes.
inline std::map<std::string, std::string> familyFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    // Each run keeps its outcome beside what it made ("cluster-<GUID>.outcome"): the record of
    // the last run, which is no part of a baseline or of results.
    if (entry.is_regular_file() && entry.path().extension() != ".outcome") {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return files;
}

// What the objects the components call would show in a box, as the console's sink shows it.
class RecordedReports {
 public:
  RecordedReports() {
    setErrorReportSink([this](const ErrorReport& report) {
      std::lock_guard lock(mutex_);
      texts_.push_back(report.caption + L": " + report.text);
    });
  }
  ~RecordedReports() { setErrorReportSink({}); }
  RecordedReports(const RecordedReports&) = delete;
  RecordedReports& operator=(const RecordedReports&) = delete;
  std::vector<std::wstring> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
};

// Where the tests' screenshots go: beside the test program.
inline QString screenshotPath(const char* name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + QLatin1String(name);
}

// The progress window as the user sees it at the end of a stopped run with these lines: the
// lines, Stop pressed, then the run's end.
inline void saveStoppedProgressWindow(const std::vector<std::wstring>& lines, const char* name) {
  CNotificatorDlg dialog(nullptr);
  auto* poll = new QTimer(&dialog);
  bool pressed = false;
  QObject::connect(poll, &QTimer::timeout, &dialog, [&] {
    if (!pressed && dialog.lines().size() > lines.size()) {
      dialog.button()->click();
      pressed = true;
    } else if (dialog.state() == ProgressLog::State::Finished) {
      poll->stop();
      dialog.resize(dialog.sizeHint().expandedTo(dialog.size()));
      EXPECT_TRUE(dialog.grab().save(screenshotPath(name)));
      dialog.button()->click();
    }
  });
  poll->start(5);
  dialog.run([&lines](RunNotificator& run) {
    for (const std::wstring& line : lines) run.notify(line, LineKind::Progress);
    for (int i = 0; i < 2000 && !run.isAborted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
}

}  // namespace orvane::testing
