// TabularViewer: the stand-alone virtual list control. Its rows come from a tabular data
// source bound by name (TabularDataSourceDriver); it shows them in a VirtualListView with
// optional check boxes, row images, header images, the source's context menu and double-click
// call-backs. Members (idl/orvane_gui.h, TabularViewerSpec):
//
//   dataSource        get/put  the source object; a put binds it and refreshes, and fails with
//                              DISP_E_UNKNOWNNAME (keeping the previous source) when a required
//                              name is missing
//   checkboxes        get/put  rows show a check box in the first column
//   imageList         get/put  put: the handle (handle_table.h) of an ImageList for the first
//                              column, 0 for none; get: always EMPTY
//   hWnd              get      the control's own handle (controlOf(objectOfHandle) reaches it)
//   isReadonly        get/put  checks cannot be toggled
//   headerImageList   put      the handle of an ImageList for the header
//   setColumnHeaders  method   (names, widths): one-dimensional arrays of VARIANTs of equal
//                              length; EMPTY names remove every column. The columns are removed
//                              first, so a failure (DISP_E_TYPEMISMATCH for other values,
//                              E_INVALIDARG for unequal lengths) leaves none
//   RefreshNow        method   asks the source for its rows again
//   GetSelectedRows   method   the selected rows in ascending order (VARIANTs of VT_I4), EMPTY
//                              for none
//   SelectRow         method   (row): the one selected and current row, scrolled into view;
//                              clamped to the rows, -1 for none
//   ClearSelection    method   unselects every row
//
// Image lists stay their owner's: the control only keeps references. GUI thread only.
#pragma once

#include "controls/gui/tabular_data_source_driver.h"
#include "controls/gui/virtual_list_view.h"
#include "idl/orvane_gui.h"
#include "platform/ui/control.h"

namespace orvane {

// What the list controls share: the image list of a handle (null for 0; ComError E_INVALIDARG
// for an unknown handle) and setColumnHeaders as described above.
ComPtr<ImageList> imageListOfHandle(std::int32_t handle);
// The selected rows of list (null: none) as a VT_ARRAY | VT_VARIANT of VT_I4, EMPTY for none.
Variant selectedRowsOf(const VirtualListView* list);
void applyColumnHeaders(VirtualListView& list, const Variant& names, const Variant& widths);

class TabularViewer final : public ControlObject<TabularViewer, TabularViewerSpec> {
 public:
  TabularViewer();

  ComPtr<Dispatch> dataSource() const;
  void setDataSource(ComPtr<Dispatch> source);
  bool checkboxes() const;
  void setCheckboxes(bool on);
  Variant imageList() const { return {}; }
  void setImageList(Variant handle);
  std::int32_t hWnd();
  bool isReadonly() const;
  void setReadonly(bool on);
  void setHeaderImageList(std::int32_t handle);
  void setColumnHeaders(Variant names, Variant widths);
  void refreshNow();
  Variant getSelectedRows();
  void selectRow(std::int32_t row);
  void clearSelection();

  // The list; ComError E_FAIL once the container destroyed it.
  VirtualListView& view() const;
};

}  // namespace orvane
