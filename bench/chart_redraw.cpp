// Redrawing a chart of 100 000 points offscreen: a 2D chart, and a rotated 3D chart (projection
// and paint, what each turn of the rotation pad costs). Rotation stays fluid below about 50 ms
// per frame. A repaint of an unchanged chart draws nothing: it copies the kept picture.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <random>

#include "controls/chart/chart_widget.h"

namespace orvane {
namespace {

constexpr int kPoints = 100'000;

// Four groups like the results charts: two smooth ellipse groups, a plain square and a plain
// ellipse group.
void addGroups(ChartWidget& chart) {
  const ChartGroup groups[] = {
      {.red = 0, .green = 114, .blue = 178, .alpha = 255, .size = 5, .shape = MarkShape::Ellipse, .smooth = true},
      {.red = 230, .green = 159, .blue = 0, .alpha = 255, .size = 4, .shape = MarkShape::Square, .smooth = false},
      {.red = 0, .green = 158, .blue = 115, .alpha = 160, .size = 6, .shape = MarkShape::Ellipse, .smooth = true},
      {.red = 204, .green = 121, .blue = 167, .alpha = 255, .size = 3, .shape = MarkShape::Ellipse, .smooth = false},
  };
  chart.setGroupCapacity(4);
  for (const ChartGroup& g : groups) chart.addGroup(g);
}

void BM_Redraw2D(benchmark::State& state) {
  ChartWidget chart;
  chart.resize(1000, 700);
  addGroups(chart);
  chart.setPointCapacity(kPoints);
  std::mt19937 random(1);
  std::normal_distribution<double> spread(0, 10);
  for (int i = 0; i < kPoints; ++i) chart.addPoint(50 + spread(random), 50 + spread(random), i % 4);
  chart.setArea(0, 0, 100, 100);
  chart.setDisplayNumbers(true);
  for (auto _ : state) {
    chart.setDisplayAxis(true);  // marks the picture changed
    benchmark::DoNotOptimize(chart.render());
  }
}
BENCHMARK(BM_Redraw2D)->Unit(benchmark::kMillisecond);

void BM_RotateAndRedraw3D(benchmark::State& state) {
  ChartWidget chart;
  chart.resize(1000, 700);
  chart.setMode(1);
  addGroups(chart);
  chart.setPointCapacity(kPoints);
  std::mt19937 random(2);
  std::normal_distribution<double> spread(0, 10);
  for (int i = 0; i < kPoints; ++i)
    chart.addPoint3D(50 + spread(random), 50 + spread(random), 50 + spread(random), i % 4);
  RotationSettings view;
  view.centerX = view.centerY = view.centerZ = 50;
  view.angleX = 30;
  view.angleY = 60;
  int angle = 0;
  for (auto _ : state) {
    view.angleZ = ++angle % 360;
    chart.setSettings(view);  // a new projection at the next paint
    benchmark::DoNotOptimize(chart.render());
  }
}
BENCHMARK(BM_RotateAndRedraw3D)->Unit(benchmark::kMillisecond);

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
