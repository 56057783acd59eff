// The conversion of a W3C log behind the progress window: a log converts and the window goes by
// itself; Stop pressed while the log's read does not return ends the conversion at once with
// nothing made and the copy before kept; a failure is thrown once the window has gone. And a
// training whose source's read does not return ends at Stop too, saying which file it read.
#include "console/runs/w3c_conversion_with_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "console/runs/training_with_progress.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::BaselineFamily;
using testing::BlockedDataReads;
using testing::ScratchFolder;

// Saves a picture of the window under the build folder's "screenshots".
void saveWindowPicture(QWidget& window, const char* name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

// Once the progress window is up and ready says so, takes its picture and presses Stop; then,
// while it stops, a second picture. The window goes by itself, or shows its end (a third
// picture, ended) and is closed with OK. The caller keeps the returned timer for as long as the
// window may come: it goes with the caller's scope, whether or not it ticked after the end.
[[nodiscard]] std::unique_ptr<QTimer> stopTheWindowWhen(std::function<bool(CNotificatorDlg&)> ready,
                                                        const char* running, const char* stopping,
                                                        std::vector<std::wstring>* lines = nullptr,
                                                        const char* ended = nullptr) {
  auto timer = std::make_unique<QTimer>();
  auto state = std::make_shared<int>(0);
  QObject::connect(timer.get(), &QTimer::timeout, [=, timer = timer.get()] {
    auto* dialog = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (*state > 0) timer->stop();
      return;
    }
    if (*state == 0 && ready(*dialog)) {
      saveWindowPicture(*dialog, running);
      dialog->button()->click();
      saveWindowPicture(*dialog, stopping);
      *state = 1;
    }
    if (*state == 1 && dialog->state() == ProgressLog::State::Finished) {
      if (lines) *lines = dialog->lines();
      if (ended) saveWindowPicture(*dialog, ended);
      *state = 2;
      dialog->button()->click();
    }
  });
  timer->start(5);
  return timer;
}

std::string w3cLog(std::size_t bytes) {
  std::string log = "#Software: a web server\r\n#Fields: date time c-ip cs-uri-stem sc-status\r\n";
  const std::string record = "2009-01-01 10:00:00 10.0.0.1 /index.html 200\r\n";
  while (log.size() < bytes) log += record;
  return log;
}

TEST(W3CConversionWithProgress, ALogConvertsAndTheWindowGoesByItself) {
  ScratchFolder folder;
  folder.write("app.log", w3cLog(1000));
  QWidget owner;
  const std::optional<std::wstring> copy = convertW3CLogWithProgress(&owner, folder.wide("app.log"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, folder.wide("app.csv"));
  EXPECT_EQ(folder.read("app.csv").substr(0, 36), "date,time,c-ip,cs-uri-stem,sc-status");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The log reads on for 24 MB, then stops answering: the window lists what was read, and Stop
// ends the conversion while the read still waits.
TEST(W3CConversionWithProgress, StopEndsAConversionWhoseReadDoesNotReturn) {
  ScratchFolder folder;
  folder.write("big.log", w3cLog(std::size_t{40} << 20));
  folder.write("big.csv", "the copy before\n");
  BlockedDataReads hung((folder.path() / "big.log").string(), std::uint64_t{24} << 20);
  QWidget owner;
  std::vector<std::wstring> lines;
  const auto stopper = stopTheWindowWhen(
      [&](CNotificatorDlg& dialog) {
        const auto& shown = dialog.lines();
        return hung.blocked() > 0 &&
               std::any_of(shown.begin(), shown.end(), [](const std::wstring& l) { return l.find(L"(40%)") != l.npos; });
      },
      "w3c_conversion_running.png", "w3c_conversion_stopping.png", &lines);
  EXPECT_FALSE(convertW3CLogWithProgress(&owner, folder.wide("big.log")));
  EXPECT_EQ(hung.blocked(), 1) << "the read was given up, not answered";
  EXPECT_EQ(folder.read("big.csv"), "the copy before\n");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(W3CConversionWithProgress, AFailureIsThrownOnceTheWindowHasGone) {
  ScratchFolder folder;
  folder.write("app.log", "#Fields: c-ip\n10.0.0.1\n");
  std::filesystem::create_directory(folder.path() / "app.csv");
  QWidget owner;
  try {
    convertW3CLogWithProgress(&owner, folder.wide("app.log"));
    ADD_FAILURE() << "converted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("app.csv"), std::string::npos) << e.what();
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "Create Baseline" whose training CSV stops answering: Stop ends the run, the window says that
// the cluster keeps what it had, while the read still waits.
TEST_F(BaselineFamily, ATrainingWhoseReadDoesNotReturnEndsAtStop) {
  writeSource(300);
  auto family = openFamily();
  const fs::path csv = root / "data" / "train.csv";
  BlockedDataReads hung(csv.string());
  QWidget owner;
  std::vector<std::wstring> lines;
  const auto stopper =
      stopTheWindowWhen([&](CNotificatorDlg&) { return hung.blocked() > 0; }, "training_read_hung.png",
                        "training_read_hung_stopping.png", &lines, "training_read_hung_ended.png");
  const std::vector<TrainResult> rows = trainWithProgress(
      &owner, *family, [&](const SingleClusterPtr& definition, const std::wstring& miscName) {
        family->createCluster(definition, miscName);
      });
  // The Status table keeps the cluster's row, saying that it has no baseline yet.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].stopped);
  EXPECT_NE(rows[0].details.find(L"no baseline yet"), std::wstring::npos);
  EXPECT_EQ(hung.blocked(), 1) << "the read was given up, not answered";
  const auto shows = [&](const std::wstring& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(part) != l.npos; });
  };
  EXPECT_TRUE(shows(L"Stopped; ")) << "the cluster's line";
  EXPECT_TRUE(shows(L"Aborted by user"));
  EXPECT_FALSE(shows(L"failed"));
}

}  // namespace
}  // namespace orvane
