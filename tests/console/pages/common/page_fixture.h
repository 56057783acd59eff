// A page's property list as controllers see it: a PropertyList control created by ProgID from
// the built control module (registered once per test binary into a temporary registry, with the
// chart module that splitter pages put in their lower pane) and reached by name only.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/com/call_by_name.h"
#include "platform/ui/control.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane::testing {

// Registers the built module with the built registrar in the registry of the process.
inline void registerModule(const char* module) {
  const std::string command = std::string(ORVANE_REGSVR_PROGRAM) + " " + module + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// Types over the value of the grid's first text row that shows `current`, as a user does: the
// row is clicked by its name, the text typed into its editor, Return commits it. False when no
// row shows `current` (the grid is shown and made tall enough to list every row first).
inline bool typeInGridCell(QWidget* grid, const QString& current, const QString& typed) {
  auto* area = qobject_cast<QAbstractScrollArea*>(grid);
  if (!area) return false;
  grid->window()->resize(640, 1400);
  grid->window()->show();
  QApplication::setActiveWindow(grid->window());
  QWidget* viewport = area->viewport();
  const int rowHeight = std::max(grid->fontMetrics().height() + 4, 18);
  for (int y = rowHeight / 2; y < viewport->height(); y += rowHeight) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, y));
    for (QLineEdit* edit : viewport->findChildren<QLineEdit*>()) {
      if (!edit->isVisible() || edit->text() != current || edit->accessibleName() != QStringLiteral("Value")) continue;
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, typed);
      QTest::keyClick(edit, Qt::Key_Return);
      return true;
    }
  }
  return false;
}

// The text of the grid's open text editor; empty when none is open.
inline QString openGridEditorText(QWidget* grid) {
  auto* area = qobject_cast<QAbstractScrollArea*>(grid);
  if (!area) return {};
  for (QLineEdit* edit : area->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible() && edit->accessibleName() == QStringLiteral("Value")) return edit->text();
  return {};
}

class PageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static RegistryScope* registry = [] {
      auto* scope = new RegistryScope;  // for the whole binary: the module stays registered
      for (const char* module : {ORVANE_GUI_MODULE, ORVANE_DOTFIELD_MODULE}) registerModule(module);
      return scope;
    }();
    (void)registry;
  }

  // Replaces the page by a new, empty one.
  void newPage() {
    control = createControl(L"OrvaneUI.PropertyListCtrl.1", &host);
    ASSERT_TRUE(control);
    categories = dispatchOf(getProperty(*control, L"categories"));
  }
  void SetUp() override { newPage(); }

  QWidget* grid() const { return controlOf(*control)->widget(); }

  QWidget host;
  ComPtr<Dispatch> control;
  ComPtr<Dispatch> categories;
};

}  // namespace orvane::testing
