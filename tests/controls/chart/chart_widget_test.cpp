/*
 * Exercises the chart widget end to end: fixed lists of points, groups and axis points; 2D and
 * rotated 3D rendering checked by counting coloured pixels; the rotation pad and settings dialog;
 * menus, wheel, drag, double-click and tooltips. Each test gets a fresh 640×420 widget that is
 * already shown and holds the three colour-blind-safe groups, and it usually fills points before
 * calling `render()`. Pixel positions come from `pixelOf` with the chart's current viewport and
 * plot rectangle, so a test must render before it asks where a data point lands. Scripted dialogs
 * stand in for message boxes and menus throughout.
 */
#include "controls/chart/chart_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <random>

#include "platform/ui/scripted_dialogs.h"
#include "tests/qt_test_application.h"

namespace orvane {
namespace {

// Screenshots go to a `screenshots` folder beside the test executable; `mkpath` creates it on
// first use and does nothing when it already exists.
QString screenshotPath(const QString& name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// Colour-blind-safe group colours (blue, orange, bluish green), told apart by shape too.
const ChartGroup kGroups[] = {
    {.red = 0, .green = 114, .blue = 178, .alpha = 255, .size = 7, .shape = MarkShape::Ellipse, .smooth = true},
    {.red = 230, .green = 159, .blue = 0, .alpha = 255, .size = 6, .shape = MarkShape::Square, .smooth = false},
    {.red = 0, .green = 158, .blue = 115, .alpha = 200, .size = 8, .shape = MarkShape::Ellipse, .smooth = true},
};

// Counts pixels of a colour (within a tolerance) inside a rectangle of the picture.
int pixelsLike(const QImage& image, QRect where, QColor colour) {
  int count = 0;
  where = where.intersected(image.rect());
  // The rectangle is clipped first, so a box around a point near the picture's edge counts only
  // pixels that exist instead of reading outside the image.
  for (int y = where.top(); y <= where.bottom(); ++y)
    for (int x = where.left(); x <= where.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Each channel must differ by less than 40. Blue (0,114,178) against green (0,158,115)
      // differs by 44 in green and 63 in blue, so the two cluster colours are never counted as
      // each other.
      if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
          std::abs(c.blue() - colour.blue()) < 40)
        ++count;
    }
  return count;
}

// A square of side 2·radius+1 centred on the pixel: radius 15 gives a 31×31 box.
QRect aroundPixel(const Pixel& p, int radius) { return QRect(p.x - radius, p.y - radius, 2 * radius + 1, 2 * radius + 1); }

class ChartWidgetTest : public ::testing::Test {
 protected:
  // The group capacity is set before every `addGroup`, and after three groups a fourth is refused,
  // as `ListsKeepTheirCapacity` checks with `addGroup({})` returning -1.
  ChartWidgetTest() {
    chart.resize(640, 420);
    chart.show();
    for (const ChartGroup& g : kGroups) {
      chart.setGroupCapacity(3);
      chart.addGroup(g);
    }
  }
  // Three clusters of a hundred points each around (20, 20), (70, 30) and (45, 80).
  void fillClusters() {
    // A fixed seed makes every run draw the same clusters. A spread of 4 keeps almost all points
    // within 12 units of their centre, well inside the 15-pixel boxes the 2D screenshot test
    // searches.
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0, 4);
    const double centres[3][2] = {{20, 20}, {70, 30}, {45, 80}};
    // Capacity 300 is exactly three clusters of a hundred; without it `addPoint` would return -1
    // for each point.
    chart.setPointCapacity(300);
    for (int g = 0; g < 3; ++g)
      for (int i = 0; i < 100; ++i)
        chart.addPoint(centres[g][0] + spread(random), centres[g][1] + spread(random), g);
  }
  // Converts data coordinates to a widget pixel with an empty scale argument, as every 2D test
  // here does, so it is only valid after a render has set the viewport and plot rectangle.
  Pixel pixelOfData(double x, double y) {
    return pixelOf(chart.viewport(), chart.plotRect(), {}, x, y);
  }

