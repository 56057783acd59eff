// The charts of a cluster's results drawn onto a list that records what it is told, and onto the
// real chart control for a look; views kept in a model document on disk.
#include "console/pages/results/results_charts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/runs/event_properties_feeder.h"
#include "analysis/store/xml_serializer.h"
#include "idl/chart_points.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/control.h"
#include "tests/console/pages/common/page_fixture.h"
#include "tests/console/pages/results/results_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A chart list that keeps, per graph, what a DotfieldView would draw and the view it would show.
class RecordingList final : public Dispatch {
 public:
  // One drawn point, in AddPoint3D's argument order, with the group that styles it.
  struct Point {
    double x, y, z;
    std::int32_t group;
  };
  // A group's style in AddGroup's argument order: colour, size, shape, smoothing and alpha, taken
  // from arguments 0 to 6.
  struct Group {
    std::int32_t r, g, b, size, shape;
    bool smooth;
    std::int32_t alpha;
  };
  // What one graph was told. capacity is the last SetPointsSize, and view is set by SetCenter,
  // SetAngle and SetScale and read back by the Get calls.
  struct Graph {
    std::wstring title;
    std::int32_t mode = 0;
    std::int32_t capacity = 0;
    std::vector<Point> points;
    std::vector<Group> groups;
    bool dynamic = false;
    Properties3D view;
  };

  // Keyed by the number given to SetCurrentGraph.
  std::map<std::int32_t, Graph> graphs;
  // Stays -1 until a SetCurrentGraph call. Any other call before that throws from graphs.at, since
  // no graph -1 exists.
  std::int32_t current = -1;
  // Every call's name in order, so tests can count how points arrived (AddPoints3D against
  // AddPoint3D).
  std::vector<std::wstring> calls;

  // A name's id is its index in kNames plus one, matched without regard to case. For example
  // SetCurrentGraph is 1 and AddPoints3D is 17, and an unknown name gives nullopt.
  std::optional<DispId> findName(std::wstring_view name) const override {
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (equalNoCase(kNames[i], name)) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }

  // Each call is logged in calls by name before it acts. SetCurrentGraph selects a graph and makes
  // an empty one through operator[] the first time it is named. Every other name acts on the
  // selected graph, and a name with no branch below, such as SetGroupsSize, is only logged.
  Variant invoke(DispId id, InvokeFlags, std::span<const Variant> a) override {
    const std::wstring name = kNames.at(static_cast<std::size_t>(id - 1));
    calls.push_back(name);
    if (name == L"SetCurrentGraph") {
      current = toInt32(a[0]);
      graphs[current];
      return {};
    }
    // The calls below need a graph already selected.
    Graph& g = graphs.at(current);
    const auto i = [&](std::size_t k) { return toInt32(a[k]); };
    const auto d = [&](std::size_t k) { return toDouble(a[k]); };
    // Gets hand values back through by-reference arguments: the argument is copied and the value
    // assigned through deref(), so it lands where the caller's reference points.
    const auto out = [&](std::size_t k, Variant value) {
      Variant copy = a[k];
      copy.deref() = value;
    };
    // The comma chains below set several fields of one view in a single statement.
    if (name == L"SetGraphTitle") g.title = toText(a[0]);
    else if (name == L"SetGraphMode") g.mode = i(0);
    else if (name == L"ClearPoints") g.points.clear();
    else if (name == L"ClearGroups") g.groups.clear();
    else if (name == L"SetPointsSize") g.capacity = i(0);
    else if (name == L"AddGroup") g.groups.push_back({i(0), i(1), i(2), i(3), i(4), toBool(a[5]), i(6)});
    else if (name == L"AddPoint3D") g.points.push_back({d(0), d(1), d(2), i(3)});
    else if (name == L"AddPoints3D")
      for (const ChartPoints3D::Point& p : queryObject<ChartPoints3D>(dispatchOf(a[0]))->points)
        g.points.push_back({p.x, p.y, p.z, p.group});
    else if (name == L"SetDynamic") g.dynamic = i(0) != 0;
    else if (name == L"SetCenter") g.view.xCenter = d(0), g.view.yCenter = d(1), g.view.zCenter = d(2);
    else if (name == L"SetAngle") g.view.xAngle = i(0), g.view.yAngle = i(1), g.view.zAngle = i(2);
    else if (name == L"SetScale")
      g.view.HorAuto = i(0), g.view.left = i(1), g.view.right = i(2), g.view.VerAuto = i(3), g.view.top = i(4),
      g.view.bottom = i(5);
    else if (name == L"GetCenter") out(0, Variant(g.view.xCenter)), out(1, Variant(g.view.yCenter)), out(2, Variant(g.view.zCenter));
    else if (name == L"GetAngle") out(0, Variant(g.view.xAngle)), out(1, Variant(g.view.yAngle)), out(2, Variant(g.view.zAngle));
    else if (name == L"GetScale")
      out(0, Variant(g.view.HorAuto)), out(1, Variant(g.view.left)), out(2, Variant(g.view.right)),
          out(3, Variant(g.view.VerAuto)), out(4, Variant(g.view.top)), out(5, Variant(g.view.bottom));
    return {};
  }

