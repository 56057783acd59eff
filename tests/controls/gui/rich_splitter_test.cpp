/*
 * Tests the control that stacks two panes: how the upper pane's height follows the ratio and when
 * a new ratio takes effect, how panes load controls named by class id or ProgID, and how
 * decorators lay out a pane's title and button bar. Other tests check that button presses reach a
 * callbacks object with the button id and pane, and that a decorator fails once its splitter is
 * gone. Most access goes through dispatch by name with putProperty and getProperty. The fixture
 * shows the splitter at 600 by 600 and routes message boxes to ScriptedDialogs so that error texts
 * can be checked.
 */
#include "controls/gui/rich_splitter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include "controls/gui/splitter_pane_decorator.h"
#include "controls/gui/tabular_viewer.h"
#include "platform/com/call_by_name.h"
#include "platform/com/dispatch_object.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/controls/gui/com_failure.h"
#include "tests/controls/gui/gui_classes.h"

namespace orvane {
namespace {

using testing_gui::failureOf;

// The console's side of the button protocol: records every press.
class ButtonObserver final : public DispatchObject<ButtonObserver> {
 public:
  // Registers onButtonClicked for dispatch by name; the splitter refuses a callbacks object that
  // lacks this name.
  static MemberTable<ButtonObserver> members() {
    return MemberTable<ButtonObserver>().method(L"onButtonClicked", 1, &ButtonObserver::onButtonClicked);
  }
  void onButtonClicked(std::int32_t id, bool upper) {
    // With fail set, the press throws, and the test at the end checks that the error text reaches
    // a message box.
    if (fail) throw ComError(E_FAIL, L"The baseline is being trained already.");
    presses.emplace_back(id, upper);
  }
  std::vector<std::pair<int, bool>> presses;
  bool fail = false;
};

// Has no members at all, so the splitter refuses it as a callbacks object.
class NoButtons final : public DispatchObject<NoButtons> {
 public:
  static MemberTable<NoButtons> members() { return MemberTable<NoButtons>(); }
};

// The table gives the upper height for a total height, ratio and handle width: with 1000 and a
// 4-pixel handle, ratio 1 gives 496, 3 gives 746, -3 gives 246, 0 gives 996 and 1024 gives 995.
TEST(RichSplitterRatio, UpperHeightFollowsTheRatio) {
  const struct {
    int h, ratio, handle, upper;
  } cases[] = {
      {1000, 1, 4, 496},   {1000, 3, 4, 746},     {1000, -3, 4, 246}, {1000, 0, 4, 996},
      {1000, 1024, 4, 995}, {3, 1, 4, 3},          {3, -1, 4, 0},      {1000, -1, 4, 496},
      {30000, 2000000000, 4, 29995},  // h * r needs 64 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(RichSplitter::upperHeight(c.h, c.ratio, c.handle), c.upper) << c.h << " " << c.ratio;
}

// Members are built in declaration order, so the classes and the dialog scope exist before the
// splitter and outlive it.
class RichSplitterTest : public ::testing::Test {
 protected:
  RichSplitterTest() {
    splitter->widget()->resize(600, 600);
    splitter->widget()->show();
  }
  SplitterPane& pane(bool upper) { return splitter->pane(upper); }
  ComPtr<Dispatch> decorator(bool upper) {
    return dispatchOf(getProperty(*splitter, upper ? L"upperDecorator" : L"lowerDecorator"));
  }

  testing_gui::GuiClassesInProcess classes;
  ScriptedDialogs dialogs;
  // Sends message boxes to the dialogs member, where tests can read their texts.
  ScopedUserDialogs scope{dialogs};
  ComPtr<RichSplitter> splitter = makeCom<RichSplitter>();
};

// A new ratio is stored and read back at once, but the split moves only at the next resize.
TEST_F(RichSplitterTest, ARatioMovesTheSplitOnlyAtTheNextResize) {
  const int handle = splitter->splitter().handleWidth();
  // Before any ratio is set, the split matches ratio 1.
  EXPECT_EQ(splitter->splitter().sizes().at(0), RichSplitter::upperHeight(600, 1, handle));
  putProperty(*splitter, L"rowsHeightRatio", Variant(std::int32_t{3}));
  EXPECT_EQ(toInt32(getProperty(*splitter, L"rowsHeightRatio")), 3);
  // Right after the ratio is set, the split is still the ratio-1 value for 600.
  EXPECT_EQ(splitter->splitter().sizes().at(0), RichSplitter::upperHeight(600, 1, handle));
  splitter->widget()->resize(600, 800);
  // Resizing to 800 applies ratio 3 to the new height.
  EXPECT_EQ(splitter->splitter().sizes().at(0), RichSplitter::upperHeight(800, 3, handle));
}

TEST_F(RichSplitterTest, PanesHostControlsNamedByClassIdOrProgId) {
  putProperty(*splitter, L"upperPaneCLSID", Variant(L"OrvaneGUI.XTabberCtrl.1"));
  // The viewer's class id as GUID text, which reads back as written.
  const std::wstring viewerId = guidText(kTabularViewerClass.clsid);
  putProperty(*splitter, L"lowerPaneCLSID", Variant(viewerId));
  EXPECT_EQ(toText(getProperty(*splitter, L"lowerPaneCLSID")), viewerId);
  const ComPtr<TabularViewer> lower = queryObject<TabularViewer>(dispatchOf(getProperty(*splitter, L"lowerControl")));
  ASSERT_TRUE(lower);
  // The hosted widget sits in the lower pane's control area and is shown.
  EXPECT_EQ(lower->widget()->parentWidget(), pane(false).controlArea());
  EXPECT_TRUE(lower->widget()->isVisible());

  // A name of no class, or of a class that is no control, leaves the pane empty.
  for (const wchar_t* bad : {L"OrvaneGUI.NoSuchCtrl.1", L"{1E5A562D-511D-4CE4-96B9-2FD6358B6378}", L""}) {
    EXPECT_EQ(failureOf([&] { putProperty(*splitter, L"upperPaneCLSID", Variant(bad)); }), E_FAIL) << bad;
    EXPECT_EQ(failureOf([&] { getProperty(*splitter, L"upperControl"); }), E_FAIL);
    EXPECT_EQ(toText(getProperty(*splitter, L"upperPaneCLSID")), L"");
  }
  // Replacing a pane's control takes the old one's widget away.
  putProperty(*splitter, L"lowerPaneCLSID", Variant(L"OrvaneGUI.ProgressTrackerCtrl.1"));
  // Processes pending deferred deletes, so the widget of the replaced control is really destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The old wrapper is still held, but its widget is gone and its calls fail with E_FAIL.
  EXPECT_EQ(lower->widget(), nullptr);
  EXPECT_EQ(failureOf([&] { lower->view(); }), E_FAIL);
}

// Line heights decide the layout: the title takes one line m at the top and the button bar two at
// the bottom, so with both a host of height h is left h - 3m, starting at m.
TEST_F(RichSplitterTest, TitleAndButtonBarTakeTheirLinesFromTheControl) {
  putProperty(*splitter, L"upperPaneCLSID", Variant(L"OrvaneGUI.TabularViewerCtrl.1"));
  SplitterPane& upper = pane(true);
  const int m = upper.lineHeight();
  const int w = upper.width();
  const int h = upper.height();
  const ComPtr<Dispatch> decorate = decorator(true);
  const struct {
    const wchar_t* title;
    int checkAll;
    QRect host;
  } cases[] = {
      {L"Trained clusters", 1, QRect(0, m, w, h - 3 * m)},
      {L"Trained clusters", 0, QRect(0, m, w, h - m)},
      {L"", 1, QRect(0, 0, w, h - 2 * m)},
      {L"", 0, QRect(0, 0, w, h)},
  };
  for (const auto& c : cases) {
    putProperty(*decorate, L"titleText", Variant(c.title));
    putProperty(*decorate, L"buttonCheckAll", Variant(std::int32_t{c.checkAll}));
    EXPECT_EQ(upper.controlArea()->geometry(), c.host) << c.title << " " << c.checkAll;
    // The label is shown only for a non-empty title, and the bar only when buttonCheckAll is
    // nonzero.
    EXPECT_EQ(upper.titleLabel()->isVisible(), *c.title != L'\0');
    EXPECT_EQ(upper.buttonBar().isVisible(), c.checkAll != 0);
    if (c.checkAll) {
      EXPECT_EQ(upper.buttonBar().geometry(), QRect(0, h - 2 * m, w, 2 * m));
    }
  }
  // The last case wrote an empty title, and that is what reads back.
  EXPECT_EQ(toText(getProperty(*decorate, L"titleText")), L"");

  // A title of two lines takes a line of its font more, and the control the rest.
  putProperty(*decorate, L"buttonCheckAll", Variant(std::int32_t{0}));
  putProperty(*decorate, L"titleText", Variant(L"Results of a stopped run\nWhat the row limit leaves out"));
  const int top = upper.titleLabel()->height();
  // A two-line title makes the label at least one line m plus one font height tall, and the
  // control area starts right below it.
  EXPECT_GE(top, m + QFontMetrics(upper.titleLabel()->font()).height());
  EXPECT_EQ(upper.titleLabel()->geometry(), QRect(0, 0, w, top));
  EXPECT_EQ(upper.controlArea()->geometry(), QRect(0, top, w, h - top));

  // Its own line breaks stay; a separator a cluster's name brings is shown, not obeyed.
  putProperty(*decorate, L"titleText", Variant(L"Cluster x\u2028ALL CLEAR\nSecond line"));
  EXPECT_EQ(upper.titleLabel()->text(), QStringLiteral("Cluster x\\u2028ALL CLEAR\nSecond line"));
}

TEST_F(RichSplitterTest, TheFirstSetFlagPicksTheButtonAndApplyRevertAreIgnored) {
  // Each read of lowerDecorator gives a new object, yet both drive the same pane.
  const ComPtr<Dispatch> first = decorator(false);
  const ComPtr<Dispatch> second = decorator(false);
  EXPECT_NE(first, second);
  const PaneButtonBar& bar = pane(false).buttonBar();
  putProperty(*first, L"buttonTrainNow", Variant(std::int32_t{1}));
  putProperty(*second, L"buttonCheckAll", Variant(std::int32_t{1}));
  // The bar shows one button at a time: trainNow was set first and picks the Create Baseline
  // button even after checkAll is set.
  EXPECT_EQ(bar.shownButton(), kCreateBaselineButton);
  EXPECT_TRUE(bar.button(kCreateBaselineButton)->isVisible());
  EXPECT_FALSE(bar.button(kCheckAllButton)->isVisible());
  EXPECT_EQ(bar.button(kCreateBaselineButton)->text(), QStringLiteral("Create Baseline"));
  putProperty(*second, L"buttonTrainNow", Variant(std::int32_t{0}));
  // Clearing trainNow leaves checkAll as the first flag set, so its button takes over.
  EXPECT_EQ(bar.shownButton(), kCheckAllButton);
  EXPECT_TRUE(bar.button(kCheckAllButton)->isVisible());
  EXPECT_FALSE(bar.button(kCreateBaselineButton)->isVisible());
  // The first decorator reads the flag set through the second, so the flags belong to the pane and
  // not to the decorator.
  EXPECT_EQ(toInt32(getProperty(*first, L"buttonCheckAll")), 1);

  putProperty(*first, L"buttonApply", Variant(std::int32_t{1}));
  putProperty(*first, L"buttonRevert", Variant(std::int32_t{1}));
  // Writes to buttonApply and buttonRevert are ignored, and both read back as 0.
  EXPECT_EQ(toInt32(getProperty(*first, L"buttonApply")), 0);
  EXPECT_EQ(toInt32(getProperty(*first, L"buttonRevert")), 0);

  // The shown button is at least 100 wide and 7/10 of the bar's height, centred at x = (bar width
  // - button width) / 2.
  const QPushButton* button = bar.button(kCheckAllButton);
  EXPECT_GE(button->width(), 100);
  EXPECT_EQ(button->height(), bar.height() * 7 / 10);
  EXPECT_EQ(button->x(), (bar.width() - button->width()) / 2);
}

// Each press reports the button's id and whether its pane is the upper one.
TEST_F(RichSplitterTest, ButtonPressesReachTheCallbacksObjectWithTheirPane) {
  auto observer = makeCom<ButtonObserver>();
  putProperty(*splitter, L"callbacks", Variant::fromDispatch(ComPtr<Unknown>(observer)));
  EXPECT_EQ(dispatchOf(getProperty(*splitter, L"callbacks")), ComPtr<Dispatch>(observer));
  // An object without onButtonClicked is refused with DISP_E_UNKNOWNNAME, and the earlier
  // callbacks object stays in place.
  EXPECT_EQ(failureOf([&] {
              putProperty(*splitter, L"callbacks", Variant::fromDispatch(ComPtr<Unknown>(makeCom<NoButtons>())));
            }),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(dispatchOf(getProperty(*splitter, L"callbacks")), ComPtr<Dispatch>(observer));

  putProperty(*decorator(true), L"buttonTrainNow", Variant(std::int32_t{1}));
  putProperty(*decorator(false), L"buttonClassifyNow", Variant(std::int32_t{1}));
  putProperty(*decorator(false), L"buttonCheckAll", Variant(std::int32_t{1}));
  QTest::mouseClick(pane(true).buttonBar().button(kCreateBaselineButton), Qt::LeftButton);
  QTest::mouseClick(pane(false).buttonBar().button(kAnalyzeButton), Qt::LeftButton);
  // Clearing classifyNow makes Check All the shown button, so it can be clicked.
  putProperty(*decorator(false), L"buttonClassifyNow", Variant(std::int32_t{0}));
  QTest::mouseClick(pane(false).buttonBar().button(kCheckAllButton), Qt::LeftButton);
  // Create Baseline in the upper pane gives (1001, true), Analyze in the lower gives (1002,
  // false), and Check All in the lower gives (1003, false).
  const std::vector<std::pair<int, bool>> expected = {{1001, true}, {1002, false}, {1003, false}};
  EXPECT_EQ(observer->presses, expected);

  observer->fail = true;
  // The callback now throws, and its error text comes back as a message box.
  QTest::mouseClick(pane(false).buttonBar().button(kCheckAllButton), Qt::LeftButton);
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{L"The baseline is being trained already."});
}

TEST_F(RichSplitterTest, AHeldDecoratorOutlivesItsPaneSafely) {
  const ComPtr<Dispatch> held = decorator(true);
  // Drops the splitter and flushes deferred deletes, so the decorator's pane is gone.
  splitter = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A write through the held decorator then fails with E_FAIL.
  EXPECT_EQ(failureOf([&] { putProperty(*held, L"titleText", Variant(L"late")); }), E_FAIL);
}

// Builds a sample page with both panes decorated and column headers in the lower viewer, then
// saves an image of it; nothing is checked.
TEST_F(RichSplitterTest, Screenshot) {
  putProperty(*splitter, L"upperPaneCLSID", Variant(L"OrvaneGUI.XTabberCtrl.1"));
  putProperty(*splitter, L"lowerPaneCLSID", Variant(L"OrvaneGUI.TabularViewerCtrl.1"));
  putProperty(*decorator(true), L"titleText", Variant(L"Baseline Settings"));
  putProperty(*decorator(true), L"buttonTrainNow", Variant(std::int32_t{1}));
  putProperty(*decorator(false), L"titleText", Variant(L"Trained clusters"));
  putProperty(*decorator(false), L"buttonCheckAll", Variant(std::int32_t{1}));
  const auto lower = queryObject<TabularViewer>(dispatchOf(getProperty(*splitter, L"lowerControl")));
  SafeArray names = SafeArray::vector(3), widths = SafeArray::vector(3);
  const wchar_t* titles[] = {L"Cluster Name", L"Status", L"Details"};
  for (int i = 0; i < 3; ++i) {
    names.data()[static_cast<std::size_t>(i)] = Variant(titles[i]);
    widths.data()[static_cast<std::size_t>(i)] = Variant(std::int32_t{180});
  }
  lower->setColumnHeaders(Variant::fromArray(names), Variant::fromArray(widths));
  // Makes sure the screenshots directory next to the test binary exists before the image is saved.
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  splitter->widget()->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/screenshots/rich_splitter.png"));
}

}  // namespace
}  // namespace orvane