  // Scripted dialogs replace the real user dialogs for the fixture's lifetime; `scope` is declared
  // after `dialogs` so it is built after the object it installs.
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
  ChartWidget chart;
};

// `addPoint` and `addAxisPoint` return the index of the new entry, or -1 once the list is full.
TEST_F(ChartWidgetTest, ListsKeepTheirCapacity) {
  chart.setPointCapacity(2);
  EXPECT_EQ(chart.addPoint(1, 1, 0), 0);
  EXPECT_EQ(chart.addPoint(2, 2, 0), 1);
  // The capacity is 2, so the third point is refused rather than growing the list.
  EXPECT_EQ(chart.addPoint(3, 3, 0), -1);
  chart.setPointCapacity(1);  // keeps the first
  EXPECT_EQ(chart.pointCount(), 1);
  EXPECT_EQ(chart.points()[0].x, 1);
  chart.setPointCapacity(0);
  EXPECT_EQ(chart.pointCount(), 0);
  EXPECT_EQ(chart.addPoint(1, 1, 0), -1);

  EXPECT_EQ(chart.groupCount(), 3);
  // The fixture already holds three groups, so a fourth is refused.
  EXPECT_EQ(chart.addGroup({}), -1);
  // The axis-point list holds four entries, indices 0 to 3; the fifth call returns -1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chart.addAxisPoint(i, i), i);
  EXPECT_EQ(chart.addAxisPoint(9, 9), -1);
}

TEST_F(ChartWidgetTest, TwoDimensionalScreenshotShowsClustersWhereTheyBelong) {
  fillClusters();
  chart.setArea(0, 0, 100, 100);
  // With numbers shown, room is kept for them to the left of the plot, which the last expectation
  // checks through `plotRect().left`.
  chart.setDisplayNumbers(true);
  const QImage picture = chart.render();
  // `render()` gives the image the expectations read; the grabbed widget is saved only for looking
  // at.
  chart.grab().save(screenshotPath(QStringLiteral("chart_2d.png")));

  const QColor blue(0, 114, 178), orange(230, 159, 0), green(0, 158, 115);
  // Each cluster's 31×31 box must hold more than 50 pixels of its own colour out of 961.
  EXPECT_GT(pixelsLike(picture, aroundPixel(pixelOfData(20, 20), 15), blue), 50);
  EXPECT_GT(pixelsLike(picture, aroundPixel(pixelOfData(70, 30), 15), orange), 50);
  EXPECT_GT(pixelsLike(picture, aroundPixel(pixelOfData(45, 80), 15), green), 50);
  // The blue cluster's box holds no orange at all, so groups are not drawn over one another's
  // positions.
  EXPECT_EQ(pixelsLike(picture, aroundPixel(pixelOfData(20, 20), 15), orange), 0);
  // Nothing coloured where no cluster lies (the legend sits top right).
  EXPECT_EQ(pixelsLike(picture, aroundPixel(pixelOfData(80, 75), 10), blue), 0);
  // The numbers lie left of the plot, not under the points.
  EXPECT_GT(chart.plotRect().left, 40);
}

// A chart of a million points draws a plain group's mark once a pixel, the last point's there:
// the picture every point drawn in order gives, at a pixel's worth of marks. Smooth groups blend,
// so each of their points is drawn.
TEST_F(ChartWidgetTest, APlainGroupDrawsTheLastMarkAPixelAndSmoothGroupsEveryPoint) {
  // Two opaque, non-smooth square groups and one translucent smooth group replace the fixture's
  // groups.
  const ChartGroup red{.red = 255, .green = 0, .blue = 0, .alpha = 255, .size = 5, .shape = MarkShape::Square, .smooth = false};
  const ChartGroup blue{.red = 0, .green = 0, .blue = 255, .alpha = 255, .size = 5, .shape = MarkShape::Square, .smooth = false};
  const ChartGroup haze{.red = 0, .green = 0, .blue = 0, .alpha = 60, .size = 9, .shape = MarkShape::Ellipse, .smooth = true};
  chart.clearGroups();
  for (const ChartGroup& g : {red, blue, haze}) chart.addGroup(g);
  constexpr int kCrowd = 1000000;
  // Room for the million crowd points plus the nine placed by hand afterwards.
  chart.setPointCapacity(kCrowd + 9);
  // The crowd: both plain groups in turn over a small corner of the area.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> corner(0, 10);
  // `i % 2` alternates red and blue, so both plain groups are spread over the same area of data
  // 0–10.
  for (int i = 0; i < kCrowd; ++i) chart.addPoint(corner(random), corner(random), i % 2);
  // On one pixel each: red, blue, red (red on top); blue, red, blue (blue on top).
  for (const int g : {0, 1, 0}) chart.addPoint(30, 50, g);
  for (const int g : {1, 0, 1}) chart.addPoint(60, 50, g);
  // Haze once, and twice on one pixel (darker).
  chart.addPoint(45, 20, 2);
  chart.addPoint(45, 80, 2);
  chart.addPoint(45, 80, 2);
  chart.setArea(0, 0, 100, 100);
  const QImage picture = chart.render();
  chart.grab().save(screenshotPath(QStringLiteral("chart_crowd.png")));

  const PixelRect plot = chart.plotRect();
  // At most one mark a pixel for each of the two plain groups, plus the nine points added after
  // the crowd.
  EXPECT_LE(chart.marksDrawn(), static_cast<std::size_t>(2 * plot.width() * plot.height() + 9));
  // A crowd of a million gives a bound of 100,000 marks, far above the few hundred pixels the
  // corner covers.
  EXPECT_LT(chart.marksDrawn(), static_cast<std::size_t>(kCrowd / 10)) << "the crowd covers a few hundred pixels";
  const auto colourAt = [&](double x, double y) {
    const Pixel at = pixelOfData(x, y);
    return picture.pixelColor(at.x, at.y);
  };
  // Exact colour equality holds because the square marks are opaque and the pixel lies inside the
  // last mark drawn there.
  EXPECT_EQ(colourAt(30, 50), QColor(255, 0, 0)) << "the last of the points on a pixel is on top";
  EXPECT_EQ(colourAt(60, 50), QColor(0, 0, 255));
  // Two haze marks at alpha 60 on one pixel blend to a darker colour than a single one.
  EXPECT_LT(colourAt(45, 80).lightness(), colourAt(45, 20).lightness()) << "a smooth group blends every point";
  // Even one haze mark darkens its pixel below full lightness.
  EXPECT_LT(colourAt(45, 20).lightness(), 255);
}

TEST_F(ChartWidgetTest, RotatedThreeDimensionalScreenshot) {
  // Mode 1 is the 3D mode, and `addPoint3D` is accepted only in it.
  chart.setMode(1);
  chart.setPointCapacity(300);
  std::mt19937 random(11);
  std::normal_distribution<double> spread(0, 3);
  // Group g is centred at (10+20g, 30−10g, 5+15g): (10,30,5), (30,20,20) and (50,10,35). The
  // rotation centre (30,20,20) is therefore group 1's centre.
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 100; ++i)
      chart.addPoint3D(10 + 20 * g + spread(random), 30 - 10 * g + spread(random), 5 + 15 * g + spread(random), g);
  RotationSettings view;
  view.centerX = 30, view.centerY = 20, view.centerZ = 20;
  view.angleX = 30, view.angleY = 60, view.angleZ = 20;
  chart.setSettings(view);
  const QImage picture = chart.render();
  chart.grab().save(screenshotPath(QStringLiteral("chart_3d.png")));