 private:
  // The order here fixes every id that findName hands out, so adding a name anywhere but the end
  // renumbers those after it.
  static inline const std::vector<std::wstring> kNames{
      L"SetCurrentGraph", L"SetGraphTitle", L"SetGraphMode", L"ClearPoints", L"ClearGroups", L"SetPointsSize",
      L"SetGroupsSize",   L"AddGroup",      L"AddPoint3D",   L"SetDynamic",  L"SetCenter",   L"SetAngle",
      L"SetScale",        L"GetCenter",     L"GetAngle",     L"GetScale",    L"AddPoints3D"};
};

// Each test gets its own temporary folder and an XML model document in it, committed at once so
// there is a file on disk to reopen.
class ResultsCharts : public testing::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // mkdtemp overwrites the XXXXXX in place, so it needs the writable buffer of a std::string.
    std::string pattern = (fs::temp_directory_path() / "orvane-results-charts-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    model = std::make_unique<XmlSerializer>(fromUtf8((folder / "cluster.xml").string()), true, true);
    model->commit();
  }
  // The model is dropped before its folder is removed.
  void TearDown() override {
    model.reset();
    fs::remove_all(folder);
  }

  fs::path folder;
  std::unique_ptr<XmlSerializer> model;
  ComPtr<RecordingList> list = makeCom<RecordingList>();
};

// With 25 rows and a limit of 10, rows 0 to 9 are drawn, then the three basis events: 13 points,
// and a capacity of 13.
TEST_F(ResultsCharts, TheFirstRowsUpToTheLimitThenTheBasisEventsInTheirLevelsGroups) {
  testing::FakeChartPoints results(25, {0, 2, 3});
  fillResultCharts(*list, results, *model, 10);

  ASSERT_EQ(list->graphs.size(), 2u);
  for (const auto& [number, graph] : list->graphs) {
    SCOPED_TRACE(number);
    // The scaled chart takes the polar point, which the fake gives as the negated chart point. So
    // row 4 is at x 4 on one chart and at x -4 on the other.
    const double sign = number == kScaledChart ? -1.0 : 1.0;
    EXPECT_EQ(graph.title, number == kScaledChart ? kScaledChartTitle : kStandardChartTitle);
    EXPECT_EQ(graph.mode, 1);
    EXPECT_EQ(graph.capacity, 13);
    ASSERT_EQ(graph.points.size(), 13u);
    for (int row = 0; row < 10; ++row) {
      EXPECT_EQ(graph.points[row].x, sign * row) << "a mark's index is its row";
      EXPECT_EQ(graph.points[row].z, sign * 3 * row);
      EXPECT_EQ(graph.points[row].group, row % 4);
    }
    // Basis levels 0, 2 and 3 land in groups 4, 6 and 7, their level plus four. This gives eight
    // groups in all.
    const std::int32_t basisGroups[] = {4, 6, 7};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(graph.points[10 + j].x, sign * (100 + j));
      EXPECT_EQ(graph.points[10 + j].group, basisGroups[j]);
    }
    ASSERT_EQ(graph.groups.size(), 8u);
    // Level 2 against the basis events of level 2: the same colour, but the basis style is larger,
    // smooth and translucent.
    const RecordingList::Group medium = graph.groups[2], basisMedium = graph.groups[6];
    EXPECT_EQ(std::tie(medium.r, medium.g, medium.b, medium.size, medium.shape, medium.alpha),
              std::make_tuple(200, 200, 0, 3, 1, 255));
    EXPECT_FALSE(medium.smooth);
    EXPECT_EQ(std::tie(basisMedium.r, basisMedium.g, basisMedium.b, basisMedium.size, basisMedium.shape,
                       basisMedium.alpha),
              std::make_tuple(200, 200, 0, 16, 0, 80));
    EXPECT_TRUE(basisMedium.smooth);
    EXPECT_EQ(graph.dynamic, number == kScaledChart);
  }
  // Filling ends with the scaled chart selected.
  EXPECT_EQ(list->current, kScaledChart);
}

// With no limit all 25 rows are drawn, and without basis events their four groups are still made.
TEST_F(ResultsCharts, NoLimitShowsEveryRowAndAnUntrainedClusterOnlyItsEvents) {
  testing::FakeChartPoints results(25, {});
  fillResultCharts(*list, results, *model, 0);
  for (const auto& [number, graph] : list->graphs) {
    EXPECT_EQ(graph.points.size(), 25u);
    EXPECT_EQ(graph.groups.size(), 8u) << "the basis groups exist, empty";
  }
  list->calls.clear();
  // Only the log is cleared, so a count of 25 rather than 50 shows the fill clears the old points
  // itself.
  fillResultCharts(*list, results, *model, 0);
  EXPECT_EQ(list->graphs.at(0).points.size(), 25u) << "filling again replaces the points";
}

