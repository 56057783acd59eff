/*
 * Tests TabularViewer, the control that exposes a VirtualListView through properties and methods
 * called by name. The fixture shows the view at a fixed size and routes dialogs and menus to
 * ScriptedDialogs for the life of each test. bindRows puts a DispatchRowSource, backed by a
 * three-column RecordingRowSource, into dataSource; setColumns then gives the list its columns.
 * The tests check which names a source must answer to, how menus and their commands reach the
 * source, what setColumnHeaders accepts, how image list handles are held, and the plain properties
 * and refresh.
 */
#include "controls/gui/tabular_viewer.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QTest>

#include "platform/com/call_by_name.h"
#include "platform/com/handle_table.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/controls/gui/com_failure.h"
#include "tests/controls/gui/dispatch_row_source.h"
#include "tests/controls/gui/property_test_support.h"

namespace orvane {
namespace {

using testing_gui::DispatchRowSource;
using testing_gui::RecordingRowSource;

using testing::variantArray;

using testing_gui::failureOf;

class TabularViewerTest : public ::testing::Test {
 protected:
  TabularViewerTest() {
    // A fixed size keeps the rows rowPoint aims at on screen.
    viewer->view().resize(520, 300);
    viewer->view().show();
  }
  // without names the members the DispatchRowSource leaves out. recorded is replaced on each call,
  // so checks on it refer to the last bound source.
  ComPtr<DispatchRowSource> bindRows(int rows, std::set<std::wstring> without = {}) {
    recorded = std::make_shared<RecordingRowSource>(rows, 3);
    auto source = makeCom<DispatchRowSource>(recorded, std::move(without));
    putProperty(*viewer, L"dataSource", Variant::fromDispatch(ComPtr<Unknown>(source)));
    return source;
  }
  void setColumns() {
    callMethod(*viewer, L"setColumnHeaders",
               {variantArray({Variant(L"Source"), Variant(L"Destination"), Variant(L"Verdict")}),
                variantArray({Variant(std::int32_t{150}), Variant(std::int32_t{150}), Variant(L"170")})});
  }
  QPoint rowPoint(int row) const {
    VirtualListView& list = viewer->view();
    // Middle of the row in viewport pixels, counted from the top visible row; for row 4, top row 0
    // and row height 20: (4-0)*20+10 = 90.
    return QPoint(60, (row - list.topRow()) * list.rowHeight() + list.rowHeight() / 2);
  }

