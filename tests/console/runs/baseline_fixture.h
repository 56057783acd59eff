// A model family "Net1" on disk whose training source is a CSV of web, secure web and
// name-lookup events (seed 1), and a notificator that records what a run shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/xml_serializer.h"
#include "console/runs/baseline_training.h"
#include "tests/analysis/runs/training_fixture.h"
#include "tests/analysis/store/store_folder_fixture.h"

namespace orvane::testing {

// Lines, messages and questions of a run; raises the stop request at its k-th question
// (0: never), or once stopWhen answers true, and remembers how many lines there were then.
class RecordingNotificator final : public RunNotificator {
 public:
  explicit RecordingNotificator(std::int64_t stopAt = 0, int answer = 0) : stopAt_(stopAt), answer_(answer) {}
  void notify(const std::wstring& text, LineKind) override { lines.push_back(text); }
  void showMessage(const std::wstring& text, const std::wstring& caption) override {
    lines.push_back(text);
    captions.push_back(caption);
  }
  int runModal(const ModalQuestion&) override {
    questionsAfterClusters.push_back(clustersCreated);
    return answer_;
  }
  bool isAborted() const override {
    if (stopWhen && stopWhen()) {
      if (linesAtStop < 0) linesAtStop = static_cast<std::int64_t>(lines.size());
      return true;
    }
    if (stopAt_ <= 0 || ++asked_ < stopAt_) return false;
    if (linesAtStop < 0) linesAtStop = static_cast<std::int64_t>(lines.size());
    return true;
  }
  void finish() override { ++finished; }
  void showElapsedTime(bool) override {}

  bool has(const std::wstring& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  std::vector<std::wstring> lines, captions;
  std::vector<int> questionsAfterClusters;
  // Asked at every check, on whichever thread checks: it must be safe to call there.
  std::function<bool()> stopWhen;
  int clustersCreated = 0;
  int finished = 0;
  mutable std::int64_t linesAtStop = -1;
  mutable std::int64_t asked_ = 0;

 private:
  std::int64_t stopAt_;
  int answer_;
};

// A CSV "train.csv" with its Schema.ini in folder: events rows of web, secure web and
// name-lookup traffic (seed 1) over hosts distinct host names.
// std::to_string's form of a double ("%f"), in every locale.
inline std::string fixedSixDigits(double v) {
  char text[400];
  return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr);
}

inline void writeTrafficCsv(const fs::path& folder, int events, int hosts = 8) {
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0.0, 40.0);
  std::string csv = "host,proto,port,bytes\n";
  static const char* const protocols[] = {"tcp", "tcp", "udp"};
  static const int ports[] = {80, 443, 53};
  for (int i = 0; i < events; ++i)
    csv += "h" + std::to_string(i % hosts) + "," + protocols[i % 3] + "," + std::to_string(ports[i % 3]) + "," +
           fixedSixDigits(500 + 300 * (i % 3) + noise(rng)) + "\n";
  store_testing::StoreFolderFixture::writeFile(folder / "train.csv", csv);
  store_testing::StoreFolderFixture::writeFile(folder / "Schema.ini",
            "[train.csv]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=host Text\nCol2=proto Text\n"
            "Col3=port Long\nCol4=bytes Double\n");
}

// A text file of folder that holds no event: a CSV with its header alone (its Schema.ini
// section kept), or without a section a CSV that is empty or holds blank lines only, a W3C log
// that is empty or has no #Fields line.
struct SourceWithoutEvents {
  const char* name;
  const char* file;
  const char* content;
  bool w3c;
  bool keepsSection;  // of writeTrafficCsv's Schema.ini; else Schema.ini has no section
};
inline const SourceWithoutEvents kSourcesWithoutEvents[] = {
    {"a CSV with its header alone", "train.csv", "host,proto,port,bytes\n", false, true},
    {"an empty CSV", "train.csv", "", false, false},
    {"a CSV of blank lines", "train.csv", "\n\r\n\n", false, false},
    {"an empty W3C log", "train.log", "", true, false},
    {"a W3C log without #Fields", "train.log", "#Software: Web server\n#Version: 1.0\n", true, false},
};

// Makes source the family's training source (which an Analyze falls back to).
inline void useSourceWithoutEvents(ModelFamily& family, const fs::path& folder, const SourceWithoutEvents& source) {
  store_testing::StoreFolderFixture::writeFile(folder / source.file, source.content);
  if (!source.keepsSection) store_testing::StoreFolderFixture::writeFile(folder / "Schema.ini", "");
  DataSourceDescription description;
  description.variety = 1;
  std::shared_ptr<TextConnString> text;
  if (source.w3c)
    text = std::make_shared<W3CConnString>();
  else
    text = std::make_shared<CsvConnString>();
  text->folder = folder.wstring();
  text->hasHeaders = true;
  description.connection = text;
  description.tableOrView = source.w3c ? L"train#log" : L"train#csv";
  family.configuration().saveDataSource(description, true, false);
}

// The family "Net1" of typeFolder with its columns, every event taken, and, withSource, the
// CSV of dataFolder as training source.
inline std::unique_ptr<FileSystemModelFamily> openNet1Family(const fs::path& typeFolder, const fs::path& dataFolder,
                                                            std::int32_t basisEventCount = 10, bool withSource = true) {
  const std::wstring file = (typeFolder / "Net1.xml").wstring();
  if (!fs::exists(typeFolder / "Net1.xml")) {
    fs::create_directories(typeFolder);
    XmlSerializer document(file, true, true);
    const ClusterSettings settings = trainingSettings(basisEventCount);
    document.saveModelColumns(settings.columns);
    document.saveTrainingSettings(settings.training);
    document.saveSequenceSettings(settings.sequence);
    document.commit();
  }
  auto family = std::make_unique<FileSystemModelFamily>(file);
  // What the settings page saves before every run.
  family->configuration().saveTrainingDates(TimePeriod{}, L"");
  family->configuration().saveTrafficTypeConfig(TrafficTypeConfig{});
  if (withSource) {
    DataSourceDescription description;
    description.variety = 1;
    auto text = std::make_shared<CsvConnString>();
    text->folder = dataFolder.wstring();
    text->hasHeaders = true;
    description.connection = text;
    description.tableOrView = L"train#csv";
    family->configuration().saveDataSource(description, true, false);
  }
  return family;
}

struct BaselineFamily : store_testing::StoreFolderFixture {
  // events rows; hosts distinct host names among them.
  void writeSource(int events, int hosts = 8) { writeTrafficCsv(root / "data", events, hosts); }

  std::unique_ptr<FileSystemModelFamily> openFamily(std::int32_t basisEventCount = 10, bool withSource = true) {
    return openNet1Family(root / "types", root / "data", basisEventCount, withSource);
  }

  BaselineRun runOf(ModelFamily& family, RecordingNotificator& notificator) {
    return BaselineRun{family, notificator,
                       [&family, &notificator](const SingleClusterPtr& definition, const std::wstring& miscName) {
                         ++notificator.clustersCreated;
                         family.createCluster(definition, miscName);
                       },
                       results};
  }

  std::vector<TrainResult> results;
};

}  // namespace orvane::testing
