// DotfieldView: the chart control. One data set two ways: a virtual list (the "Table" tab) fed
// by a tabular data source, and scatter charts (one "Chart" tab per graph) fed point by point.
// Members (idl/orvane_dotfield.h, DotfieldViewSpec):
//
//   dataSource, checkboxes, imageList, hWnd, isReadonly, headerImageList, setColumnHeaders,
//   RefreshNow, GetSelectedRows, SelectRow, ClearSelection
//                as TabularViewer (controls/gui/tabular_viewer.h) for the list. The source is
//                kept by the control, so a list enabled later shows it; members that act on the
//                list window (columns, images, RefreshNow) do nothing before the list exists.
//                imageList also takes an ImageList object (VT_DISPATCH) instead of its handle.
//   chart members (SetPointsSize ... DisplayNumbers) act on the current graph, chosen by
//                SetCurrentGraph or by selecting its tab; without one they do nothing.
//                Get members with one result return it; GetAngle, GetCenter and GetScale write
//                their results through by-reference arguments (DISP_E_TYPEMISMATCH otherwise).
//                Colour and shape arguments of AddGroup are bytes (DISP_E_OVERFLOW outside).
//                AddPoints3D takes a ChartPoints3D (idl/chart_points.h) and appends its points
//                as AddPoint3D each in turn, in one call (DISP_E_TYPEMISMATCH for anything
//                else).
//
// A double click on a chart point and a chart's tooltip request go to the data source
// (onDblClick, onGetTipStrings) when one is set, else to the event sinks (ChartDblClick,
// ChartGetTipStrings, called by name with by-reference arguments). A tooltip shows when the
// answer's title or text is not empty.
//
// GUI thread only.
#pragma once

#include <map>
#include <memory>

#include "controls/chart/dotfield_widget.h"
#include "controls/gui/tabular_data_source_driver.h"
#include "idl/orvane_dotfield.h"
#include "platform/ui/control.h"

namespace orvane {

class DotfieldView final : public ControlObject<DotfieldView, DotfieldViewSpec> {
 public:
  DotfieldView();

  // The connection point of the events: a sink stays connected until unadvised (cookie > 0).
  std::uint32_t advise(ComPtr<Dispatch> sink);
  void unadvise(std::uint32_t cookie);

  ComPtr<Dispatch> dataSource() const;
  void setDataSource(ComPtr<Dispatch> source);
  bool checkboxes() const { return checkboxes_; }
  void setCheckboxes(bool on);
  Variant imageList() const { return {}; }
  void setImageList(Variant images);
  std::int32_t hWnd();
  bool isReadonly() const { return readOnly_; }
  void setReadonly(bool on);
  void setHeaderImageList(std::int32_t handle);
  void setColumnHeaders(Variant names, Variant widths);
  void refreshNow();
  Variant getSelectedRows();
  void selectRow(std::int32_t row);
  void clearSelection();

  void setPointsSize(std::int32_t n);
  std::int32_t getPointsSize();
  std::int32_t getPointsCount();
  void clearPoints();
  void addPoint(double x, double y, std::int32_t group);
  void setGroupsSize(std::int32_t n);
  std::int32_t getGroupsSize();
  std::int32_t getGroupsCount();
  void clearGroups();
  void addGroup(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::int32_t size, std::uint8_t shape, bool smooth,
                std::uint8_t a);
  void setArea(double x, double y, double width, double height);
  std::int32_t hitTest(std::int32_t x, std::int32_t y);
  void setListEnable(std::int32_t enable);
  void setChartEnable(std::int32_t enable);
  void setDynamicArea(double x, double y, double width, double height);
  void setCurrentGraph(std::int32_t n);
  void setGraphTitle(std::wstring title);
  void clearAxisPoints();
  void addAxisPoint(double x, double y);
  void setGraphMode(std::int32_t mode);
  void addPoint3D(double x, double y, double z, std::int32_t group);
  void addPoints3D(Variant points);
  void setDynamic(std::int32_t on);
  void setAngle(std::int32_t x, std::int32_t y, std::int32_t z);
  void getAngle(Variant x, Variant y, Variant z);
  void setCenter(double x, double y, double z);
  void getCenter(Variant x, Variant y, Variant z);
  void setScale(std::int32_t horAuto, std::int32_t left, std::int32_t right, std::int32_t verAuto, std::int32_t top,
                std::int32_t bottom);
  void getScale(Variant horAuto, Variant left, Variant right, Variant verAuto, Variant top, Variant bottom);
  void setDisplayAxis(bool on);
  void setDisplayNumbers(bool on);

  DotfieldWidget& view() const;

 private:
  ChartWidget* graph() const;
  void pointDoubleClicked(int point);
  bool tipStrings(int point, std::wstring& title, std::wstring& text);
  void fire(const wchar_t* event, const std::vector<Variant>& args);
  void listCreated(VirtualListView& list);

  std::shared_ptr<TabularDataSourceDriver> source_;
  bool checkboxes_ = false;
  bool readOnly_ = false;
  std::map<std::uint32_t, ComPtr<Dispatch>> sinks_;
  std::uint32_t nextCookie_ = 1;
};

}  // namespace orvane
