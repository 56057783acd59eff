#include "controls/chart/chart_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/chart/chart_painter.h"

namespace orvane {
namespace {

// A 100 x 100 data area on a 200 x 100 pixel plot at (10, 20): 2 pixels per unit across, 1 down.
ChartViewport unitView() {
  ChartViewport v;
  setArea(v, 0, 0, 100, 100, false);
  return v;
}
const PixelRect kPlot{10, 20, 210, 120};

TEST(ChartMapping, DataPointsLandOnTheirPixels) {
  struct Case {
    double x, y;
    int px, py;
  } cases[] = {
      {0, 0, 10, 120},       // bottom left corner
      {100, 100, 210, 20},   // top right corner
      {50, 25, 110, 95},     // inside
      {0.4, 0.6, 10, 119},   // truncated, not rounded
  };
  for (const Case& c : cases) {
    const Pixel p = pixelOf(unitView(), kPlot, {}, c.x, c.y);
    EXPECT_EQ(p.x, c.px) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.py) << c.x << "," << c.y;
  }
  // The 3D scaling divides after shifting by its origin.
  const Pixel scaled = pixelOf(unitView(), kPlot, DrawScale{10, 20, 2, 0.5}, 50, 25);
  EXPECT_EQ(scaled.x, 50);   // (110 - 10) / 2
  EXPECT_EQ(scaled.y, 150);  // (95 - 20) / 0.5
}

TEST(ChartMapping, PointsOnTheViewEdgeAreShownAndJustOutsideAreNot) {
  const ChartViewport v = unitView();
  EXPECT_TRUE(v.shows(0, 0));
  EXPECT_TRUE(v.shows(100, 100));
  EXPECT_FALSE(v.shows(-1e-9, 50));
  EXPECT_FALSE(v.shows(50, 100 + 1e-9));
}

TEST(ChartArea, DegenerateSpansAreRaisedAndFarPointsDoNotOverflow) {
  ChartViewport v;
  setArea(v, 5, 6, 0, -3, false);
  EXPECT_DOUBLE_EQ(v.areaWidth, kMinimumAreaSpan);
  EXPECT_DOUBLE_EQ(v.areaHeight, kMinimumAreaSpan);
  EXPECT_DOUBLE_EQ(v.viewX, 5);
  const Pixel far = pixelOf(v, kPlot, {}, 1e300, -1e300);
  EXPECT_GT(far.x, 1000000);
  EXPECT_GT(far.y, 1000000);
}

TEST(ChartArea, DynamicAreaKeepsOneToOneAndStaysCentred) {
  ChartViewport v;
  setArea(v, 0, 0, 10, 10, true);
  fitAspect(v, kPlot);  // 200 x 100 pixels: the width must show 20 units
  showAll(v);
  EXPECT_NEAR(v.effectiveWidth() / kPlot.width(), v.effectiveHeight() / kPlot.height(), 1e-12);
  EXPECT_NEAR(v.effectiveWidth(), 20, 1e-12);
  EXPECT_NEAR(v.viewX + v.effectiveWidth() / 2, 5, 1e-12);  // centre of the area
  EXPECT_NEAR(v.viewY, 0, 1e-12);

  ChartViewport plain = unitView();
  fitAspect(plain, kPlot);
  EXPECT_DOUBLE_EQ(plain.widthFactor, 1);  // only dynamic areas are stretched
}

TEST(ChartZoom, ThePointUnderTheCursorBecomesTheCentre) {
  ChartViewport v = unitView();
  zoomTo(v, kPlot, 0.5, 60, 70);  // data (25, 50)
  EXPECT_DOUBLE_EQ(v.zoom, 0.5);
  EXPECT_NEAR(v.viewX + v.effectiveWidth() / 2, 25, 1e-9);
  EXPECT_NEAR(v.viewY + v.effectiveHeight() / 2, 50, 1e-9);
}

TEST(ChartZoom, ZoomOutStopsAtTen) {
  struct Case {
    double from, factor, expected;
  } cases[] = {{1, 2, 2}, {8, 2, 10}, {10, 2, 10}, {1, 0.5, 0.5}, {1, 0, 1}};
  for (const Case& c : cases) {
    ChartViewport v = unitView();
    v.zoom = c.from;
    zoomTo(v, kPlot, c.from * c.factor, 100, 50);
    EXPECT_DOUBLE_EQ(v.zoom, c.expected) << c.from << " x " << c.factor;
  }
}

TEST(ChartZoom, WheelNotchesScaleByAQuarterPowerOfTwo) {
  struct Case {
    int notches;
    double factor;
  } cases[] = {{0, 1}, {1, std::pow(2, -0.25)}, {-1, std::pow(2, 0.25)}, {4, 0.5}, {-4, 2}};
  for (const Case& c : cases) EXPECT_NEAR(wheelZoomFactor(c.notches), c.factor, 1e-7) << c.notches;
}

TEST(ChartPan, DataFollowTheCursor) {
  ChartViewport v = unitView();
  pan(v, kPlot, 20, 10);  // right by 10 units, down by 10 units
  EXPECT_DOUBLE_EQ(v.viewX, -10);
  EXPECT_DOUBLE_EQ(v.viewY, 10);
  pan(v, PixelRect{}, 20, 10);  // an empty plot does nothing
  EXPECT_DOUBLE_EQ(v.viewX, -10);
}

TEST(ChartScale, AutoIsIdentityAndZeroDivisorsAreGuarded) {
  const PixelRect client{0, 0, 404, 304};
  struct Case {
    RotationSettings s;
    double sx, sy;
  } cases[] = {
      {{.horAuto = 1, .left = 0, .right = 404, .verAuto = 1, .top = 0, .bottom = 304}, 1, 1},
      {{.left = 0, .right = 200, .top = 0, .bottom = 600}, 2, 0.5},
      {{.left = 7, .right = 7, .top = 3, .bottom = 3}, 1, 1},  // zero span
  };
  for (const Case& c : cases) {
    const DrawScale d = drawScaleOf(c.s, client);
    EXPECT_DOUBLE_EQ(d.scaleX, c.sx);
    EXPECT_DOUBLE_EQ(d.scaleY, c.sy);
  }
  EXPECT_DOUBLE_EQ(drawScaleOf({.left = 0, .right = 10}, PixelRect{0, 0, 4, 4}).scaleX, 1);  // result 0
}

TEST(ChartProjection, RowsOfKnownAngles) {
  const ProjectionRows zero = projectionRows(0, 0, 0);
  EXPECT_DOUBLE_EQ(zero.m1, 1);
  EXPECT_DOUBLE_EQ(zero.m5, 1);
  EXPECT_DOUBLE_EQ(zero.m3, 0);
  EXPECT_DOUBLE_EQ(zero.m6, 0);
  // Tilting by 90 degrees shows z where y was (up to the short pi).
  const ProjectionRows tilt = projectionRows(0, 90, 0);
  EXPECT_NEAR(tilt.m5, 0, 1e-5);
  EXPECT_NEAR(tilt.m6, -1, 1e-9);
  const ProjectionRows turn = projectionRows(90, 0, 0);
  EXPECT_NEAR(turn.m1, 0, 1e-5);
  EXPECT_NEAR(turn.m4, 1, 1e-9);
}

TEST(ChartProjection, PointsAxesAndAreaOfAProjection) {
  const ChartPoint3D points[] = {{1, 2, 0, 0}, {3, -1, 0, 1}, {-2, 4, 0, 0}};
  const Projection p = project(points, RotationSettings{});
  ASSERT_EQ(p.points.size(), 3u);
  EXPECT_DOUBLE_EQ(p.points[1].x, 3);
  EXPECT_DOUBLE_EQ(p.points[1].y, -1);
  EXPECT_EQ(p.points[1].group, 1);
  // Axes run from the centre by the largest coordinate; all z are 0, so Z gets length 1.
  EXPECT_DOUBLE_EQ(p.axes[1].x, 3);
  EXPECT_DOUBLE_EQ(p.axes[2].y, 4);
  EXPECT_NEAR(std::hypot(p.axes[3].x, p.axes[3].y), 0, 1e-12);  // seen end-on without a tilt
  // 5 % margins on each side of the points and axes (x -2 to 3, y -1 to 4).
  EXPECT_DOUBLE_EQ(p.areaX, -2 - 0.25);
  EXPECT_DOUBLE_EQ(p.areaWidth, 5 + 0.5);
  EXPECT_DOUBLE_EQ(p.areaY, -1 - 0.25);
  const ChartPoint3D far[] = {{5, 6, 0, 0}, {6, 7, 0, 0}};
  const Projection withAxes = project(far, RotationSettings{});  // the axes start at the origin
  EXPECT_DOUBLE_EQ(withAxes.areaX, 0 - 0.3);
  EXPECT_DOUBLE_EQ(withAxes.areaY, 0 - 0.35);

  RotationSettings tilted;
  tilted.angleY = 90;
  const Projection side = project(points, tilted);
  EXPECT_NEAR(std::hypot(side.axes[3].x, side.axes[3].y), 1, 1e-9);

  RotationSettings around;
  around.centerX = 10, around.centerY = 20, around.angleX = 180;
  const ChartPoint3D one[] = {{11, 20, 0, 0}};
  const Projection mirrored = project(one, around);  // turned half round the centre
  EXPECT_NEAR(mirrored.points[0].x, 9, 1e-5);
  EXPECT_NEAR(mirrored.points[0].y, 20, 1e-5);
  EXPECT_GT(mirrored.areaWidth, 0);  // a single point still gets an area
}

class ChartHitTest : public ::testing::Test {
 protected:
  // Every point of these tests is drawn at pixel (110, 70): data (50, 50).
  std::int32_t hit(std::vector<ChartPoint> points, int x, int y, DrawScale scale = {}) {
    return hitTest(points, groups, view, kPlot, scale, x, y);
  }
  ChartViewport view = unitView();
  std::vector<ChartGroup> groups = {
      {.size = 5, .shape = MarkShape::Ellipse, .smooth = true},   // 0
      {.size = 4, .shape = MarkShape::Square, .smooth = false},   // 1
      {.size = 5, .shape = MarkShape::Ellipse, .smooth = false},  // 2
  };
};

TEST_F(ChartHitTest, MarksAreHitInsideTheirFootprint) {
  struct Case {
    std::int32_t group;
    int dx, dy;
    bool hit;
  } cases[] = {
      {0, 0, 0, true},  {0, 2, 0, true},  {0, 3, 0, false}, {0, 2, 2, true}, {0, 2, 3, false},  // radius 3
      {1, -2, -2, true}, {1, 1, 1, true}, {1, -3, 0, false}, {1, 2, 0, false},  // covers -2..+1
  };
  for (const Case& c : cases)
    EXPECT_EQ(hit({{50, 50, c.group}}, 110 + c.dx, 70 + c.dy), c.hit ? 0 : -1)
        << "group " << c.group << " at " << c.dx << "," << c.dy;
}

TEST_F(ChartHitTest, PlainMarksWinAndTheTopmostSmoothMarkWins) {
  EXPECT_EQ(hit({{50, 50, 0}, {50, 50, 0}}, 110, 70), 1);             // later smooth on top
  EXPECT_EQ(hit({{50, 50, 2}, {50, 50, 0}}, 110, 70), 0);             // plain under smooth
  EXPECT_EQ(hit({{50, 50, 0}, {50, 50, 2}, {50, 50, 1}}, 110, 70), 1);  // first plain ends the walk
}

TEST_F(ChartHitTest, UnknownGroupsAndHiddenPointsAreNeverHit) {
  EXPECT_EQ(hit({{50, 50, 3}, {50, 50, -1}}, 110, 70), -1);
  view.viewX = 50.5;  // the point lies just left of the view
  EXPECT_EQ(hit({{50, 50, 0}}, 10, 70), -1);
}

TEST_F(ChartHitTest, UsesTheScalingOfTheDrawing) {
  const DrawScale scale{10, 20, 2, 0.5};  // (50, 50) is drawn at (50, 100)
  EXPECT_EQ(hit({{50, 50, 1}}, 50, 100, scale), 0);
  EXPECT_EQ(hit({{50, 50, 1}}, 110, 70, scale), -1);
}

TEST(ChartMarks, HalfSizes) {
  struct Case {
    int size, h1, h2;
  } cases[] = {{1, 0, 0}, {2, 1, 0}, {4, 2, 1}, {5, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(markExtent(c.size).h1, c.h1) << c.size;
    EXPECT_EQ(markExtent(c.size).h2, c.h2) << c.size;
  }
}

TEST(ChartNumbers, LeftAxisRunsFromNineTenthsDownToTheViewOrigin) {
  ChartViewport v;
  setArea(v, 2, 10, 4, 20, false);
  const std::vector<std::wstring> left = leftAxisNumbers(v);
  ASSERT_EQ(left.size(), 10u);
  EXPECT_EQ(left.front(), L"28.000");
  EXPECT_EQ(left.back(), L"10.000");
  const std::vector<std::wstring> bottom = bottomAxisNumbers(v);
  ASSERT_EQ(bottom.size(), 9u);
  EXPECT_EQ(bottom.front(), L"2.400");
  EXPECT_EQ(bottom.back(), L"5.600");
}

}  // namespace
}  // namespace orvane
