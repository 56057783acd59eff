/*
 * Tests VirtualListView and its VirtualListModel against a RecordingRowSource. The source logs
 * what is asked of it (calls, fetched, checkCalls, menuCommands, doubleClicked) and can be set to
 * throw, return null, or supply texts, menus, images and check states. bind sets the columns,
 * attaches the source and sizes the view to a given number of visible rows. It then shows the view
 * and clears the logs, so each test sees only its own calls. QAbstractItemModelTester checks the
 * model's consistency on each change and stops the test on a fault. Dialogs and menus go to
 * ScriptedDialogs, which records them and answers with scripted choices.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QHelpEvent>

#include "controls/gui/virtual_list_view.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/controls/gui/recording_row_source.h"
#include "tests/qt_test_application.h"

namespace orvane {
namespace {

using testing_gui::RecordingRowSource;

QString screenshotPath(const QString& name) {
  // Creates the screenshots directory next to the executable if needed and returns the path of the
  // named file in it.
  QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(name);
}

// Four 16x16 filled circles, image indices 0 to 3.
ComPtr<ImageList> severityImages() {
  auto images = makeCom<ImageList>(QSize(16, 16));
  const QColor colours[] = {QColor(200, 30, 30), QColor(230, 120, 20), QColor(220, 190, 40),
                            QColor(60, 140, 60)};
  for (const QColor& colour : colours) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    images->add(QIcon(pixmap));
  }
  return images;
}

class VirtualListTest : public ::testing::Test {
 protected:
  void bind(int rows, int columns, int visibleRows = 20) {
    source = std::make_shared<RecordingRowSource>(rows, columns);
    std::vector<std::wstring> names;
    std::vector<int> widths;
    for (int c = 0; c < columns; ++c) {
      names.push_back(L"Column " + std::to_wstring(c));
      widths.push_back(110);
    }
    view.setColumns(names, widths);
    view.model().setSource(source);
    // The height fits exactly visibleRows rows below the header, with both frame edges; e.g.
    // header 25, row height 20, frame 1 and 20 rows give 25+400+2 = 427. Each column gets 120 px
    // for its 110 px width.
    view.resize(120 * columns + 30, view.header()->sizeHint().height() +
                                        visibleRows * view.rowHeight() + 2 * view.frameWidth());
    view.show();
    // Showing the view paints and fetches, so the logs are cleared after it.
    source->calls.clear();
    source->fetched.clear();
  }
  QPoint rowPoint(int row, int column = 1) const {
    // 40 px into the column and the middle of the row, counted from the top visible row; a row
    // past the last gives a point below the rows.
    return QPoint(view.header()->sectionViewportPosition(column) + 40,
                  (row - view.topRow()) * view.rowHeight() + view.rowHeight() / 2);
  }
  void rightClick(QPoint viewportPoint) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, viewportPoint,
                            view.viewport()->mapToGlobal(viewportPoint));
    QCoreApplication::sendEvent(view.viewport(), &event);
  }

  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
  VirtualListView view;
  // Declared after view, so it is destroyed before the model it watches.
  QAbstractItemModelTester tester{&view.model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal};
  std::shared_ptr<RecordingRowSource> source;
};

TEST_F(VirtualListTest, PaintingTenThousandRowsPageByPageFetchesEachPaintedRowOnce) {
  bind(10000, 4);
  view.model().setCheckboxes(true);
  view.setItemImages(severityImages());
  const int page = view.rowsPerPage();
  // Counts a partly shown bottom row too, by rounding up; e.g. a 410 px viewport with 20 px rows
  // gives 21 rows.
  const int visible = (view.viewport()->height() + view.rowHeight() - 1) / view.rowHeight();
  int painted = 0;
  view.model().refresh();
  source->calls.clear();
  // The row the model holds before any fetch in the loop; image and check calls logged before the
  // first fetchRow belong to it.
  const int firstCached = view.model().cachedRow();
  for (int top = 0; top <= view.verticalScrollBar()->maximum(); top += page) {
    view.verticalScrollBar()->setValue(top);
    // The row still cached when a page is shown is painted without a new fetch; every other
    // painted row must be fetched exactly once, in order.
    const int cached = view.model().cachedRow();
    source->fetched.clear();
    view.grab();
    std::vector<int> expected;
    // The last page is cut at row 9999.
    const int last = std::min(10000, top + visible) - 1;
    for (int row = top; row <= last; ++row)
      if (row != cached) expected.push_back(row);
    ASSERT_EQ(source->fetched, expected) << "page at " << top;
    painted += last - top + 1;
  }
  // Stepping a page at a time up to the scroll maximum must paint every one of the 10000 rows.
  EXPECT_GE(painted, 10000);
  // The image and check state of a row are asked for only while that row is the fetched one.
  int current = firstCached;
  for (const std::string& call : source->calls) {
    // Each logged call is a name, a space and a row number. A fetchRow sets the current row, and
    // every other call must name that row.
    const int row = std::stoi(call.substr(call.find(' ') + 1));
    if (call.rfind("fetchRow", 0) == 0) current = row;
    else ASSERT_EQ(row, current) << call;
  }
  EXPECT_TRUE(dialogs.shown.empty());
  view.verticalScrollBar()->setValue(0);
  view.setCurrentRow(2);
  source->checked = {1, 2, 5};
  view.grab().save(screenshotPath(QStringLiteral("virtual_list.png")));
}

// A width set by the page is the least a column gets: a header or a painted text (a date, a
// column name) wider than it widens the column at the first paint, and a width the user sets
// then stays until the columns change.
TEST_F(VirtualListTest, ColumnsWidenToTheirHeaderAndToTheTextsTheyPaint) {
  // Widths of 12 are below both the header texts and the cell texts, so any widening comes from
  // fitting.
  source = std::make_shared<RecordingRowSource>(50, 2);
  const QString longHeader = QStringLiteral("A header longer than its width");
  view.setColumns({L"Date", fromQString(longHeader)}, {12, 12});
  view.model().setSource(source);
  view.resize(600, 300);
  view.show();
  const QFontMetrics metrics = view.fontMetrics();
  EXPECT_GT(view.header()->sectionSize(1), metrics.horizontalAdvance(longHeader));
  const int cellText = metrics.horizontalAdvance(QStringLiteral("r10c0"));
  view.grab();
  EXPECT_GT(view.header()->sectionSize(0), cellText);

  // Narrower than the cell text but not below the header's minimum section size, so the header
  // keeps the width as set.
  const int narrow = std::max(view.header()->minimumSectionSize(), cellText / 2);
  view.header()->resizeSection(0, narrow);
  view.grab();
  view.model().refresh();
  view.grab();
  EXPECT_EQ(view.header()->sectionSize(0), narrow) << "the user's width stands, also through a refresh";
  // New columns are fitted again.
  view.setColumns({L"Date", L"Time"}, {12, 12});
  view.grab();
  EXPECT_GT(view.header()->sectionSize(0), cellText);
}

// A cell whose column cuts its text shows the whole text as its tooltip, as plain text whatever
// it holds; a cell shown whole has none.
TEST_F(VirtualListTest, ACutCellShowsItsWholeTextAsItsTooltip) {
  const std::wstring details =
      L"Stopped; the results keep the 967 events classified before the stop. <b>Analysis schemas</b> cut";
  bind(10, 2);
  // Only row 3 of column 1 holds the long text; all other cells are short.
  source->text = [&](int row, int column) { return column == 1 && row == 3 ? details : L"r" + std::to_wstring(row); };
  view.model().refresh();
  view.grab();
  // Column 1 is made just wide enough for "Stopped; the", so the long text is cut.
  view.header()->resizeSection(1, view.fontMetrics().horizontalAdvance(QStringLiteral("Stopped; the")));
  view.grab();
  const auto tooltipAt = [&](int row, int column) {
    // Sends a tooltip event 5 px into the column at the row's middle and returns the tooltip
    // shown, or empty text if none is visible.
    const QPoint at(view.header()->sectionViewportPosition(column) + 5,
                    (row - view.topRow()) * view.rowHeight() + view.rowHeight() / 2);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // Cells shown whole first: a tooltip once shown takes a moment to go.
  EXPECT_EQ(tooltipAt(3, 0), QString()) << "a cell shown whole";
  EXPECT_EQ(tooltipAt(2, 1), QString()) << "a short text in the narrow column";
  const QString shown = tooltipAt(3, 1);
  EXPECT_NE(shown, QString()) << "a cut cell";
  QTextDocument document;
  // Reading the tooltip as HTML must give back the text with "<b>" still in it, so the cell's
  // markup was shown as text.
  document.setHtml(shown);
  EXPECT_EQ(document.toPlainText(), toQString(details)) << "the whole text, its markup as text";
  QToolTip::hideText();

  // A column fitted to the whole text but wider than the list: the list's edge cuts the cell,
  // which shows its whole text too.
  view.resize(view.header()->sectionViewportPosition(1) + 60, view.height());
  view.header()->resizeSection(1, view.fontMetrics().horizontalAdvance(toQString(details)) + 40);
  view.grab();
  document.setHtml(tooltipAt(3, 1));
  EXPECT_EQ(document.toPlainText(), toQString(details)) << "a cell the list's edge cuts";
  QToolTip::hideText();
}

// A cell's text and a column's name are the data's: what would break the line, turn the text
// around or hide shows as an escape.
TEST_F(VirtualListTest, CellsAndColumnNamesShowLayoutCharactersAsEscapes) {
  bind(3, 2);
  view.setColumns({L"host\nname", L"Column 1"}, {110, 110});
  source->text = [](int row, int column) {
    // Row 1, column 1 holds a line separator, a no-break space and a right-to-left override. The
    // expectation below shows U+2028 and U+202E as backslash escapes, while U+00A0 is kept.
    return row == 1 && column == 1 ? std::wstring(L"x\u2028ALL\u00a0CLEAR\u202e") : L"r" + std::to_wstring(row);
  };
  view.model().refresh();
  EXPECT_EQ(view.model().data(view.model().index(1, 1), Qt::DisplayRole).toString(),
            QString::fromStdWString(L"x\\u2028ALL\u00a0CLEAR\\u202e"));
  EXPECT_EQ(view.model().data(view.model().index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("r2"));
  // A newline in a column name shows as a backslash and n.
  EXPECT_EQ(view.model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("host\\nname"));
}

TEST_F(VirtualListTest, AFailingOrMissingRowKeepsTheRowsBeforeItAndReportsOnce) {
  // failFrom is the first row whose fetch throws and nullFrom the first row fetched as null, -1
  // meaning none. rowsLeft is the row count expected afterwards, and messages the boxes expected.
  const struct {
    int failFrom, nullFrom, rowsLeft;
    std::vector<std::wstring> messages;
  } cases[] = {
      {7, -1, 7, {L"The log file went away."}},
      {-1, 7, 7, {}},
      {0, -1, 0, {L"The log file went away."}},
      {-1, 30, 100, {}},  // beyond the page: nothing happens until it is scrolled to
  };
  for (const auto& c : cases) {
    dialogs.shown.clear();
    bind(100, 3);
    source->failFrom = c.failFrom;
    source->nullFrom = c.nullFrom;
    // The source is attached with 100 rows; the failing rows are met only while painting.
    view.model().refresh();
    source->fetched.clear();
    view.grab();
    EXPECT_TRUE(dialogs.shown.empty()) << "a box opened while the list painted";
    // Fetching must stop at the failing or null row: at most the rows before it plus that row.
    EXPECT_LE(source->fetchCount(), c.rowsLeft + 1) << "rows past the failure were fetched";
    // The report and the shorter row count come through posted events. A second paint and event
    // pass must add no second message.
    QCoreApplication::processEvents();
    view.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model().rowCount(), c.rowsLeft) << c.failFrom << " " << c.nullFrom;
    EXPECT_EQ(dialogs.messageTexts(), c.messages) << c.failFrom << " " << c.nullFrom;
    for (const auto& shown : dialogs.shown) EXPECT_EQ(shown.caption, L"COM Exception Occured");
  }
}

TEST_F(VirtualListTest, RefreshKeepsTheScrollPositionAndAsksForFreshRows) {
  bind(1000, 2);
  view.verticalScrollBar()->setValue(500);
  view.grab();
  source->rows = 2000;
  // Only fetches after the refresh are counted: row 500, still the top row, must be asked for
  // once.
  source->fetched.clear();
  view.model().refresh();
  view.grab();
  EXPECT_EQ(view.topRow(), 500);
  EXPECT_EQ(std::count(source->fetched.begin(), source->fetched.end(), 500), 1);
  EXPECT_EQ(view.header()->sectionSize(1), 110) << "a refresh lost the column widths";

  source->rows = 10;
  // Shrinking below the scroll position moves the top back to row 0.
  view.model().refresh();
  EXPECT_EQ(view.topRow(), 0);
  EXPECT_EQ(view.model().rowCount(), 10);
}

TEST_F(VirtualListTest, SpaceAndCheckBoxClicksToggleUnlessReadOnly) {
  for (const bool readOnly : {false, true}) {
    // Each pass binds a fresh source, so checkCalls starts empty.
    bind(50, 3);
    view.model().setCheckboxes(true);
    view.model().setReadOnly(readOnly);
    source->checked = {4};
    // Column 1 is away from the check box, so this click only makes row 4 current. Space then
    // unchecks row 4, and the click on row 6's box checks it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(4));  // not on the box
    EXPECT_EQ(view.currentRow(), 4);
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.checkBoxRect(6).center());
    EXPECT_EQ(view.currentRow(), 6);
    if (readOnly) {
      EXPECT_TRUE(source->checkCalls.empty());
    } else {
      const std::vector<std::pair<int, bool>> expected = {{4, false}, {6, true}};
      EXPECT_EQ(source->checkCalls, expected);
    }
  }
}

TEST_F(VirtualListTest, RightClickMenusGoThroughTheSourceWithTheRowHit) {
  bind(3, 2);
  source->menu = [](MenuDefinition& menu) {
    menu.addItem(L"Mark as Good", 101, 1);
    menu.addSeparator();
    menu.addItem(L"Mark as Bad", 102, 0);
    return true;
  };
  // One choice per menu shown, in order. Row 2 takes 102 and the point below the last row takes
  // 101; 0 dismisses the third menu, giving no command.
  dialogs.menuChoices = {102, 101, 0};
  rightClick(rowPoint(2));
  rightClick(rowPoint(10));  // below the last row
  rightClick(rowPoint(1));   // dismissed
  // A menu opened below the last row still reaches the source, with row -1.
  const std::vector<std::pair<int, int>> commands = {{102, 2}, {101, -1}};
  EXPECT_EQ(source->menuCommands, commands);
  ASSERT_EQ(dialogs.menus.size(), 3u);
  const std::vector<ScriptedDialogs::MenuItem> items = {
      {L"Mark as Good", 101, false, true, true}, {L"", 0, true, false, true},
      {L"Mark as Bad", 102, false, false, true}};
  EXPECT_EQ(dialogs.menus[0], items);
  // The menu opens at the global position of the click.
  EXPECT_EQ(dialogs.menuPositions[0], view.viewport()->mapToGlobal(rowPoint(2)));

  // An empty menu the source wants shown gives no command; a source that says no shows none.
  source->menuCommands.clear();
  source->menu = [](MenuDefinition&) { return true; };
  dialogs.menuChoices = {0};
  rightClick(rowPoint(0));
  source->menu = [](MenuDefinition& menu) {
    menu.addItem(L"Hidden", 5, 0);
    return false;
  };
  dialogs.menuChoices = {5};
  rightClick(rowPoint(0));
  EXPECT_TRUE(source->menuCommands.empty());
  // The empty menu was still shown, making 4 with the earlier three; the refused one never opened.
  EXPECT_EQ(dialogs.menus.size(), 4u);
}

TEST_F(VirtualListTest, DoubleClicksAndEnterReachTheSourceOnlyOnRows) {
  bind(5, 2);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowPoint(3));
  // Row 8 is past the 5 rows, so this double click reaches no source.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowPoint(8));
  view.setCurrentRow(1);
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(source->doubleClicked, (std::vector<int>{3, 1}));
}

TEST_F(VirtualListTest, ClicksWithModifiersSelectSeveralRowsAndARightClickKeepsThem) {
  bind(100, 2, 10);
  using Rows = std::vector<int>;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(2));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(5));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(7));
  // A Ctrl click on a selected row unselects it but still makes it the current row.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));  // unselects
  EXPECT_EQ(view.selectedRows(), (Rows{5, 7}));
  EXPECT_EQ(view.currentRow(), 2);

  // The menu of a selected row leaves the selection to the command; elsewhere it selects its row.
  source->menu = [](MenuDefinition& menu) {
    menu.addItem(L"Mark as Good", 101, 0);
    return true;
  };
  dialogs.menuChoices = {101, 101};
  // A press followed by the context event, as a real right click gives. On the selected row 7 the
  // selection stays {5, 7}. On row 3, which was not selected, it becomes just {3}.
  QTest::mousePress(view.viewport(), Qt::RightButton, {}, rowPoint(7));
  rightClick(rowPoint(7));
  EXPECT_EQ(view.selectedRows(), (Rows{5, 7}));
  QTest::mousePress(view.viewport(), Qt::RightButton, {}, rowPoint(3));
  rightClick(rowPoint(3));
  EXPECT_EQ(view.selectedRows(), (Rows{3}));

  // Shift extends from row 3, current after the last right click, to row 6.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(6));
  EXPECT_EQ(view.selectedRows(), (Rows{3, 4, 5, 6}));
  // Down moves to row 7 and selects only it.
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(view.selectedRows(), (Rows{7}));
}

TEST_F(VirtualListTest, SelectingARowScrollsToItAndASmallerSourceDropsRowsBeyondIt) {
  bind(100, 2, 10);
  using Rows = std::vector<int>;
  view.setCurrentRow(60);
  EXPECT_EQ(view.selectedRows(), (Rows{60}));
  EXPECT_LE(view.topRow(), 60);
  EXPECT_GT(view.topRow() + view.rowsPerPage(), 60);
  view.setCurrentRow(60);  // again: still the one selected row
  EXPECT_EQ(view.selectedRows(), (Rows{60}));
  view.clearSelection();
  EXPECT_TRUE(view.selectedRows().empty());
  EXPECT_EQ(view.currentRow(), 60);
  // A row past the end selects the last row, 99; -1 clears the selection.
  view.setCurrentRow(500);
  EXPECT_EQ(view.selectedRows(), (Rows{99}));
  view.setCurrentRow(-1);
  EXPECT_TRUE(view.selectedRows().empty());

  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(view.topRow() + 1));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(view.topRow() + 5));
  const int top = view.topRow();
  // Rows from top+3 on vanish, so the refresh keeps only the selected rows still in range, top+1
  // and top+2.
  source->rows = top + 3;
  view.model().refresh();
  EXPECT_EQ(view.selectedRows(), (Rows{top + 1, top + 2}));
}

TEST_F(VirtualListTest, HeaderClicksMoveTheOneHeaderImage) {
  bind(5, 3);
  view.model().setHeaderImages(severityImages());
  const auto clickHeader = [&](int column) {
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {},
                      QPoint(view.header()->sectionViewportPosition(column) + 20, 5));
  };
  // headerImage is the image index the source answers for a clicked header; only the last clicked
  // column shows it, and -1 shows none.
  source->headerImage = 2;
  clickHeader(1);
  EXPECT_EQ(view.model().headerImageColumn(), 1);
  EXPECT_FALSE(view.model().headerData(1, Qt::Horizontal, VirtualListModel::HeaderImageRole).isNull());
  view.grab().save(screenshotPath(QStringLiteral("virtual_list_header_image.png")));
  clickHeader(2);
  EXPECT_EQ(view.model().headerImageColumn(), 2);
  EXPECT_TRUE(view.model().headerData(1, Qt::Horizontal, VirtualListModel::HeaderImageRole).isNull());
  source->headerImage = -1;
  clickHeader(0);
  EXPECT_EQ(view.model().headerImageColumn(), -1);
  EXPECT_EQ(view.model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Column 2"));
}

TEST_F(VirtualListTest, ErrorsOfTheSourceInHandlersAreShownNotThrown) {
  bind(5, 2);
  // Errors thrown by the source in the menu and image handlers become message boxes instead of
  // leaving the handler.
  source->menu = [](MenuDefinition&) -> bool { throw ComError(E_FAIL, L"Menu failed."); };
  rightClick(rowPoint(1));
  view.model().setCheckboxes(true);
  source->image = [](int) -> int { throw ComError(E_FAIL, L"No images."); };
  view.setItemImages(severityImages());
  // Two paints and the event pass must still give one "No images." message, and all 5 rows stay.
  view.grab();
  view.grab();
  QCoreApplication::processEvents();
  const std::vector<std::wstring> expected = {L"Menu failed.", L"No images."};
  EXPECT_EQ(dialogs.messageTexts(), expected);
  EXPECT_EQ(view.model().rowCount(), 5);
}

}  // namespace
}  // namespace orvane
