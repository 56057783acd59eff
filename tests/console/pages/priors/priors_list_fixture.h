// A priors list in a real chart control: the node makes its view over the family, and tests
// read the rows through the view's data source and right-click the list as a user would.
#pragma once

#include <QAbstractScrollArea>
#include <QContextMenuEvent>

#include "console/nodes/priors_list_nodes.h"
#include "console/pages/common/property_access.h"
#include "idl/orvane_dotfield.h"
#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane::testing {

class PriorsListTest : public ModelShapeTest {
 protected:
  // A new view of node, shown in the host window.
  void showList(PriorsListNode& node) {
    view = createControl(guidToBstr(kDotfieldViewClass.clsid), &host);
    ASSERT_EQ(node.OnInitOCX(view), S_OK);
    controlOf(*view)->widget()->resize(800, 300);
    host.resize(800, 300);
    host.show();
    list = nullptr;
    for (auto* area : controlOf(*view)->widget()->findChildren<QAbstractScrollArea*>())
      if (area->inherits("orvane::VirtualListView")) list = area;
    ASSERT_NE(list, nullptr);
  }
  ComPtr<Dispatch> rows() { return dispatchOf(getProperty(*view, L"dataSource")); }
  std::int32_t rowCount() { return toInt32(getProperty(*rows(), L"rowCount")); }
  // The cells of row r as texts (numbers in the fixed locale).
  std::vector<std::wstring> row(std::int32_t r) {
    std::vector<std::wstring> cells;
    const Variant fetched = callMethod(*rows(), L"fetchRow", {Variant(r)});
    for (const Variant& cell : fetched.array().data()) cells.push_back(toText(cell, 1033));
    return cells;
  }
  // What the list does with a command chosen on row r.
  void choose(std::int32_t command, std::int32_t r) {
    callMethod(*rows(), L"handleMenuCommand", {Variant(command), Variant(r)});
  }
  // Right-clicks the list below its rows and chooses command (0: none) from the menu.
  void rightClickBelowTheRows(std::int32_t command = 0) {
    dialogs.menuChoices = {command};
    const QPoint at(10, list->viewport()->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
  }

  ComPtr<Dispatch> view;
  QAbstractScrollArea* list = nullptr;
};

}  // namespace orvane::testing
