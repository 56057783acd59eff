// A row source for list tests: rows of "r<row>c<column>" texts (unless told otherwise), checks kept in a set, images
// and menus chosen by the test, and every call recorded in order ("fetchRow 5",
// "getImageIndex 5" ...). fetchRow can be made to fail or answer Null from a row on.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/gui/menu_definition.h"
#include "controls/gui/row_source.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/safe_array.h"

namespace orvane::testing_gui {

class RecordingRowSource : public RowSource {
 public:
  RecordingRowSource(int rows, int columns) : rows(rows), columns(columns) {}

  int rows;
  int columns;
  int failFrom = -1;  // fetchRow throws from this row on
  int nullFrom = -1;  // fetchRow answers Null from this row on
  std::set<int> checked;
  std::function<int(int)> image = [](int row) { return row % 4; };
  std::function<std::wstring(int, int)> text = [](int row, int column) {
    return L"r" + std::to_wstring(row) + L"c" + std::to_wstring(column);
  };
  std::function<bool(MenuDefinition&)> menu = [](MenuDefinition&) { return false; };
  int headerImage = 0;

  std::vector<std::string> calls;
  std::vector<int> fetched;
  std::vector<std::pair<int, int>> menuCommands;  // (command, row)
  std::vector<int> doubleClicked;
  std::vector<std::pair<int, bool>> checkCalls;

  int fetchCount() const { return static_cast<int>(fetched.size()); }

  std::int32_t rowCount() override {
    calls.push_back("rowCount");
    return rows;
  }
  Variant fetchRow(std::int32_t row) override {
    calls.push_back("fetchRow " + std::to_string(row));
    fetched.push_back(row);
    if (failFrom >= 0 && row >= failFrom) throw ComError(E_FAIL, L"The log file went away.");
    if (nullFrom >= 0 && row >= nullFrom) return Variant::null();
    SafeArray values = SafeArray::vector(columns);
    for (int c = 0; c < columns; ++c)
      values.data()[static_cast<std::size_t>(c)] = Variant(text(row, c));
    return Variant::fromArray(std::move(values));
  }
  bool isItemChecked(std::int32_t row) override {
    calls.push_back("isItemChecked " + std::to_string(row));
    return checked.count(row) > 0;
  }
  void onCheckItem(std::int32_t row, bool state) override {
    calls.push_back("onCheckItem " + std::to_string(row));
    checkCalls.emplace_back(row, state);
    if (state) checked.insert(row);
    else checked.erase(row);
  }
  std::int32_t getImageIndex(std::int32_t row) override {
    calls.push_back("getImageIndex " + std::to_string(row));
    return image(row);
  }
  bool onRightClick(const ComPtr<MenuDefinition>& definition) override {
    calls.push_back("onRightClick");
    return menu(*definition);
  }
  void handleMenuCommand(std::int32_t command, std::int32_t row) override {
    menuCommands.emplace_back(command, row);
  }
  void onDblClick(std::int32_t row) override { doubleClicked.push_back(row); }
  std::int32_t onHeaderColumnClick(std::int32_t column) override {
    calls.push_back("onHeaderColumnClick " + std::to_string(column));
    return headerImage;
  }
  void onGetTipStrings(std::int32_t, std::wstring&, std::wstring&) override {}
};

}  // namespace orvane::testing_gui
