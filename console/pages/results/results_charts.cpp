/*
 * Fills the results list's two charts by calling the list's members by name. Each chart is
 * cleared, given eight mark groups, all row points in one call, the basis events one point at a
 * time, and then the view stored with the model. Groups 0..3 are the severity levels of classified
 * events and 4..7 the same levels for basis events. Views are read back through by-reference
 * arguments, saved per chart, and committed once.
 */
#include "console/pages/results/results_charts.h"

#include <array>
#include <vector>

#include "analysis/runs/event_properties_feeder.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"

namespace orvane {
namespace {

// Passed to the list as they stand: the graph mode, the two mark shapes, and the sizes of event
// and basis marks; basis marks use alpha 80 and event marks 255.
constexpr std::int32_t k3DMode = 1;
constexpr std::int32_t kSquare = 1;
constexpr std::int32_t kEllipse = 0;
constexpr std::int32_t kEventMarkSize = 3;
constexpr std::int32_t kBasisMarkSize = 16;
constexpr std::int32_t kBasisMarkAlpha = 80;

struct Rgb {
  std::int32_t r, g, b;
};
// Critical, High, Medium, Low.
constexpr std::array<Rgb, 4> kLevelColours{{{255, 0, 0}, {255, 128, 64}, {200, 200, 0}, {0, 0, 255}}};

Variant i4(std::int32_t v) { return Variant(v); }

// Event groups are added before basis groups, each in level order, so a basis level lands
// kBasisEventGroupOffset above the same event level; swapping the loops would recolour every mark.
void addGroups(Dispatch& list) {
  // Eight groups: two sets of the four level colours.
  callMethod(list, L"SetGroupsSize", {i4(2 * static_cast<std::int32_t>(kLevelColours.size()))});
  for (const bool basis : {false, true})
    for (const Rgb& c : kLevelColours)
      callMethod(list, L"AddGroup",
                 {i4(c.r), i4(c.g), i4(c.b), i4(basis ? kBasisMarkSize : kEventMarkSize), i4(basis ? kEllipse : kSquare),
                  Variant::fromBool(basis), i4(basis ? kBasisMarkAlpha : 255)});
}

// Parallel vectors: levels[j] is the level of coordinates[j].
struct BasisPoints {
  std::vector<BasisEventCoordinates> coordinates;
  std::vector<int> levels;
};

void fillChart(Dispatch& list, const ComPtr<ChartPoints3D>& points, Serializer& model, std::int32_t chart,
               const BasisPoints& basis) {
  const bool scaled = chart == kScaledChart;
  callMethod(list, L"SetCurrentGraph", {i4(chart)});
  callMethod(list, L"SetGraphTitle", {Variant(scaled ? kScaledChartTitle : kStandardChartTitle)});
  callMethod(list, L"SetGraphMode", {i4(k3DMode)});
  // Clearing first lets a chart be filled again without keeping earlier points or groups.
  callMethod(list, L"ClearPoints");
  callMethod(list, L"ClearGroups");
  // Sized for both kinds, e.g. 1000 rows and 12 basis events give 1012.
  callMethod(list, L"SetPointsSize", {i4(static_cast<std::int32_t>(basis.coordinates.size() + points->points.size()))});
  addGroups(list);
  // In one call: a list of every event charts hundreds of thousands of points, and a call each
  // would keep the window from its events for seconds.
  callMethod(list, L"AddPoints3D", {Variant::fromDispatch(ComPtr<Unknown>(points))});
  // Basis events go after the rows, so the row points keep indexes 0..rows-1; a basis event at
  // level 2 lands in group 6.
  for (std::size_t j = 0; j < basis.coordinates.size(); ++j) {
    const double* at = scaled ? basis.coordinates[j].polar : basis.coordinates[j].chart;
    callMethod(list, L"AddPoint3D", {Variant(at[0]), Variant(at[1]), Variant(at[2]), i4(basis.levels.at(j) + kBasisEventGroupOffset)});
  }
  // The view is loaded last, once the points it frames are in place.
  loadChartView(list, model, chart);
}

}  // namespace

Properties3D automaticChartView() {
  Properties3D view;
  view.HorAuto = 1;
  view.VerAuto = 1;
  return view;
}

// Limits only a positive maximum: 500000 rows with maximum 20000 gives 20000, maximum 0 gives
// 500000, and 100 rows with maximum 20000 gives 100.
long chartedRows(CEventPropsDlg_callback& results, std::int32_t maximum) {
  const long rows = results.eventCount();
  return maximum > 0 && rows > maximum ? maximum : rows;
}

ResultChartPoints resultChartPoints(const std::vector<ListedEventPoint>& points) {
  // Both lists take the same rows in the same order, so point i is row i on either chart.
  ResultChartPoints made{makeCom<ChartPoints3D>(), makeCom<ChartPoints3D>()};
  made.standard->points.reserve(points.size());
  made.scaled->points.reserve(points.size());
  for (const ListedEventPoint& point : points) {
    made.standard->points.push_back({point.chart[0], point.chart[1], point.chart[2], point.level});
    made.scaled->points.push_back({point.polar[0], point.polar[1], point.polar[2], point.level});
  }
  return made;
}

void fillResultCharts(Dispatch& list, CEventPropsDlg_callback& results, Serializer& model, std::int32_t maximum) {
  std::vector<ListedEventPoint> points;
  // With an empty callback the reading reports no progress and cannot be stopped.
  results.listedPoints(chartedRows(results, maximum), points, {});
  fillResultCharts(list, results, model, resultChartPoints(points));
}

void fillResultCharts(Dispatch& list, CEventPropsDlg_callback& results, Serializer& model,
                      const ResultChartPoints& points) {
  BasisPoints basis;
  std::vector<const CompiledEvent*> basisEvents;
  results.basisEventPoints(basisEvents, basis.coordinates, basis.levels);
  // Pads missing levels with 0 (or drops extra ones), so levels.at(j) in fillChart covers every
  // coordinate.
  basis.levels.resize(basis.coordinates.size(), 0);
  fillChart(list, points.standard, model, kStandardChart, basis);
  // Filled after the standard chart, so chart 1 is the current graph when SetDynamic is called.
  fillChart(list, points.scaled, model, kScaledChart, basis);
  callMethod(list, L"SetDynamic", {i4(1)});
}

void loadChartView(Dispatch& list, Serializer& model, std::int32_t chart) {
  Properties3D view = automaticChartView();
  try {
    model.loadProperties3D(chart, view);
  } catch (const std::exception&) {
    view = automaticChartView();  // a view never stored, or damaged: the chart fits the window
  }
  callMethod(list, L"SetCenter", {Variant(view.xCenter), Variant(view.yCenter), Variant(view.zCenter)});
  callMethod(list, L"SetAngle", {i4(view.xAngle), i4(view.yAngle), i4(view.zAngle)});
  callMethod(list, L"SetScale",
             {i4(view.HorAuto), i4(view.left), i4(view.right), i4(view.VerAuto), i4(view.top), i4(view.bottom)});
}

void saveChartViews(Dispatch& list, Serializer& model) {
  for (const std::int32_t chart : {kStandardChart, kScaledChart}) {
    callMethod(list, L"SetCurrentGraph", {i4(chart)});
    // Each slot starts with a value of the type it is read back as; the list writes into it
    // through the references.
    std::array<Variant, 3> center{Variant(0.0), Variant(0.0), Variant(0.0)};
    std::array<Variant, 3> angle{i4(0), i4(0), i4(0)};
    std::array<Variant, 6> scale{i4(0), i4(0), i4(0), i4(0), i4(0), i4(0)};
    // The references point into the arrays declared just above, which outlive each call.
    const auto refs = [](auto& values) {
      std::vector<Variant> out;
      for (Variant& v : values) out.push_back(Variant::byRef(&v));
      return out;
    };
    callMethod(list, L"GetCenter", refs(center));
    callMethod(list, L"GetAngle", refs(angle));
    callMethod(list, L"GetScale", refs(scale));
    Properties3D view;
    view.xCenter = toDouble(center[0]);
    view.yCenter = toDouble(center[1]);
    view.zCenter = toDouble(center[2]);
    view.xAngle = toInt32(angle[0]);
    view.yAngle = toInt32(angle[1]);
    view.zAngle = toInt32(angle[2]);
    view.HorAuto = toInt32(scale[0]);
    view.left = toInt32(scale[1]);
    view.right = toInt32(scale[2]);
    view.VerAuto = toInt32(scale[3]);
    view.top = toInt32(scale[4]);
    view.bottom = toInt32(scale[5]);
    model.saveProperties3D(chart, view);
  }
  // One commit covers the views of both charts.
  model.commit();
}

}  // namespace orvane