  // After a render the 2D point list holds the projections of the 3D points, one for each.
  ASSERT_EQ(chart.pointCount(), 300);  // the projection replaced the 2D points
  ASSERT_EQ(chart.axisPoints().size(), 4u);
  // Each group's projected centre is drawn in its colour.
  const QColor colours[] = {QColor(0, 114, 178), QColor(230, 159, 0), QColor(0, 158, 115)};
  // A 3D picture is scaled with the rotation settings over the whole widget, so pixel positions
  // need this scale instead of the empty one the 2D tests pass.
  const DrawScale scale = drawScaleOf(chart.settings(), {0, 0, chart.width(), chart.height()});
  for (int g = 0; g < 3; ++g) {
    double x = 0, y = 0;
    for (int i = 0; i < 100; ++i) {
      // Averaging the hundred projected points of group g gives the spot where that group's marks
      // gather.
      x += chart.points()[static_cast<std::size_t>(g * 100 + i)].x / 100;
      y += chart.points()[static_cast<std::size_t>(g * 100 + i)].y / 100;
    }
    // A 25×25 box (radius 12) around that spot must hold more than 30 pixels of the group's
    // colour.
    const Pixel centre = pixelOf(chart.viewport(), chart.plotRect(), scale, x, y);
    EXPECT_GT(pixelsLike(picture, aroundPixel(centre, 12), colours[g]), 30) << "group " << g;
  }
}

