// The results view of a report listed whole ("Maximum number of reported events" 0) as the user
// meets it, shown in a window: how long the GUI thread stays away from its event loop at each
// step. A 10 ms timer on the GUI thread notes the largest gap between two of its turns while the
// view is opened (before the progress window of the reading, while it is up, and after it), while
// the user switches to each chart and back to the table, resizes the window, scrolls the table
// (a page, to the middle, to the end) and sorts it by a header click. The events are classified
// into the report's results as the console's run does (310 004 and 1 000 008 of them), with the
// analyses' findings a firewall report has (every fifth event flagged by one of 40 findings of
// three analyses) or without. The figure of a run is its largest gap; each step's largest gap is
// a counter (milliseconds).
//
// The window goes to the platform QT_QPA_PLATFORM names (offscreen when unset), so the same
// figures can be taken under an X server (xvfb-run). ORVANE_BENCH_SCREENSHOTS=<folder> saves the
// table and both charts as shown.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "bench/classified_traffic.h"
#include "console/pages/results/classif_results_controller.h"
#include "console/pages/results/cluster_results_rows.h"
#include "console/runs/progress_dialog.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/com/call_by_name.h"
#include "platform/ui/control.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

// The report's results: events classified, then the analyses' findings added to their aspects
// as the firewall analyses write them (flagged: every so many events, 0 for none), and the
// report set to list every event.
struct EveryEventReport : bench::ClassifiedTraffic {
  EveryEventReport(std::int64_t events, std::int64_t flagged) : ClassifiedTraffic("every-event-view") {
    classified = classify(events);
    results.reset();
    if (flagged > 0) {
      auto connection = makeCom<ado::Connection>();
      connection->open(ado::makeJetConnectionString(clusterDatabasePath(report->folderPath(), *model)));
      const std::wstring main = clusterMainTableName(*model);
      connection->execute(L"insert into [" + main + L"_Aspects] (orvane_EventID, membership, "
                          L"orvane_ClassifiedByAgent, orvane_TopmostSummary) select orvane_EventID, 0.05, 'fw' || "
                          L"(orvane_EventID % 3), 'Finding ' || (orvane_EventID % 40) from [" + main +
                          L"] where orvane_EventID % " + std::to_wstring(flagged) + L" = 0");
      connection->close();
    }
    ClassificationSettings shown;
    family->configuration().loadClassificationSettings(shown, *report, model.get());
    shown.maxEvents2Show = 0;
    family->configuration().saveClassificationSettings(shown, *report, model.get());
  }
  std::int32_t classified = 0;
};

// The largest gap between two turns of the GUI thread's event loop, by step. While the view is
// opened a gap is put to the opening before the progress window of the reading (up to the
// window's first turn), to the window, or to what follows the window.
class GapProbe {
 public:
  GapProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
  }
  // Runs action from the event loop, then lets the loop turn for settle (paints, layouts).
  void step(const std::string& name, const std::function<void()>& action, std::chrono::milliseconds settle) {
    step_ = name;
    windowSeen_ = false;
    last_ = Clock::now();
    timer_.start(10);
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      action();
      QTimer::singleShot(static_cast<int>(settle.count()), &loop, &QEventLoop::quit);
    });
    loop.exec();
    turn();
    timer_.stop();
  }
  const std::map<std::string, double>& largest() const { return largest_; }

 private:
  void turn() {
    const Clock::time_point now = Clock::now();
    const bool up = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget()) != nullptr;
    // A gap up to the window's first turn is the step's own (what comes before the window).
    const std::string name = !windowSeen_ ? step_ : step_ + (up ? " in the window" : " after the window");
    double& gap = largest_[name];
    gap = std::max(gap, std::chrono::duration<double, std::milli>(now - last_).count());
    windowSeen_ = windowSeen_ || up;
    last_ = now;
  }

  QTimer timer_;
  Clock::time_point last_;
  std::string step_;
  bool windowSeen_ = false;
  std::map<std::string, double> largest_;
};

