// RowSource: the list protocol as a list control sees it. A list's rows live in the source; the
// control asks for one row at a time and tells the source of checks, clicks and menu commands.
//
// The eleven operations are those of the tabular data-source protocol (rowCount, fetchRow,
// cacheHint and eight optional ones); an implementation over an automation object called by
// name is TabularDataSourceDriver. The answers of operations a source lacks are fixed here:
// no check, image 0, no menu, header image -1, and the others do nothing.
//
// Errors: every operation may throw (ComError for a failing automation call); the list
// controls catch and report them. Called on the GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/variant.h"

namespace orvane {

class MenuDefinition;

// The caption of the box that shows a failed call of a row source: the one the module's
// automation helpers have always used.
inline constexpr const wchar_t* kRowSourceErrorCaption = L"COM Exception Occured";

class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual std::int32_t rowCount() = 0;
  // VT_NULL when the row does not exist, otherwise a one-dimensional array, one element per
  // column.
  virtual Variant fetchRow(std::int32_t row) = 0;
  virtual bool isItemChecked(std::int32_t row) = 0;
  virtual void onCheckItem(std::int32_t row, bool checked) = 0;
  virtual std::int32_t getImageIndex(std::int32_t row) = 0;
  // The source may fill menu; true asks the control to show it.
  virtual bool onRightClick(const ComPtr<MenuDefinition>& menu) = 0;
  // row is -1 when the right click hit no row.
  virtual void handleMenuCommand(std::int32_t command, std::int32_t row) = 0;
  virtual void onDblClick(std::int32_t row) = 0;
  // The image the header of column shows; negative for none.
  virtual std::int32_t onHeaderColumnClick(std::int32_t column) = 0;
  // Title and text of the tooltip of a chart point; both may be left as they are.
  virtual void onGetTipStrings(std::int32_t point, std::wstring& title, std::wstring& text) = 0;
};

}  // namespace orvane
