/*
 * Implements the chart control's members on the DotfieldWidget it adopts in the constructor,
 * sending each one either to the list window or to the current chart. The constructor routes the
 * widget's double-click and tooltip callbacks and its list-created signal back to this object.
 * Settings kept here (checkboxes, read-only, source) are therefore applied to a list that appears
 * later. Chart members look up the current graph on each call and return quietly, or a neutral
 * value, when there is none. Chart events go to the data source driver when one is set, else to
 * the sinks held in a cookie map and called by name.
 */
#include "controls/chart/dotfield_view.h"

#include "controls/gui/tabular_viewer.h"
#include "controls/gui/virtual_list_view.h"
#include "idl/chart_points.h"
#include "platform/com/handle_table.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/image_list.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Writes a result through a by-reference argument, keeping the type the caller gave it.
void writeOut(Variant& argument, const Variant& value) {
  // Only a by-reference argument can carry a result back; a by-value one is refused before
  // anything is written.
  if (!argument.isByRef())
    throw ComError(DISP_E_TYPEMISMATCH, L"A result argument must be passed by reference.");
  Variant& target = argument.deref();
  // An empty target takes the value as it is; any other keeps its own type, so a caller passing a
  // Double for an angle gets the angle back as a Double.
  target = target.vt() == VT_EMPTY ? value : changeType(value, target.vt());
}

}  // namespace

DotfieldView::DotfieldView() {
  auto* widget = new DotfieldWidget();
  // These callbacks capture this; the widget calls them through its onPointDoubleClicked and
  // tipProvider members.
  widget->onPointDoubleClicked = [this](int point) { pointDoubleClicked(point); };
  widget->tipProvider = [this](std::int32_t point, std::wstring& title, std::wstring& text) {
    return tipStrings(point, title, text);
  };
  // The widget is the context object, so the connection ends when the widget is destroyed.
  QObject::connect(widget, &DotfieldWidget::listCreated, widget,
                   [this](VirtualListView* list) { listCreated(*list); });
  adoptWidget(widget);
}

// The constructor adopts a DotfieldWidget, and this cast relies on it.
DotfieldWidget& DotfieldView::view() const { return static_cast<DotfieldWidget&>(requireWidget()); }

// Null means there is no current graph; every chart member below checks for it.
ChartWidget* DotfieldView::graph() const { return view().currentGraph(); }

std::uint32_t DotfieldView::advise(ComPtr<Dispatch> sink) {
  if (!sink) throw ComError(E_POINTER, L"No event sink was given.");
  // Cookies start at 1 and grow by one per advise, so 0 never names a sink.
  const std::uint32_t cookie = nextCookie_++;
  sinks_.emplace(cookie, std::move(sink));
  return cookie;
}

void DotfieldView::unadvise(std::uint32_t cookie) {
  // erase returns how many entries it removed, so zero means an unknown cookie or one already
  // unadvised.
  if (sinks_.erase(cookie) == 0) throw ComError(E_INVALIDARG, L"No event sink is connected under this cookie.");
}

void DotfieldView::fire(const wchar_t* event, const std::vector<Variant>& args) {
  // A sink advised during this loop is not called for the current event.
  const auto sinks = sinks_;  // a sink may unadvise while it runs
  for (const auto& [cookie, sink] : sinks) {
    const std::optional<DispId> id = sink->findName(event);
    if (!id) continue;  // a sink handles only the events it names
    // An exception from invoke ends the loop, so later sinks miss the event; both callers below
    // catch it and report it.
    sink->invoke(*id, DISPATCH_METHOD, args);
  }
}

// ---- the list ----

void DotfieldView::listCreated(VirtualListView& list) {
  // Applies the settings kept on the control to a newly made list, so calling them before or after
  // setListEnable gives the same result.
  list.model().setErrorOwner(&list);
  list.model().setCheckboxes(checkboxes_);
  list.model().setReadOnly(readOnly_);
  if (source_) list.model().setSource(source_);
}