TEST_F(ChartWidgetTest, RefillingAThreeDimensionalChartReplacesEverything) {
  // The chart starts in 2D, where a 3D point is refused with -1.
  EXPECT_EQ(chart.addPoint3D(1, 2, 3, 0), -1);  // not 3D yet
  chart.setMode(0);
  EXPECT_FALSE(chart.is3D());
  chart.setPointCapacity(10);
  chart.setMode(1);
  EXPECT_EQ(chart.addPoint3D(1, 2, 3, 0), 0);
  EXPECT_EQ(chart.addPoint3D(4, 5, 6, 1), 1);
  chart.render();
  // Rendering projects the two 3D points into two 2D points.
  EXPECT_EQ(chart.pointCount(), 2);
  chart.clearPoints();
  chart.render();
  // Clearing the points drops the 3D list too, so the next render has nothing to project.
  EXPECT_EQ(chart.pointCount(), 0);  // the old 3D points are not projected again
  chart.addPoint3D(7, 8, 9, 0);      // a new point is projected at the next paint
  chart.render();
  ASSERT_EQ(chart.pointCount(), 1);
  // Under the default rotation settings the projected point keeps x = 7.
  EXPECT_DOUBLE_EQ(chart.points()[0].x, 7);
}

TEST_F(ChartWidgetTest, FirstProjectionMakesScalingAutomaticUnlessRestored) {
  chart.setMode(1);
  chart.setPointCapacity(1);
  chart.addPoint3D(1, 1, 1, 0);
  chart.render();
  RotationSettings s = chart.settings();
  // The first 3D render turns horizontal Auto on and sets the scaling span to the widget's size,
  // 640×420 from the fixture.
  EXPECT_EQ(s.horAuto, 1);
  EXPECT_EQ(s.right, 640);
  EXPECT_EQ(s.bottom, 420);

  // A second widget shows the other case: settings set before the first render are kept exactly,
  // Auto included.
  ChartWidget restored;
  restored.resize(300, 200);
  restored.setMode(1);
  RotationSettings stored;
  stored.left = 10, stored.right = 250, stored.top = 5, stored.bottom = 150, stored.angleZ = 45;
  restored.setSettings(stored);
  restored.render();
  // The restored settings come back unchanged, although the widget is only 300×200.
  EXPECT_EQ(restored.settings(), stored);
}

TEST_F(ChartWidgetTest, PadTurnsAtOnceAndTheDialogPushesWithinTheTimer) {
  chart.setMode(1);
  chart.setPointCapacity(1);
  chart.addPoint3D(10, 0, 0, 0);
  chart.render();
  ASSERT_NE(chart.rotationPad(), nullptr);
  ASSERT_NE(chart.settingsDialog(), nullptr);
  // The pad exists after the first 3D render but starts hidden.
  EXPECT_FALSE(chart.rotationPad()->isVisible());  // made hidden

  // Each click on button 1 turns one degree about X, so three clicks give angleX 3.
  for (int i = 0; i < 3; ++i) chart.rotationPad()->button(1)->click();  // X+
  EXPECT_EQ(chart.settings().angleX, 3);
  chart.render();
  // The pad applies at once: the next render already shows y = 10·sin 3° ≈ 0.523.
  EXPECT_NEAR(chart.points()[0].y, 10 * std::sin(3 * 3.14159 / 180), 1e-9);  // turned already

  RotationSettingsDialog& dialog = *chart.settingsDialog();
  // Typing into a dialog field changes only the field; the chart keeps the old angle until
  // `pushIfChanged`.
  dialog.angleField(0)->setValue(90);  // typed: no redraw until the push
  chart.render();
  EXPECT_NEAR(chart.points()[0].y, 10 * std::sin(3 * 3.14159 / 180), 1e-9);
  dialog.pushIfChanged();
  chart.render();
  // After the push the 90° angle gives y = 10·sin 90° = 10.
  EXPECT_NEAR(chart.points()[0].y, 10, 1e-4);

  dialog.show();
  chart.rotationPad()->show();
  dialog.grab().save(screenshotPath(QStringLiteral("rotation_dialog.png")));
  chart.rotationPad()->grab().save(screenshotPath(QStringLiteral("rotation_pad.png")));
}

