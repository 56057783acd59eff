// The grid's rows and the observer protocol: one change call per committed item, a true answer
// lists the rows below again, clicks and keys on categories, letter search, refresh, clearing.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "tests/controls/gui/property_test_support.h"

namespace orvane {
namespace {

using testing::bstrArray;
using testing::Heard;

class PropertyListRows : public testing::GridTest {
 protected:
  // First: A, Flag (bool), B;  Second (collapsed later): C;  Third: D
  void fill() {
    // Category ids start at 1000 and property ids at 1, so a Heard pair such as {"category", 1000}
    // names one item. The checkbox test below deliberately adds a property with id 1000.
    first = category(1000, L"First");
    first->addStringProperty(1, L"A", L"a");
    // The bool starts at index 0 (false) with a single caption, so one value click flips it to
    // true and the observer hears {"bool", 2}.
    first->addBoolProperty(2, L"Flag", bstrArray({L"on"}), 0);
    first->addStringProperty(3, L"B", L"b");
    second = category(1001, L"Second");
    second->addStringProperty(4, L"C", L"c");
    third = category(1002, L"Third");
    third->addStringProperty(5, L"D", L"d");
    // The categories and properties only become rows once refreshNow lists them.
    list->refreshNow();
  }
  ComPtr<PropCategory> first, second, third;
};

TEST_F(PropertyListRows, TrueAnswerListsTheRowsBelowAgainAndExpandsCategories) {
  fill();
  // Collapsing Second first makes the test show that the rebuild expands it again: C is back among
  // the names and expanded() is true.
  list->toggleRow(rowNamed(L"Second"));
  // Rows the host changes below the item show only through the rebuild.
  first->findStringProperty(Variant(std::int32_t{3}))->setEnabled(false);
  third->addStringProperty(6, L"E", L"e");
  observer->answer = Variant::fromBool(true);
  click(inValue(rowNamed(L"Flag")));
  ASSERT_EQ(observer->changes, (std::vector<Heard>{{"bool", 2}}));
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"A", L"Flag", L"Second", L"C",
                                                    L"Third", L"D", L"E"}));
  EXPECT_TRUE(second->row()->expanded());
}

TEST_F(PropertyListRows, AnswersThatAreNotTrueChangeNoRows) {
  fill();
  list->toggleRow(rowNamed(L"Second"));
  const auto before = rowNames();
  // The three answers are an empty Variant, false and integer 0. Each still calls the observer
  // once, which gives the count of 3 below.
  for (const Variant& answer : {Variant(), Variant::fromBool(false), Variant(std::int32_t{0})}) {
    observer->answer = answer;
    click(inValue(rowNamed(L"Flag")));
    EXPECT_EQ(rowNames(), before);
  }
  EXPECT_EQ(observer->changes.size(), 3u);
  // An answer that is no boolean is reported, and the rows stay.
  observer->answer = Variant(L"maybe");
  click(inValue(rowNamed(L"Flag")));
  EXPECT_EQ(rowNames(), before);
  EXPECT_EQ(errors().size(), 1u);
}

TEST_F(PropertyListRows, CategoryCheckboxChangeRebuildsFromTheCategoryItself) {
  fill();
  first->setShowCheckbox(true);
  first->setCheckboxCaption(L"Use");
  // An item elsewhere shares the category's id: the rebuild still starts at the category.
  third->addStringProperty(1000, L"Same id", L"");
  first->findStringProperty(Variant(std::int32_t{1}))->setEnabled(false);
  observer->answer = Variant::fromBool(true);
  // With its check box shown, a value click on the category row ticks it, and the observer hears
  // the category's kind and id.
  click(inValue(rowNamed(L"First")));
  EXPECT_TRUE(first->checked());
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"category", 1000}}));
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"Flag", L"B", L"Second", L"C",
                                                    L"Third", L"D", L"Same id"}));
}

TEST_F(PropertyListRows, ClicksOnTheMarginToggleAndValueClicksOnlyReachCheckboxes) {
  fill();
  const int row = rowNamed(L"First");
  // x = 10 lies in the row's left margin; a click there collapses First, hiding A, Flag and B.
  click(at(row, 10));
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"Second", L"C", L"Third", L"D"}));
  EXPECT_FALSE(first->row()->expanded());
  click(inValue(row));  // a category without a check box ignores value clicks
  EXPECT_TRUE(observer->changes.empty());
  EXPECT_FALSE(first->row()->expanded());
  click(at(row, 10));
  EXPECT_TRUE(first->row()->expanded());
  // Double click on the name toggles.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, inName(rowNamed(L"Second")));
  EXPECT_EQ(rowNamed(L"C"), -1);
  // A read-only bool does not flip.
  auto flag = first->findBoolProperty(Variant(std::int32_t{2}));
  flag->setIsReadonly(true);
  click(inValue(rowNamed(L"Flag")));
  EXPECT_FALSE(flag->value());
  EXPECT_TRUE(observer->changes.empty());
  // Clicks below the last row act on nothing.
  const int current = list->currentRow();
  click(QPoint(10, list->viewport()->height() - 2));
  EXPECT_EQ(list->currentRow(), current);
}