ComPtr<Dispatch> DotfieldView::dataSource() const { return source_ ? source_->object() : ComPtr<Dispatch>(); }

void DotfieldView::setDataSource(ComPtr<Dispatch> source) {
  // The driver is complete before it replaces the old one, so a refused source changes nothing.
  std::shared_ptr<TabularDataSourceDriver> driver;
  if (source) driver = std::make_shared<TabularDataSourceDriver>(std::move(source));
  source_ = std::move(driver);
  // An existing list switches to the new source at once; a list made later gets it through
  // listCreated.
  if (VirtualListView* list = view().list()) list->model().setSource(source_);
}

void DotfieldView::setCheckboxes(bool on) {
  checkboxes_ = on;
  if (VirtualListView* list = view().list()) list->model().setCheckboxes(on);
}

void DotfieldView::setImageList(Variant images) {
  // deref accepts a value or a by-reference argument: VT_I4 is read as an image list handle,
  // VT_DISPATCH as an ImageList object, and any other type is ignored.
  const Variant& value = images.deref();
  ComPtr<ImageList> list;
  if (value.vt() == VT_I4) {
    list = imageListOfHandle(value.i4());
  } else if (value.vt() == VT_DISPATCH) {
    list = queryObject<ImageList>(dispatchOf(value));
    if (!list) return;  // an object that is no image list changes nothing
  } else {
    return;
  }
  // The images go only to an existing list and are not stored, so a list enabled later starts
  // without them.
  if (VirtualListView* view = this->view().list()) view->setItemImages(std::move(list));
}

std::int32_t DotfieldView::hWnd() {
  // Zero until the list exists; after that, the handle of the control itself.
  if (!view().list()) return 0;
  return static_cast<std::int32_t>(handleOf(*this));
}

void DotfieldView::setReadonly(bool on) {
  readOnly_ = on;
  if (VirtualListView* list = view().list()) list->model().setReadOnly(on);
}

void DotfieldView::setHeaderImageList(std::int32_t handle) {
  ComPtr<ImageList> images = imageListOfHandle(handle);
  if (VirtualListView* list = view().list()) list->model().setHeaderImages(std::move(images));
}

void DotfieldView::setColumnHeaders(Variant names, Variant widths) {
  if (VirtualListView* list = view().list()) applyColumnHeaders(*list, names, widths);
}

void DotfieldView::refreshNow() {
  if (VirtualListView* list = view().list()) list->model().refresh();
}
Variant DotfieldView::getSelectedRows() { return selectedRowsOf(view().list()); }
void DotfieldView::selectRow(std::int32_t row) {
  if (VirtualListView* list = view().list()) list->setCurrentRow(row);
}
void DotfieldView::clearSelection() {
  if (VirtualListView* list = view().list()) list->clearSelection();
}

// ---- tabs and graphs ----

void DotfieldView::setListEnable(std::int32_t enable) { view().setListEnabled(enable != 0); }
void DotfieldView::setChartEnable(std::int32_t enable) { view().setChartEnabled(enable != 0); }
// Makes graph n current, creating the graph and its tab when it does not exist yet, so any integer
// is a valid graph number.
void DotfieldView::setCurrentGraph(std::int32_t n) { view().selectGraph(n); }
// Renames the current graph's tab; nothing happens when there is no current graph.
void DotfieldView::setGraphTitle(std::wstring title) { view().setGraphTitle(toQString(title)); }

// ---- the current graph ----