  ScriptedDialogs dialogs;
  // Installs dialogs as the user dialogs while the fixture lives; members are destroyed in reverse
  // order, so viewer goes before scope and dialogs.
  ScopedUserDialogs scope{dialogs};
  ComPtr<TabularViewer> viewer = makeCom<TabularViewer>();
  std::shared_ptr<RecordingRowSource> recorded;
};

TEST_F(TabularViewerTest, ASourceIsBoundByNameAndARefusedOneChangesNothing) {
  const ComPtr<DispatchRowSource> first = bindRows(40);
  setColumns();
  EXPECT_EQ(viewer->view().model().rowCount(), 40);
  EXPECT_EQ(dispatchOf(getProperty(*viewer, L"dataSource")), ComPtr<Dispatch>(first));

  // Each of these three names is required: a source lacking one is refused with
  // DISP_E_UNKNOWNNAME, and the first source stays bound with its 40 rows.
  for (const wchar_t* required : {L"rowCount", L"fetchRow", L"cacheHint"}) {
    auto lacking = makeCom<DispatchRowSource>(std::make_shared<RecordingRowSource>(5, 3),
                                              std::set<std::wstring>{required});
    EXPECT_EQ(failureOf([&] {
                putProperty(*viewer, L"dataSource", Variant::fromDispatch(ComPtr<Unknown>(lacking)));
              }),
              DISP_E_UNKNOWNNAME)
        << required;
    EXPECT_EQ(dispatchOf(getProperty(*viewer, L"dataSource")), ComPtr<Dispatch>(first));
    EXPECT_EQ(viewer->view().model().rowCount(), 40);
  }
  // Over the whole test, nothing made the viewer call cacheHint on the bound source.
  EXPECT_TRUE(std::find(first->calls.begin(), first->calls.end(), "cacheHint") == first->calls.end());
}

TEST_F(TabularViewerTest, ASourceWithoutTheOptionalNamesStillShowsItsRows) {
  // Every name of kListProtocolNames from index 3 on is left out, treating them as optional.
  std::set<std::wstring> optional(testing_gui::kListProtocolNames.begin() + 3,
                                  testing_gui::kListProtocolNames.end());
  const ComPtr<DispatchRowSource> source = bindRows(10, optional);
  setColumns();
  putProperty(*viewer, L"checkboxes", Variant::fromBool(true));
  auto images = makeCom<ImageList>(QSize(16, 16));
  QPixmap dot(16, 16);
  dot.fill(Qt::darkGreen);
  images->add(QIcon(dot));
  putProperty(*viewer, L"imageList", Variant(static_cast<std::int32_t>(handleOf(*images))));
  VirtualListModel& model = viewer->view().model();
  EXPECT_EQ(model.data(model.index(3, 1), Qt::DisplayRole).toString(), QStringLiteral("r3c1"));
  EXPECT_EQ(model.data(model.index(3, 0), Qt::CheckStateRole), QVariant(Qt::Unchecked));
  EXPECT_FALSE(model.data(model.index(3, 0), Qt::DecorationRole).value<QIcon>().isNull())
      << "a source without getImageIndex shows image 0";
  // A double click, Space and a context menu must not reach any missing name: the loop below
  // allows only rowCount and fetchRow, and no dialog or menu may open.
  QTest::mouseDClick(viewer->view().viewport(), Qt::LeftButton, {}, rowPoint(2));
  QTest::keyClick(&viewer->view(), Qt::Key_Space);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, rowPoint(1), viewer->view().viewport()->mapToGlobal(rowPoint(1)));
  QCoreApplication::sendEvent(viewer->view().viewport(), &menu);
  for (const std::string& call : source->calls) EXPECT_TRUE(call == "rowCount" || call == "fetchRow") << call;
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.menus.empty());
}

TEST_F(TabularViewerTest, MenusAreFilledByNameAndCommandsComeBackWithTheRow) {
  const ComPtr<DispatchRowSource> source = bindRows(10);
  setColumns();
  source->showMenu = true;
  // An entry with empty text and command 0 becomes a separator, as the check on the second entry
  // shows.
  source->menuItems = {{L"Event Properties...", 7}, {L"", 0}, {L"Mark as Good", 8}};
  dialogs.menuChoices = {8};
  QContextMenuEvent menu(QContextMenuEvent::Mouse, rowPoint(4), viewer->view().viewport()->mapToGlobal(rowPoint(4)));
  QCoreApplication::sendEvent(viewer->view().viewport(), &menu);
  ASSERT_EQ(dialogs.menus.size(), 1u);
  ASSERT_EQ(dialogs.menus[0].size(), 3u);
  EXPECT_EQ(dialogs.menus[0][0].text, L"Event Properties...");
  EXPECT_TRUE(dialogs.menus[0][1].separator);
  // The pair is the chosen command 8 and row 4, the row hit by the right click.
  const std::vector<std::pair<int, int>> commands = {{8, 4}};
  EXPECT_EQ(recorded->menuCommands, commands);
}

