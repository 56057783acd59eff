/*
 * Drives the dotfield COM control by member name and checks its widget: the tab strip for the
 * table and numbered graphs, settings passed through by-reference arguments, bulk 3D points,
 * events to advised sinks, and a bound row source for the table, tips and double-clicks.
 * `NamedObject` serves as event sink and row source, answering only the members a test gives it.
 * Each test gets a fresh control whose view is 600×400 and shown. `call` routes through
 * `callMethod`, so arguments are converted as a COM client's would be.
 */
#include "controls/chart/dotfield_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTabBar>
#include <QTest>

#include "controls/gui/virtual_list_view.h"
#include "idl/chart_points.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/text_case.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/controls/gui/com_failure.h"
#include "tests/controls/gui/dispatch_row_source.h"

namespace orvane {
namespace {

using testing_gui::DispatchRowSource;
using testing_gui::failureOf;
using testing_gui::RecordingRowSource;

// Wraps the values in a one-dimensional safe array of variants, the form `setColumnHeaders` takes
// for names and widths.
Variant variantArray(std::vector<Variant> values) {
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(values.size()));
  array.data() = std::move(values);
  return Variant::fromArray(std::move(array));
}

// An object answering by name only the members a test gives it; each records its arguments
// and may write through them (events and call-backs take by-reference arguments).
class NamedObject final : public Dispatch {
 public:
  using Handler = std::function<Variant(std::span<const Variant>)>;
  // A member's DispId is its position plus one, so ids start at 1 and follow the order of `on`
  // calls.
  std::vector<std::pair<std::wstring, Handler>> members;
  std::vector<std::wstring> calls;

  void on(std::wstring name, Handler handler) { members.emplace_back(std::move(name), std::move(handler)); }