void DotfieldView::setPointsSize(std::int32_t n) {
  if (ChartWidget* g = graph()) g->setPointCapacity(n);
}
std::int32_t DotfieldView::getPointsSize() { return graph() ? graph()->pointCapacity() : 0; }
std::int32_t DotfieldView::getPointsCount() { return graph() ? graph()->pointCount() : 0; }
void DotfieldView::clearPoints() {
  if (ChartWidget* g = graph()) g->clearPoints();
}
void DotfieldView::addPoint(double x, double y, std::int32_t group) {
  if (ChartWidget* g = graph()) g->addPoint(x, y, group);
}
void DotfieldView::setGroupsSize(std::int32_t n) {
  if (ChartWidget* g = graph()) g->setGroupCapacity(n);
}
std::int32_t DotfieldView::getGroupsSize() { return graph() ? graph()->groupCapacity() : 0; }
std::int32_t DotfieldView::getGroupsCount() { return graph() ? graph()->groupCount() : 0; }
void DotfieldView::clearGroups() {
  if (ChartWidget* g = graph()) g->clearGroups();
}
void DotfieldView::addGroup(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::int32_t size, std::uint8_t shape,
                            bool smooth, std::uint8_t a) {
  ChartWidget* chart = graph();
  if (!chart) return;
  ChartGroup group;
  group.red = r;
  group.green = g;
  group.blue = b;
  group.alpha = a;
  group.size = size;
  // Any shape other than 1 draws ellipses: shape 0 and shape 2 both give MarkShape::Ellipse.
  group.shape = shape == 1 ? MarkShape::Square : MarkShape::Ellipse;
  group.smooth = smooth;
  chart->addGroup(group);
}
void DotfieldView::setArea(double x, double y, double width, double height) {
  if (ChartWidget* g = graph()) g->setArea(x, y, width, height);
}
void DotfieldView::setDynamicArea(double x, double y, double width, double height) {
  if (ChartWidget* g = graph()) g->setDynamicArea(x, y, width, height);
}
std::int32_t DotfieldView::hitTest(std::int32_t x, std::int32_t y) {
  // -1 without a current graph, the same value that hitTest gives when no point is hit.
  return graph() ? graph()->hitTest(QPoint(x, y)) : -1;
}
void DotfieldView::clearAxisPoints() {
  if (ChartWidget* g = graph()) g->clearAxisPoints();
}
void DotfieldView::addAxisPoint(double x, double y) {
  if (ChartWidget* g = graph()) g->addAxisPoint(x, y);
}
void DotfieldView::setGraphMode(std::int32_t mode) {
  if (ChartWidget* g = graph()) g->setMode(mode);
}
void DotfieldView::addPoint3D(double x, double y, double z, std::int32_t group) {
  if (ChartWidget* g = graph()) g->addPoint3D(x, y, z, group);
}
void DotfieldView::addPoints3D(Variant points) {
  // The type check comes before the graph check, so a wrong argument is refused even when there is
  // no current graph.
  const ComPtr<ChartPoints3D> list = queryObject<ChartPoints3D>(dispatchOf(points.deref()));
  if (!list) throw ComError(DISP_E_TYPEMISMATCH, L"AddPoints3D takes a list of chart points.");
  if (ChartWidget* g = graph())
    g->addPoints3D(list->points, [](const ChartPoints3D::Point& p) { return ChartPoint3D{p.x, p.y, p.z, p.group}; });
}
void DotfieldView::setDynamic(std::int32_t on) {
  if (ChartWidget* g = graph()) g->setDynamic(on != 0);
}