TEST_F(TabularViewerTest, ColumnHeadersTakeListsOfValuesOnly) {
  bindRows(3);
  setColumns();
  VirtualListView& list = viewer->view();
  ASSERT_EQ(list.model().columnCount(), 3);
  EXPECT_EQ(list.header()->sectionSize(2), 170);
  EXPECT_EQ(list.model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Destination"));

  // An array of BSTR rather than of Variants, which setColumnHeaders refuses as a type mismatch.
  SafeArray texts(VT_BSTR, {{2, 0}});
  // Empty Variants for both lists are accepted (S_OK). Names that are not a list, a typed array,
  // or a width text that is not a number are type mismatches. Lists of different lengths give
  // E_INVALIDARG. A width text like "170" is accepted, as the section size check above shows.
  const struct {
    Variant names, widths;
    HRESULT hr;
  } cases[] = {
      {Variant(), Variant(), S_OK},
      {Variant(L"Source"), variantArray({Variant(std::int32_t{10})}), DISP_E_TYPEMISMATCH},
      {Variant::fromArray(texts), variantArray({Variant(std::int32_t{1}), Variant(std::int32_t{2})}),
       DISP_E_TYPEMISMATCH},
      {variantArray({Variant(L"a"), Variant(L"b")}), variantArray({Variant(std::int32_t{1})}), E_INVALIDARG},
      {variantArray({Variant(L"a")}), variantArray({Variant(L"wide")}), DISP_E_TYPEMISMATCH},
  };
  for (const auto& c : cases) {
    // Columns are set again first, so every case, failing or not, is seen to leave 0 columns.
    setColumns();
    EXPECT_EQ(failureOf([&] { callMethod(*viewer, L"setColumnHeaders", {c.names, c.widths}); }), c.hr);
    EXPECT_EQ(list.model().columnCount(), 0) << "columns left after " << c.hr;
  }
}

// imageList and headerImageList take the handle of an ImageList, and the viewer holds a reference
// while it is bound.
TEST_F(TabularViewerTest, ImageListsAreHandlesTheOwnerKeeps) {
  auto items = makeCom<ImageList>(QSize(16, 16));
  auto headers = makeCom<ImageList>(QSize(16, 16));
  QPixmap dot(16, 16);
  dot.fill(Qt::red);
  items->add(QIcon(dot));
  putProperty(*viewer, L"imageList", Variant(static_cast<std::int32_t>(handleOf(*items))));
  putProperty(*viewer, L"headerImageList", Variant(static_cast<std::int32_t>(handleOf(*headers))));
  // imageList reads back as empty, and headerImageList cannot be read at all.
  EXPECT_TRUE(getProperty(*viewer, L"imageList").isEmpty());
  EXPECT_EQ(failureOf([&] { getProperty(*viewer, L"headerImageList"); }), DISP_E_MEMBERNOTFOUND);
  // A number that is no known handle is refused with E_INVALIDARG.
  EXPECT_EQ(failureOf([&] { putProperty(*viewer, L"imageList", Variant(std::int32_t{999999})); }),
            E_INVALIDARG);
  // Two references: the test's own pointer and the viewer's.
  EXPECT_EQ(items->referenceCount(), 2u);

  viewer = nullptr;
  // Processes deferred deletions so the viewer's references are gone before the counts are
  // checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(items->referenceCount(), 1u);
  EXPECT_EQ(headers->referenceCount(), 1u);
  // The image list and its image outlive the viewer.
  EXPECT_FALSE(items->image(0).isNull());
}

TEST_F(TabularViewerTest, PropertiesAndRefreshByName) {
  bindRows(10);
  setColumns();
  putProperty(*viewer, L"isReadonly", Variant::fromBool(true));
  putProperty(*viewer, L"checkboxes", Variant::fromBool(true));
  EXPECT_TRUE(toBool(getProperty(*viewer, L"isReadonly")));
  EXPECT_TRUE(toBool(getProperty(*viewer, L"checkboxes")));
  const auto handle = toInt32(getProperty(*viewer, L"hWnd"));
  // hWnd is a handle that HandleTable maps back to this very viewer.
  EXPECT_EQ(&HandleTable::instance().objectOf(handle), viewer.get());

  // The grown row count reaches the view only through RefreshNow.
  recorded->rows = 25;
  callMethod(*viewer, L"RefreshNow");
  EXPECT_EQ(viewer->view().model().rowCount(), 25);

  // Rows 0 and 3 checked and row 1 current, for the screenshot saved next to the test executable.
  recorded->checked = {0, 3};
  viewer->view().setCurrentRow(1);
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  viewer->view().grab().save(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/screenshots/tabular_viewer.png"));
}

}  // namespace
}  // namespace orvane