  std::optional<DispId> findName(std::wstring_view name) const override {
    // Names match without regard to case, and with a repeated name the first one added wins.
    for (std::size_t i = 0; i < members.size(); ++i)
      if (compareTextNoCase(members[i].first, name) == 0) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }
  Variant invoke(DispId id, InvokeFlags, std::span<const Variant> args) override {
    // An id that `findName` never gave is out of range for `members.at`, which throws.
    auto& [name, handler] = members.at(static_cast<std::size_t>(id - 1));
    calls.push_back(name);
    return handler(args);
  }
};

// Writes `text` into the caller's variable behind a by-reference argument and returns an empty
// Variant, so a handler can return the call's result directly.
Variant byRefText(const Variant& argument, const wchar_t* text) {
  Variant copy = argument;  // a by-reference value points at the caller's variable
  copy.deref() = Variant(std::wstring(text));
  return {};
}

class DotfieldViewTest : public ::testing::Test {
 protected:
  DotfieldViewTest() {
    view().resize(600, 400);
    view().show();
  }
  // The widget belongs to the COM control; tests reach the graphs, tab bar and list through it.
  DotfieldWidget& view() { return control->view(); }
  Variant call(const wchar_t* name, std::vector<Variant> args = {}) { return callMethod(*control, name, args); }
  static Variant i4(int v) { return Variant(std::int32_t{v}); }
  ComPtr<DispatchRowSource> bindRows(int rows) {
    // Every bound source has three columns; `recorded` keeps the source's state so tests can
    // change its row count and read the double-clicks it received.
    recorded = std::make_shared<RecordingRowSource>(rows, 3);
    auto source = makeCom<DispatchRowSource>(recorded);
    // Assigning `dataSource` is the way a client binds rows; the same source object is returned
    // for tests that need it.
    putProperty(*control, L"dataSource", Variant::fromDispatch(ComPtr<Unknown>(source)));
    return source;
  }
  // Fills graph n with one point at (50, 50) and shows it whole.
  ChartWidget& graphWithOnePoint(int n) {
    // Selecting a graph number creates that graph if it does not exist and makes it current.
    call(L"SetCurrentGraph", {i4(n)});
    call(L"SetGroupsSize", {i4(1)});
    // AddGroup takes colour bytes and further settings in this order; the colour 0,114,178 matches
    // the blue group of the chart tests.
    call(L"AddGroup", {Variant(std::uint8_t{0}), Variant(std::uint8_t{114}), Variant(std::uint8_t{178}), i4(7),
                       Variant(std::uint8_t{0}), Variant::fromBool(true), Variant(std::uint8_t{255})});
    call(L"SetPointsSize", {i4(10)});
    call(L"AddPoint", {Variant(50.0), Variant(50.0), i4(0)});
    call(L"SetArea", {Variant(0.0), Variant(0.0), Variant(100.0), Variant(100.0)});
    // Rendering once sets the viewport and plot rectangle that `pointPixel` needs.
    ChartWidget& chart = *view().currentGraph();
    chart.render();
    return chart;
  }
  // The pixel of the single point at data (50,50) under the chart's current view.
  QPoint pointPixel(ChartWidget& chart) {
    const Pixel p = pixelOf(chart.viewport(), chart.plotRect(), {}, 50, 50);
    return QPoint(p.x, p.y);
  }

  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
  ComPtr<DotfieldView> control = makeCom<DotfieldView>();
  std::shared_ptr<RecordingRowSource> recorded;
};

TEST_F(DotfieldViewTest, TabStripAppearsOnlyWhenThereIsAChoice) {
  // With neither list nor chart enabled there is no tab strip and no list widget.
  EXPECT_TRUE(view().tabBar()->isHidden());  // neither list nor chart: an empty window
  EXPECT_EQ(view().list(), nullptr);

  call(L"SetChartEnable", {i4(1)});
  call(L"SetCurrentGraph", {i4(0)});
  ChartWidget* first = view().currentGraph();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(view().tabBar()->isHidden());
  EXPECT_TRUE(first->isVisible());
  // With one graph and no list there is nothing to choose, so the graph takes the control's whole
  // rectangle.
  EXPECT_EQ(first->geometry(), view().rect());  // the chart fills the control

  // A second graph makes two tabs, and the strip takes room above the graphs.
  call(L"SetCurrentGraph", {i4(1)});
  EXPECT_FALSE(view().tabBar()->isHidden());
  EXPECT_EQ(view().tabBar()->count(), 2);
  EXPECT_LT(first->geometry().height(), view().height());  // below the strip
}

TEST_F(DotfieldViewTest, TabsSelectTheListOrTheirGraph) {
  call(L"SetListEnable", {i4(1)});
  // Enabling the list twice still makes only one Table tab: three tabs are one table and two
  // graphs.
  call(L"SetListEnable", {i4(1)});
  call(L"SetChartEnable", {i4(1)});
  call(L"SetCurrentGraph", {i4(0)});
  call(L"SetGraphTitle", {Variant(L"Sources")});
  call(L"SetCurrentGraph", {i4(1)});
  call(L"SetGraphTitle", {Variant(L"Destinations")});
  QTabBar& tabs = *view().tabBar();
  ASSERT_EQ(tabs.count(), 3);
  EXPECT_EQ(tabs.tabText(0), QStringLiteral("Table"));
  EXPECT_EQ(tabs.tabText(1), QStringLiteral("Sources"));
  EXPECT_EQ(tabs.tabText(2), QStringLiteral("Destinations"));

  tabs.setCurrentIndex(0);
  EXPECT_TRUE(view().list()->isVisible());
  EXPECT_FALSE(view().graphs().at(0)->isVisible());

  // The current tab decides which graph later members act on: `SetPointsSize` reaches graph 0
  // only.
  tabs.setCurrentIndex(1);  // the graph of the tab becomes current: later members go to it
  EXPECT_FALSE(view().list()->isVisible());
  EXPECT_TRUE(view().graphs().at(0)->isVisible());
  call(L"SetPointsSize", {i4(5)});
  EXPECT_EQ(view().graphs().at(0)->pointCapacity(), 5);
  EXPECT_EQ(view().graphs().at(1)->pointCapacity(), 0);
  EXPECT_EQ(call(L"GetPointsSize").i4(), 5);

  // Turning the list off removes its tab, and turning it on puts the Table tab back first.
  call(L"SetListEnable", {i4(0)});  // the Table tab goes; enabling again brings one back
  EXPECT_EQ(tabs.count(), 2);
  call(L"SetListEnable", {i4(1)});
  EXPECT_EQ(tabs.count(), 3);
  EXPECT_EQ(tabs.tabText(0), QStringLiteral("Table"));

  // Graph −1 is added as the fourth tab, after the existing ones, and is looked up by its number
  // in `graphs()`.
  call(L"SetCurrentGraph", {i4(-1)});  // a graph numbered -1 is a graph like any other
  EXPECT_EQ(tabs.count(), 4);
  tabs.setCurrentIndex(3);
  EXPECT_TRUE(view().graphs().at(-1)->isVisible());
  EXPECT_FALSE(view().list()->isVisible());
}

TEST_F(DotfieldViewTest, ChartMembersWithoutAGraphDoNothing) {
  for (const wchar_t* name : {L"ClearPoints", L"ClearGroups", L"ClearAxisPoints"}) EXPECT_NO_THROW(call(name));
  EXPECT_EQ(call(L"GetPointsCount").i4(), 0);
  // With no graph, HitTest answers −1, as a miss does.
  EXPECT_EQ(call(L"HitTest", {i4(1), i4(1)}).i4(), -1);
  EXPECT_NO_THROW(call(L"SetAngle", {i4(1), i4(2), i4(3)}));
  EXPECT_TRUE(view().graphs().empty());
}

TEST_F(DotfieldViewTest, SettingsRoundTripThroughByReferenceResults) {
  call(L"SetCurrentGraph", {i4(0)});
  call(L"SetGraphMode", {i4(1)});
  call(L"SetAngle", {i4(10), i4(20), i4(30)});
  call(L"SetCenter", {Variant(1.5), Variant(2.5), Variant(-3.0)});
  call(L"SetScale", {i4(0), i4(5), i4(500), i4(1), i4(6), i4(300)});
  // The getters write through by-reference arguments; the variables need not hold a value of the
  // right type beforehand.
  Variant a[3] = {i4(0), i4(0), i4(0)};
  call(L"GetAngle", {Variant::byRef(&a[0]), Variant::byRef(&a[1]), Variant::byRef(&a[2])});
  EXPECT_EQ(a[2].i4(), 30);
  Variant c[3];
  call(L"GetCenter", {Variant::byRef(&c[0]), Variant::byRef(&c[1]), Variant::byRef(&c[2])});
  EXPECT_DOUBLE_EQ(c[1].r8(), 2.5);
  Variant s[6];
  std::vector<Variant> refs;
  for (Variant& v : s) refs.push_back(Variant::byRef(&v));
  call(L"GetScale", refs);
  EXPECT_EQ(s[2].i4(), 500);
  EXPECT_EQ(s[3].i4(), 1);
  // A plain value where a by-reference argument is expected fails with DISP_E_TYPEMISMATCH.
  EXPECT_EQ(failureOf([&] { call(L"GetAngle", {i4(0), i4(0), i4(0)}); }), DISP_E_TYPEMISMATCH);
  // 300 does not fit the byte colour argument, so AddGroup fails with DISP_E_OVERFLOW.
  EXPECT_EQ(failureOf([&] {
              call(L"AddGroup", {i4(300), i4(0), i4(0), i4(5), i4(0), Variant::fromBool(false), i4(255)});
            }),
            DISP_E_OVERFLOW);
}

// A list of points handed over in one call is appended as AddPoint3D would append each: in
// order, after those there, up to the capacity.
TEST_F(DotfieldViewTest, AddPoints3DAppendsAListAsAddPoint3DDoesEachPoint) {
  call(L"SetCurrentGraph", {i4(0)});
  call(L"SetGraphMode", {i4(1)});
  // Capacity 4 with one point already added leaves room for three of the four listed points.
  call(L"SetPointsSize", {i4(4)});
  call(L"AddPoint3D", {Variant(1.0), Variant(2.0), Variant(3.0), i4(1)});
  auto list = makeCom<ChartPoints3D>();
  list->points = {{4, 5, 6, 2}, {7, 8, 9, 3}, {10, 11, 12, 0}, {13, 14, 15, 1}};
  call(L"AddPoints3D", {Variant::fromDispatch(ComPtr<Unknown>(list))});
  const auto& kept = view().currentGraph()->points3D();
  // The list is appended in order after (1,2,3): (4,5,6), (7,8,9) and (10,11,12); the fourth
  // listed point, (13,14,15), is dropped.
  ASSERT_EQ(kept.size(), 4u) << "the last one is past the capacity";
  EXPECT_EQ(kept[0].x, 1.0);
  EXPECT_EQ(kept[1].y, 5.0);
  EXPECT_EQ(kept[3].z, 12.0);
  EXPECT_EQ(kept[3].group, 0);
  EXPECT_FALSE(view().currentGraph()->render().isNull());
  // An argument that is not an object, or an object that is not a point list, fails with
  // DISP_E_TYPEMISMATCH.
  EXPECT_EQ(failureOf([&] { call(L"AddPoints3D", {i4(5)}); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(failureOf([&] { call(L"AddPoints3D", {Variant::fromDispatch(ComPtr<Unknown>(makeCom<NamedObject>()))}); }),
            DISP_E_TYPEMISMATCH);
}

TEST_F(DotfieldViewTest, DoubleClickGoesToTheSourceOrElseToTheEvent) {
  ChartWidget& chart = graphWithOnePoint(0);
  auto sink = makeCom<NamedObject>();
  std::vector<int> clicked;
  // The double-click event passes the point index by reference.
  sink->on(kChartDblClickEvent, [&](std::span<const Variant> args) {
    EXPECT_TRUE(args[0].isByRef());
    clicked.push_back(args[0].deref().i4());
    return Variant();
  });
  // The cookie identifies this sink for `unadvise`.
  const std::uint32_t cookie = control->advise(sink);
  emit chart.pointDoubleClicked(0);
  // The event is delivered through the event loop, so `processEvents` must run before the sink
  // sees it.
  QCoreApplication::processEvents();  // posted, as the window system would
  EXPECT_EQ(clicked, std::vector<int>{0});

  bindRows(3);
  // With a source bound, the double-click goes to the source and the event is not fired.
  emit chart.pointDoubleClicked(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked, std::vector<int>{0});  // no event with a source
  EXPECT_EQ(recorded->doubleClicked, std::vector<int>{0});
  control->unadvise(cookie);
  // A cookie already removed is refused with E_INVALIDARG.
  EXPECT_EQ(failureOf([&] { control->unadvise(cookie); }), E_INVALIDARG);
}

TEST_F(DotfieldViewTest, TooltipsAskTheEventSinksWhenNoSourceIsSet) {
  ChartWidget& chart = graphWithOnePoint(0);
  auto sink = makeCom<NamedObject>();
  const wchar_t* title = L"";
  // The sink fills the title and text through arguments 1 and 2; with an empty title the text is
  // empty as well.
  sink->on(kChartGetTipStringsEvent, [&](std::span<const Variant> args) {
    EXPECT_EQ(args[0].deref().i4(), 0);
    byRefText(args[1], title);
    return byRefText(args[2], title[0] ? L"membership 0.0123456" : L"");
  });
  control->advise(sink);
  // An empty answer shows no tip, though the sink was asked.
  EXPECT_FALSE(chart.showTipAt(pointPixel(chart)));  // an empty answer shows no tip
  title = L"10.0.0.7";
  EXPECT_TRUE(chart.showTipAt(pointPixel(chart)));
  EXPECT_EQ(sink->calls.size(), 2u);

  // With a source the source answers and the sinks are not asked.
  auto source = makeCom<NamedObject>();
  // The source must answer the members a row source needs before it is accepted; its tip handler
  // fills only the text.
  source->on(L"rowCount", [](std::span<const Variant>) { return Variant(std::int32_t{0}); });
  source->on(L"fetchRow", [](std::span<const Variant>) { return Variant::null(); });
  source->on(L"cacheHint", [](std::span<const Variant>) { return Variant(); });
  source->on(L"onGetTipStrings", [](std::span<const Variant> args) { return byRefText(args[2], L"from the source"); });
  putProperty(*control, L"dataSource", Variant::fromDispatch(ComPtr<Unknown>(source)));
  // The source's text alone is enough for a tip, and the sink's call count stays at 2.
  EXPECT_TRUE(chart.showTipAt(pointPixel(chart)));
  EXPECT_EQ(sink->calls.size(), 2u);
  EXPECT_EQ(source->calls.back(), L"onGetTipStrings");
}

TEST_F(DotfieldViewTest, TheTableShowsTheRowsOfItsSource) {
  // A source bound before the list exists is kept and shown once the list is made.
  bindRows(25);  // before the list exists: kept, and shown once the list is made
  call(L"RefreshNow");
  call(L"SetListEnable", {i4(1)});
  // Column names and widths come as two arrays of the same length.
  call(L"setColumnHeaders", {variantArray({Variant(L"Source"), Variant(L"Port"), Variant(L"Verdict")}),
                             variantArray({i4(150), i4(80), i4(170)})});
  VirtualListView& list = *view().list();
  EXPECT_EQ(list.model().rowCount(), 25);
  EXPECT_EQ(list.model().columns().size(), 3u);
  // The control reports a nonzero window handle.
  EXPECT_NE(toInt32(getProperty(*control, L"hWnd")), 0);
  recorded->rows = 40;
  // RefreshNow reads the row count from the source again: 25 becomes 40.
  call(L"RefreshNow");
  EXPECT_EQ(list.model().rowCount(), 40);
  EXPECT_EQ(list.model().data(list.model().index(7, 1), Qt::DisplayRole).toString(), QStringLiteral("r7c1"));

  // The second argument lists `cacheHint`; assigning this source fails with DISP_E_UNKNOWNNAME.
  auto lacking = makeCom<DispatchRowSource>(std::make_shared<RecordingRowSource>(5, 3),
                                            std::set<std::wstring>{L"cacheHint"});
  EXPECT_EQ(failureOf([&] {
              putProperty(*control, L"dataSource", Variant::fromDispatch(ComPtr<Unknown>(lacking)));
            }),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(list.model().rowCount(), 40);  // the previous source stays

  call(L"SetChartEnable", {i4(1)});
  graphWithOnePoint(0);
  view().tabBar()->setCurrentIndex(0);
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  view().grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/dotfield_table.png"));
}

TEST_F(DotfieldViewTest, TheTableSelectionIsReadAndSetThroughTheControl) {
  bindRows(50);
  // Without a list, SelectRow does nothing and nothing is selected.
  call(L"SelectRow", {i4(3)});  // no list yet: nothing to select
  EXPECT_TRUE(call(L"GetSelectedRows").isEmpty());
  call(L"SetListEnable", {i4(1)});
  VirtualListView& list = *view().list();
  call(L"SelectRow", {i4(45)});
  EXPECT_EQ(list.selectedRows(), std::vector<int>{45});
  // Selecting row 45 scrolls the list so the row is on the page.
  EXPECT_GT(list.topRow() + list.rowsPerPage(), 45);
  // The y coordinate is the middle of row 47 relative to the top visible row; Control adds it to
  // the selection.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                    QPoint(40, (47 - list.topRow()) * list.rowHeight() + list.rowHeight() / 2));
  const Variant selected = call(L"GetSelectedRows");
  // The selected rows come back as an array of variants in row order, here 45 and 47.
  ASSERT_EQ(selected.vt(), VT_ARRAY | VT_VARIANT);
  const std::vector<Variant>& rows = selected.array().data();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(toInt32(rows[0]), 45);
  EXPECT_EQ(toInt32(rows[1]), 47);
  call(L"ClearSelection");
  EXPECT_TRUE(call(L"GetSelectedRows").isEmpty());
}

}  // namespace
}  // namespace orvane