// The check runs only when a field's editing is finished; typing an out-of-order value shows no
// message.
TEST_F(ChartWidgetTest, ScalingIsCheckedWhenCommitted) {
  chart.setMode(1);
  chart.render();
  RotationSettingsDialog& dialog = *chart.settingsDialog();
  // `autoBox(true)` is the horizontal Auto box and `autoBox(false)` the vertical one, judging by
  // the fields they enable.
  dialog.autoBox(true)->click();  // Auto off
  EXPECT_TRUE(dialog.scalingField(0)->isEnabled());
  dialog.scalingField(1)->setValue(400);
  dialog.scalingField(0)->setValue(500);
  EXPECT_TRUE(dialogs.messageTexts().empty());  // not while typing
  // Finishing the edit with field 0 at 500 and field 1 at 400 pulls field 0 back to 399, one below
  // field 1, and reports the horizontal scaling error once.
  emit dialog.scalingField(0)->editingFinished();
  EXPECT_EQ(dialog.scalingField(0)->value(), 399);
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{kHorizontalScalingError});

  dialog.autoBox(false)->click();  // vertical Auto off
  dialog.scalingField(2)->setValue(420);
  // Finishing the edit of field 3 also checks field 2 against it, so field 2's 420 becomes 419 and
  // the vertical error is reported.
  emit dialog.scalingField(3)->editingFinished();
  EXPECT_EQ(dialog.scalingField(2)->value(), 419);
  EXPECT_EQ(dialogs.messageTexts().back(), kVerticalScalingError);

  // With Auto on again the fields are disabled and show the widget's width span, 0 to 640.
  dialog.autoBox(true)->click();  // Auto on again: the client's span, not editable
  EXPECT_FALSE(dialog.scalingField(0)->isEnabled());
  EXPECT_EQ(dialog.scalingField(0)->value(), 0);
  EXPECT_EQ(dialog.scalingField(1)->value(), 640);
}

TEST_F(ChartWidgetTest, SettingsDialogKeepsTheValuesTheProgramSet) {
  RotationSettingsDialog dialog;
  // The values are far outside what the spin boxes are likely to show, yet `values()` must return
  // exactly what the program set.
  dialog.setCenter(0.00012345, 5e12, -3.5);
  dialog.setAngles(40000, -40000, 45);
  dialog.setScaling(0, -50000, 50000, 0, 10, 20);
  const RotationSettings kept = dialog.values();
  EXPECT_EQ(kept.centerX, 0.00012345);
  EXPECT_EQ(kept.centerY, 5e12);
  EXPECT_EQ(kept.centerZ, -3.5);
  EXPECT_EQ(kept.angleX, 40000);
  EXPECT_EQ(kept.angleY, -40000);
  EXPECT_EQ(kept.left, -50000);
  EXPECT_EQ(kept.right, 50000);
  // The fields show them (the centre with its three decimals) ...
  EXPECT_EQ(dialog.angleField(0)->value(), 40000);
  // The centre field holds 5e12 as set, not a value rounded or clamped for display.
  EXPECT_EQ(dialog.centerField(1)->value(), 5e12);
  // ... and an edit of one field changes that value only.
  dialog.angleField(2)->setValue(90);
  EXPECT_EQ(dialog.values().angleZ, 90);
  EXPECT_EQ(dialog.values().centerX, 0.00012345);
  EXPECT_EQ(dialog.values().angleX, 40000);
  dialog.centerField(0)->setValue(1.25);
  EXPECT_EQ(dialog.values().centerX, 1.25);
}