void DotfieldView::setAngle(std::int32_t x, std::int32_t y, std::int32_t z) {
  ChartWidget* g = graph();
  if (!g) return;
  // Starts from the full current settings so that fields not set here, such as the centre and the
  // scaling, are kept; setSettings then projects again.
  RotationSettings s = g->settings();
  s.angleX = x, s.angleY = y, s.angleZ = z;
  g->setSettings(s);
}
void DotfieldView::getAngle(Variant x, Variant y, Variant z) {
  ChartWidget* g = graph();
  if (!g) return;
  const RotationSettings s = g->settings();
  // Results are written in order; if y is not by reference, x has already been written when the
  // error is thrown.
  writeOut(x, Variant(s.angleX));
  writeOut(y, Variant(s.angleY));
  writeOut(z, Variant(s.angleZ));
}
void DotfieldView::setCenter(double x, double y, double z) {
  ChartWidget* g = graph();
  if (!g) return;
  RotationSettings s = g->settings();
  s.centerX = x, s.centerY = y, s.centerZ = z;
  g->setSettings(s);
}
void DotfieldView::getCenter(Variant x, Variant y, Variant z) {
  ChartWidget* g = graph();
  if (!g) return;
  const RotationSettings s = g->settings();
  writeOut(x, Variant(s.centerX));
  writeOut(y, Variant(s.centerY));
  writeOut(z, Variant(s.centerZ));
}
void DotfieldView::setScale(std::int32_t horAuto, std::int32_t left, std::int32_t right, std::int32_t verAuto,
                            std::int32_t top, std::int32_t bottom) {
  ChartWidget* g = graph();
  if (!g) return;
  RotationSettings s = g->settings();
  s.horAuto = horAuto, s.left = left, s.right = right, s.verAuto = verAuto, s.top = top, s.bottom = bottom;
  g->setSettings(s);
}
void DotfieldView::getScale(Variant horAuto, Variant left, Variant right, Variant verAuto, Variant top,
                            Variant bottom) {
  ChartWidget* g = graph();
  if (!g) return;
  const RotationSettings s = g->settings();
  writeOut(horAuto, Variant(s.horAuto));
  writeOut(left, Variant(s.left));
  writeOut(right, Variant(s.right));
  writeOut(verAuto, Variant(s.verAuto));
  writeOut(top, Variant(s.top));
  writeOut(bottom, Variant(s.bottom));
}
void DotfieldView::setDisplayAxis(bool on) {
  if (ChartWidget* g = graph()) g->setDisplayAxis(on);
}
void DotfieldView::setDisplayNumbers(bool on) {
  if (ChartWidget* g = graph()) g->setDisplayNumbers(on);
}

// ---- call-backs of the charts ----

void DotfieldView::pointDoubleClicked(int point) {
  // A negative index means no point and is dropped before any callback runs.
  if (point < 0) return;
  try {
    // When a data source is set, it takes the event instead of the sinks, which are then not
    // called.
    if (source_) {
      source_->onDblClick(point);
    } else {
      // The index goes by reference, as the sinks expect; anything a sink writes into it is not
      // read back.
      Variant index(static_cast<std::int32_t>(point));
      fire(kChartDblClickEvent, {Variant::byRef(&index)});
    }
  } catch (...) {
    // Errors from the source or a sink are reported in a dialog and not thrown, because this runs
    // from a queued signal with no COM caller to receive them.
    reportError(widget(), kRowSourceErrorCaption, std::current_exception());
  }
}

bool DotfieldView::tipStrings(int point, std::wstring& title, std::wstring& text) {
  if (point < 0) return false;
  try {
    if (source_) {
      source_->onGetTipStrings(point, title, text);
    } else {
      Variant index(static_cast<std::int32_t>(point));
      // Both strings start empty as BSTRs; a sink that changes the type to something other than a
      // string yields an empty string.
      Variant titleValue(std::wstring{});
      Variant textValue(std::wstring{});
      fire(kChartGetTipStringsEvent,
           {Variant::byRef(&index), Variant::byRef(&titleValue), Variant::byRef(&textValue)});
      title = titleValue.vt() == VT_BSTR ? toText(titleValue) : std::wstring{};
      text = textValue.vt() == VT_BSTR ? toText(textValue) : std::wstring{};
    }
  } catch (...) {
    reportError(widget(), kRowSourceErrorCaption, std::current_exception());
    // A failed request shows no tooltip.
    return false;
  }
  // Either string is enough: a title with no text still shows the tip.
  return !title.empty() || !text.empty();
}

}  // namespace orvane