TEST_F(PropertyListRows, KeyboardTogglesCategoriesAndTicksCheckboxes) {
  fill();
  list->setFocus();
  list->selectRow(rowNamed(L"First"));
  // Keypad minus only collapses: pressed again on a collapsed category it changes nothing, unlike
  // Enter, which expands it next.
  QTest::keyClick(list.get(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_FALSE(first->row()->expanded());
  QTest::keyClick(list.get(), Qt::Key_Minus, Qt::KeypadModifier);  // already collapsed
  EXPECT_FALSE(first->row()->expanded());
  QTest::keyClick(list.get(), Qt::Key_Return);
  EXPECT_TRUE(first->row()->expanded());
  QTest::keyClick(list.get(), Qt::Key_Left);
  QTest::keyClick(list.get(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_TRUE(first->row()->expanded());
  // From First, two Downs pass A and land on Flag. Space then flips the bool and commits it as a
  // value click would.
  QTest::keyClick(list.get(), Qt::Key_Down);
  QTest::keyClick(list.get(), Qt::Key_Down);
  EXPECT_EQ(list->rowAt(list->currentRow())->name(), L"Flag");
  QTest::keyClick(list.get(), Qt::Key_Space);
  EXPECT_TRUE(first->findBoolProperty(Variant(std::int32_t{2}))->value());
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"bool", 2}}));
  QTest::keyClick(list.get(), Qt::Key_End);
  EXPECT_EQ(list->currentRow(), list->rowCount() - 1);
  QTest::keyClick(list.get(), Qt::Key_Home);
  EXPECT_EQ(list->currentRow(), 0);
  // Tab on a category is no editor's: the focus moves on to the next widget.
  QWidget window;
  list->setParent(&window);
  auto* next = new QLineEdit(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  list->setFocus();
  QTest::keyClick(list.get(), Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
  list->setParent(nullptr);
}

TEST_F(PropertyListRows, LetterSearchWrapsAroundAndIgnoresCase) {
  auto cat = category(1000, L"Zone");
  cat->addStringProperty(1, L"Name", L"");
  cat->addStringProperty(2, L"Data", L"");
  cat->addStringProperty(3, L"description", L"");
  list->refreshNow();
  list->selectRow(rowNamed(L"Name"));
  list->setFocus();
  // From Name, D finds Data, then description with its case ignored, then wraps past the end to
  // Data again.
  const std::wstring expected[] = {L"Data", L"description", L"Data"};
  for (const auto& name : expected) {
    QTest::keyClick(list.get(), Qt::Key_D);
    EXPECT_EQ(list->rowAt(list->currentRow())->name(), name);
  }
  QTest::keyClick(list.get(), Qt::Key_Q);  // no match: the selection stays
  EXPECT_EQ(list->rowAt(list->currentRow())->name(), L"Data");
}

TEST_F(PropertyListRows, CurrentRowIsClampedAfterARefreshWithFewerRows) {
  fill();
  list->selectRow(list->rowCount() - 1);
  // Hiding Second and disabling Third's properties leaves First, A, Flag, B, Third. The selection
  // on the old last row (D) is clamped to Third, the new last row.
  third->enableProperties(false);
  second->setVisible(false);
  list->refreshNow();
  EXPECT_EQ(list->currentRow(), list->rowCount() - 1);
  EXPECT_EQ(list->rowAt(list->currentRow())->name(), L"Third");
  list->clearAll();
  EXPECT_EQ(list->currentRow(), -1);
  EXPECT_EQ(list->currentEditor(), nullptr);
}

TEST_F(PropertyListRows, ClearAllDropsTheObserverConnection) {
  fill();
  // After clearAll, clicks still flip the bool, but the observer hears nothing until setObserver
  // connects it again.
  list->clearAll();
  auto cat = category(1000, L"New");
  cat->addBoolProperty(1, L"Flag", bstrArray({L"x"}), 0);
  list->refreshNow();
  click(inValue(rowNamed(L"Flag")));
  EXPECT_TRUE(cat->findBoolProperty(Variant(std::int32_t{1}))->value());
  EXPECT_TRUE(observer->changes.empty());
  list->setObserver(observer);
  click(inValue(rowNamed(L"Flag")));
  EXPECT_EQ(observer->changes.size(), 1u);
}

TEST_F(PropertyListRows, ObserverThatClearsTheListDuringAChangeIsSafe) {
  fill();
  observer->answer = Variant::fromBool(true);
  // The observer empties the grid inside the change call and answers true, so the rebuild that
  // follows has no rows to work on, and no error may come of it.
  observer->onChange = [this](const ComPtr<Dispatch>&) { list->clearAll(); };
  click(inValue(rowNamed(L"Flag")));
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_TRUE(errors().empty());
}

TEST_F(PropertyListRows, RefreshLaterRefreshesOncePerCall) {
  fill();
  first->enableProperties(false);
  // refreshLater defers the work: A still shows until the event loop runs.
  list->refreshLater();
  EXPECT_NE(rowNamed(L"A"), -1);
  QCoreApplication::processEvents();
  EXPECT_EQ(rowNamed(L"A"), -1);
  first->enableProperties(true);
  // Two calls before one processEvents still end with the rows listed from the current items.
  list->refreshLater();
  list->refreshLater();
  QCoreApplication::processEvents();
  EXPECT_NE(rowNamed(L"A"), -1);
}

TEST_F(PropertyListRows, WaitingCursorNests) {
  // Two trues and one false leave the count at one, so the waiting cursor stays.
  list->setWaitingCursor(true);
  list->setWaitingCursor(true);
  list->setWaitingCursor(false);
  EXPECT_TRUE(list->waitingCursor());
  list->setWaitingCursor(false);
  EXPECT_FALSE(list->waitingCursor());
  // Once the count is back at zero, no override cursor is left on the application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // One false too many: the next true shows nothing until the count is back above zero.
  list->setWaitingCursor(false);
  list->setWaitingCursor(true);
  EXPECT_FALSE(list->waitingCursor());
  list->setWaitingCursor(true);
  EXPECT_TRUE(list->waitingCursor());
  list->setWaitingCursor(false);
}

}  // namespace
}  // namespace orvane