// With ORVANE_BENCH_SCREENSHOTS naming a folder, the view as the user sees it after a step.
void shoot(QWidget& window, const char* name, const benchmark::State& state) {
  const QByteArray folder = qgetenv("ORVANE_BENCH_SCREENSHOTS");
  if (folder.isEmpty()) return;
  window.grab().save(QString::fromUtf8(folder) + QStringLiteral("/every_event_%1_%2_%3.png")
                                                      .arg(state.range(0))
                                                      .arg(state.range(1))
                                                      .arg(QString::fromLatin1(name)));
}

void registerModule(const char* module) {
  const std::string command = std::string(ORVANE_REGSVR_PROGRAM) + " " + module + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("could not register " + std::string(module));
}

void BM_EveryEventViewGaps(benchmark::State& state) {
  static testing::RegistryScope registry;
  static const bool registered = [] {
    registerModule(ORVANE_GUI_MODULE);
    registerModule(ORVANE_DOTFIELD_MODULE);
    return true;
  }();
  (void)registered;
  EveryEventReport scene(state.range(0), state.range(1));
  if (scene.classified != state.range(0)) return state.SkipWithError("not every event was classified");
  for (auto _ : state) {
    ClassifResultsServices services;
    services.openResults = openClusterResultsRows;
    auto controller = std::make_shared<ClassifResultsController>(scene.report, scene.model, services);
    QWidget window;
    window.resize(1000, 800);
    window.show();
    const ComPtr<Dispatch> splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &window);
    QWidget* shown = controlOf(*splitter)->widget();
    shown->setGeometry(0, 0, 1000, 800);
    shown->show();
    const auto resize = [&](int width, int height) {
      window.resize(width, height);
      shown->setGeometry(0, 0, width, height);
    };
    GapProbe probe;
    using namespace std::chrono_literals;
    probe.step("open", [&] { controller->Populate(splitter); }, 1s);
    QWidget* list = controlOf(*dispatchOf(getProperty(*splitter, L"lowerControl")))->widget();
    QTabBar* tabs = list->findChild<QTabBar*>();
    auto* table = list->findChild<QAbstractScrollArea*>();
    QHeaderView* header = list->findChild<QHeaderView*>();
    const auto key = [&](Qt::Key pressed) {
      QKeyEvent event(QEvent::KeyPress, pressed, Qt::NoModifier);
      QApplication::sendEvent(table, &event);
    };
    shoot(window, "table", state);
    probe.step("tab Standard Chart", [&] { tabs->setCurrentIndex(1); }, 500ms);
    shoot(window, "standard_chart", state);
    probe.step("tab Scaled Chart", [&] { tabs->setCurrentIndex(2); }, 500ms);
    shoot(window, "scaled_chart", state);
    probe.step("resize a chart", [&] { resize(1100, 850); }, 500ms);
    probe.step("tab Table", [&] { tabs->setCurrentIndex(0); }, 500ms);
    probe.step("resize the table", [&] { resize(1000, 800); }, 500ms);
    probe.step("scroll a page", [&] { key(Qt::Key_PageDown); }, 300ms);
    probe.step("scroll to the middle", [&] { table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2); },
               300ms);
    probe.step("scroll to the end", [&] { key(Qt::Key_End); }, 300ms);
    probe.step("sort by membership", [&] { emit header->sectionClicked(0); }, 500ms);
    probe.step("tab Standard Chart again", [&] { tabs->setCurrentIndex(1); }, 500ms);
    double largest = 0;
    for (const auto& [step, gap] : probe.largest()) {
      state.counters[step] = gap;
      largest = std::max(largest, gap);
    }
    state.SetIterationTime(largest / 1000);
    controller->ReleaseResults();
  }
}
BENCHMARK(BM_EveryEventViewGaps)
    ->ArgNames({"events", "flagged"})
    ->Args({310004, 0})
    ->Args({310004, 5})
    ->Args({1000008, 0})
    ->Args({1000008, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