TEST_F(ChartWidgetTest, MenusZoomAndShowTheDialog) {
  fillClusters();
  chart.setArea(0, 0, 100, 100);
  chart.render();
  // The scripted menu answers the next popup with `kZoomIn`, and the menu it was shown is recorded
  // in `dialogs.menus`.
  dialogs.menuChoices = {kZoomIn};
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 200), chart.mapToGlobal(QPoint(300, 200)));
  QCoreApplication::sendEvent(&chart, &menu);
  // Zoom In halves the zoom from 1 to 0.5.
  EXPECT_DOUBLE_EQ(chart.viewport().zoom, 0.5);
  ASSERT_EQ(dialogs.menus.size(), 1u);
  EXPECT_EQ(dialogs.menus[0].size(), 8u);  // the Zoom submenu is one item; no 3D items in 2D

  chart.runCommand(kZoom1000);
  chart.runCommand(kZoomOut);
  // Zoom Out doubles, so `kZoom1000` followed by one Zoom Out lands on 0.2.
  EXPECT_DOUBLE_EQ(chart.viewport().zoom, 0.2);
  // Six more doublings from 0.2 would reach 12.8, so the zoom stops at 10.
  for (int i = 0; i < 6; ++i) chart.runCommand(kZoomOut);
  EXPECT_DOUBLE_EQ(chart.viewport().zoom, 10);
  // Show All returns the zoom to 1.
  chart.runCommand(kShowAll);
  EXPECT_DOUBLE_EQ(chart.viewport().zoom, 1);

  chart.setMode(1);
  chart.render();
  dialogs.menuChoices = {kProperties};
  QCoreApplication::sendEvent(&chart, &menu);
  // In 3D the menu has 11 top-level items instead of 8.
  EXPECT_EQ(dialogs.menus.back().size(), 11u);
  ASSERT_NE(chart.settingsDialog(), nullptr);
  EXPECT_TRUE(chart.settingsDialog()->isVisible());
  // Rejecting only hides the dialog, so `kProperties` shows the same object again.
  chart.settingsDialog()->reject();  // Close hides; the same dialog shows again
  RotationSettingsDialog* first = chart.settingsDialog();
  chart.runCommand(kProperties);
  EXPECT_EQ(chart.settingsDialog(), first);
  EXPECT_TRUE(first->isVisible());
  // `kRotationPad` toggles the pad: the first call shows it and the second hides it.
  chart.runCommand(kRotationPad);
  EXPECT_TRUE(chart.rotationPad()->isVisible());
  chart.runCommand(kRotationPad);
  EXPECT_FALSE(chart.rotationPad()->isVisible());
  // Hiding the chart also hides its settings dialog.
  chart.hide();
  EXPECT_FALSE(first->isVisible());
}

TEST_F(ChartWidgetTest, WheelStepsAddUpToNotches) {
  chart.setArea(0, 0, 100, 100);
  chart.render();
  const auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(300, 200), chart.mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &event);
  };
  // A wheel notch is 120; half a notch does not zoom yet.
  wheel(60);
  EXPECT_DOUBLE_EQ(chart.viewport().zoom, 1);
  // The second half completes one notch upward, which zooms in by 2^-0.25 ≈ 0.841.
  wheel(60);
  EXPECT_NEAR(chart.viewport().zoom, std::pow(2, -0.25), 1e-7);
  // −240 is two notches outward, 2^0.5, so the zoom becomes 2^-0.25·2^0.5 = 2^0.25.
  wheel(-240);
  EXPECT_NEAR(chart.viewport().zoom, std::pow(2, 0.25), 1e-7);
}

TEST_F(ChartWidgetTest, PanAndDoubleClickAndTooltip) {
  chart.setPointCapacity(1);
  chart.addPoint(50, 50, 1);
  chart.setArea(0, 0, 100, 100);
  chart.render();
  const Pixel at = pixelOfData(50, 50);
  const QPoint point(at.x, at.y);

  // `pointDoubleClicked` carries the index of the point under the cursor.
  QSignalSpy clicked(&chart, &ChartWidget::pointDoubleClicked);
  QTest::mouseDClick(&chart, Qt::LeftButton, {}, point);
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0][0].toInt(), 0);
  // Forty pixels to the right of the point no point is hit, and no signal is sent.
  QTest::mouseDClick(&chart, Qt::LeftButton, {}, point + QPoint(40, 0));
  EXPECT_EQ(clicked.count(), 1);  // no point there

  std::vector<int> asked;
  bool answer = false;
  // The provider gets the point index and fills title and text; its return value decides whether a
  // tip is shown.
  chart.setTipProvider([&](std::int32_t p, std::wstring& title, std::wstring& text) {
    asked.push_back(p);
    title = L"10.0.0.7";
    text = L"membership 0.0123456";
    return answer;
  });
  // The provider is asked, but returning false shows no tip.
  EXPECT_FALSE(chart.showTipAt(point));  // asked, but no tip wanted
  answer = true;
  EXPECT_TRUE(chart.showTipAt(point));
  EXPECT_FALSE(chart.showTipAt(point + QPoint(40, 0)));
  // Only the two calls over the point reached the provider; where no point is hit it is not asked.
  EXPECT_EQ(asked, (std::vector<int>{0, 0}));

  const double before = chart.viewport().viewX;
  // Pressing, moving 50 pixels right with the button held, and releasing drags the view.
  QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 100), chart.mapToGlobal(QPointF(150, 100)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&chart, &move);
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(150, 100));
  // Dragging right moves the data right on screen, so the view's left edge moves to smaller data
  // values.
  EXPECT_LT(chart.viewport().viewX, before);  // dragged right: the data follow
}

}  // namespace
}  // namespace orvane