// A list of every event charts hundreds of thousands of points: each chart gets them in one call,
// which keeps the window's events waiting milliseconds, not a call a point, which kept them
// waiting seconds.
TEST_F(ResultsCharts, EachChartGetsItsPointsInOneCall) {
  // With 100000 rows and two basis events, the rows come in one AddPoints3D per chart, and each
  // basis event comes by AddPoint3D on both charts, which makes four calls. Row 99999 is in group
  // 99999 % 4, that is 3.
  testing::FakeChartPoints results(100000, {0, 1});
  fillResultCharts(*list, results, *model, 0);
  EXPECT_EQ(std::count(list->calls.begin(), list->calls.end(), L"AddPoints3D"), 2) << "the rows' points, per chart";
  EXPECT_EQ(std::count(list->calls.begin(), list->calls.end(), L"AddPoint3D"), 2 * 2) << "the two basis events";
  for (const auto& [number, graph] : list->graphs) {
    SCOPED_TRACE(number);
    ASSERT_EQ(graph.points.size(), 100002u);
    EXPECT_EQ(graph.points[99999].group, 99999 % 4);
    EXPECT_GE(graph.points[100001].group, kBasisEventGroupOffset);
  }
}

// A chart without a stored view gets automatic scaling on both axes, no rotation and the automatic
// centre.
TEST_F(ResultsCharts, AViewNeverStoredFitsTheWindowAndAStoredOneComesBackAfterReopening) {
  testing::FakeChartPoints results(3, {1});
  fillResultCharts(*list, results, *model, 0);
  const Properties3D automatic = automaticChartView();
  for (const auto& [number, graph] : list->graphs) {
    EXPECT_EQ(graph.view.HorAuto, 1);
    EXPECT_EQ(graph.view.VerAuto, 1);
    EXPECT_EQ(graph.view.xAngle, 0);
    EXPECT_EQ(graph.view.xCenter, automatic.xCenter);
  }

  // The recorded view is edited directly, as if the user had turned the chart. saveChartViews then
  // reads it back through GetCenter, GetAngle and GetScale.
  Properties3D& rotated = list->graphs.at(kScaledChart).view;
  rotated.xCenter = 1.5, rotated.yCenter = -2.0, rotated.zCenter = 0.25;
  rotated.xAngle = 30, rotated.yAngle = 45, rotated.zAngle = 350;
  rotated.HorAuto = 0, rotated.left = 10, rotated.right = 400, rotated.VerAuto = 0, rotated.top = 5, rotated.bottom = 300;
  const Properties3D expected = rotated;
  saveChartViews(*list, *model);
  EXPECT_EQ(list->current, kScaledChart);

  // The node is shown again: a new list, the model read from disk.
  model = std::make_unique<XmlSerializer>(fromUtf8((folder / "cluster.xml").string()), false, false);
  list = makeCom<RecordingList>();
  fillResultCharts(*list, results, *model, 0);
  const Properties3D back = list->graphs.at(kScaledChart).view;
  EXPECT_EQ(std::tie(back.xCenter, back.yCenter, back.zCenter), std::tie(expected.xCenter, expected.yCenter, expected.zCenter));
  EXPECT_EQ(std::tie(back.xAngle, back.yAngle, back.zAngle, back.HorAuto, back.left, back.right, back.VerAuto, back.top,
                     back.bottom),
            std::tie(expected.xAngle, expected.yAngle, expected.zAngle, expected.HorAuto, expected.left, expected.right,
                     expected.VerAuto, expected.top, expected.bottom));
  // The standard chart was not edited, so it stays automatic.
  EXPECT_EQ(list->graphs.at(kStandardChart).view.HorAuto, 1) << "chart 0 kept the view it had";
}

// Draws on the real control and writes one PNG per chart to /tmp to look at. Nothing is asserted
// beyond the control being created.
TEST_F(ResultsCharts, ScreenshotsOfBothChartsOnTheChartControl) {
  QWidget window;
  const ComPtr<Dispatch> view = createControl(L"Dotfield.DotfieldView", &window);
  ASSERT_TRUE(view);
  // Charting is switched on before any filling.
  callMethod(*view, L"SetChartEnable", {Variant(std::int32_t{1})});
  testing::FakeChartPoints results(40, {0, 2, 3});
  fillResultCharts(*view, results, *model, 0);
  QWidget* widget = controlOf(*view)->widget();
  widget->resize(640, 420);
  window.resize(640, 420);
  window.show();
  // Each chart is selected in turn and the widget grabbed, because the control shows only the
  // current graph.
  for (const std::int32_t chart : {kStandardChart, kScaledChart}) {
    callMethod(*view, L"SetCurrentGraph", {Variant(chart)});
    widget->grab().save(QStringLiteral("/tmp/orvane-results-chart-%1.png").arg(chart));
  }
}

}  // namespace
}  // namespace orvane
