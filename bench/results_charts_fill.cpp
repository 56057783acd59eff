// Filling a results view's two charts once their points are read (behind the progress window),
// on the GUI thread, whose events wait meanwhile: a report listed whole charts every event
// (310 004 and 1 000 008 here) and 12 basis events, into a real chart control. Against the
// points handed to the control one automation call each, as the view did before, the view now
// hands each chart its points in one call (fillResultCharts, AddPoints3D).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "analysis/store/xml_serializer.h"
#include "console/pages/results/results_charts.h"
#include "controls/chart/dotfield_view.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kBasisEvents = 12;

// What the charts ask of the results besides the points already read: the basis events.
class BasisEventsOnly final : public CEventPropsDlg_callback {
 public:
  void basisEventPoints(std::vector<const CompiledEvent*>& events, std::vector<BasisEventCoordinates>& points,
                        std::vector<int>& levels) override {
    events.assign(kBasisEvents, nullptr);
    points.assign(kBasisEvents, BasisEventCoordinates{});
    levels.assign(kBasisEvents, 3);
  }
  std::pair<float, int> currentResult() override { return {0.5f, 3}; }
  void eventValues(CompiledEvent&, std::vector<Variant>&, std::vector<Variant>&) override {}
  std::unique_ptr<EventAccessor> explainEvent(const CompiledEvent&, const std::vector<Variant>&, TopmostResult&,
                                              bool&) override {
    return nullptr;
  }
  std::wstring eventKindText(const TopmostResult&, int) override { return {}; }
  const ModelStatistics& modelStatistics() override { throw std::logic_error("not used by the charts"); }
  const SequenceSettings& sequenceSettings() override { throw std::logic_error("not used by the charts"); }
  const RawColumnSet* rawColumns() override { return nullptr; }
  std::pair<bool, bool> moveToEvent(bool, bool) override { return {false, false}; }
};

std::vector<ListedEventPoint> listedPoints(long rows) {
  std::mt19937 random(1);
  std::normal_distribution<double> spread(0, 10);
  std::vector<ListedEventPoint> points(static_cast<std::size_t>(rows));
  for (ListedEventPoint& p : points) {
    for (double& v : p.chart) v = spread(random);
    for (double& v : p.polar) v = spread(random);
    p.level = static_cast<int>(random() % 4);
  }
  return points;
}

struct ChartScene {
  ChartScene() : folder(fs::temp_directory_path() / ("orvane-bench-charts-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    model = std::make_unique<XmlSerializer>(fromUtf8((folder / "cluster.xml").string()), true, true);
    model->commit();
    view = makeCom<DotfieldView>();
    // Shown, the standard chart in front, as the view is while the user looks at it.
    view->view().resize(800, 600);
    view->view().show();
    view->setChartEnable(1);
  }
  ~ChartScene() {
    model.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
  std::unique_ptr<XmlSerializer> model;
  ComPtr<DotfieldView> view;
  BasisEventsOnly results;
};

// The view's filling as it is: each chart's points in one call.
void BM_ChartsFilledAtOnce(benchmark::State& state) {
  ChartScene scene;
  // Made where the points were read, off the GUI thread.
  const ResultChartPoints points = resultChartPoints(listedPoints(state.range(0)));
  for (auto _ : state) fillResultCharts(*scene.view, scene.results, *scene.model, points);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * state.range(0));
}
BENCHMARK(BM_ChartsFilledAtOnce)->Arg(310004)->Arg(1000008)->Unit(benchmark::kMillisecond)->UseRealTime();

// The points handed over as the view did before: an automation call each.
void BM_ChartsFilledAPointACall(benchmark::State& state) {
  ChartScene scene;
  const std::vector<ListedEventPoint> points = listedPoints(state.range(0));
  Dispatch& list = *scene.view;
  for (auto _ : state) {
    for (const std::int32_t chart : {kStandardChart, kScaledChart}) {
      callMethod(list, L"SetCurrentGraph", {Variant(chart)});
      callMethod(list, L"SetGraphMode", {Variant(std::int32_t{1})});
      callMethod(list, L"ClearPoints");
      callMethod(list, L"SetPointsSize", {Variant(static_cast<std::int32_t>(points.size() + kBasisEvents))});
      const NamedMember addPoint(ComPtr<Dispatch>(&list), L"AddPoint3D");
      for (const ListedEventPoint& point : points) {
        const double* at = chart == kScaledChart ? point.polar : point.chart;
        addPoint.call({Variant(at[0]), Variant(at[1]), Variant(at[2]), Variant(static_cast<std::int32_t>(point.level))});
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * state.range(0));
}
BENCHMARK(BM_ChartsFilledAPointACall)->Arg(310004)->Arg(1000008)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
