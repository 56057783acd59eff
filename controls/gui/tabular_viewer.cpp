/*
 * Implements the TabularViewer automation members by delegating to a VirtualListView and that
 * view's model. It also provides three free helpers that the list controls share. The constructor
 * creates the view and hands it to adoptWidget, and view() recovers it through requireWidget, so
 * every member fails once the widget is gone. The data source is kept only inside a
 * TabularDataSourceDriver held by the model, and dataSource() reads it back by downcasting the
 * model's RowSource.
 */
#include "controls/gui/tabular_viewer.h"

#include "platform/com/handle_table.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {
namespace {

// A one-dimensional array of VARIANTs, as setColumnHeaders takes; DISP_E_TYPEMISMATCH otherwise.
const std::vector<Variant>& variantList(const Variant& value, const wchar_t* what) {
  // Only VT_ARRAY | VT_VARIANT with one dimension passes; a typed array, such as one of strings,
  // is refused.
  const Variant& v = value.deref();
  if (v.vt() != (VT_ARRAY | VT_VARIANT) || v.array().dimensions() != 1)
    throw ComError(DISP_E_TYPEMISMATCH,
                   std::wstring(L"The column ") + what + L" must be a list of values.");
  return v.array().data();
}

}  // namespace

ComPtr<ImageList> imageListOfHandle(std::int32_t handle) {
  // Handle 0 yields a null pointer, which the model treats as no image list.
  if (handle == 0) return {};
  return ComPtr<ImageList>(&objectOfHandle<ImageList>(handle));
}

Variant selectedRowsOf(const VirtualListView* list) {
  std::vector<Variant> rows;
  if (list)
    for (const int row : list->selectedRows()) rows.emplace_back(static_cast<std::int32_t>(row));
  // An empty vector still goes through makeVariantArray, which is where an empty selection gets
  // its EMPTY result.
  return makeVariantArray(std::move(rows));
}

void applyColumnHeaders(VirtualListView& list, const Variant& names, const Variant& widths) {
  // Columns are cleared before anything is checked, so a throw below leaves the list with no
  // columns. The empty width list makes that call set no sizes.
  list.setColumns({}, {});
  if (names.deref().isEmpty()) return;
  const std::vector<Variant>& nameValues = variantList(names, L"names");
  const std::vector<Variant>& widthValues = variantList(widths, L"widths");
  // Names and widths must pair one to one; for example, three names with two widths throw
  // E_INVALIDARG before any column is added.
  if (nameValues.size() != widthValues.size())
    throw ComError(E_INVALIDARG, L"The column names and widths differ in number.");
  std::vector<std::wstring> texts;
  std::vector<int> pixels;
  for (std::size_t i = 0; i < nameValues.size(); ++i) {
    texts.push_back(toText(nameValues[i]));
    // Widths are converted as given; VirtualListView::setColumns then raises each one to at least
    // the header's size hint.
    pixels.push_back(toInt32(widthValues[i]));
  }
  list.setColumns(std::move(texts), pixels);
}

TabularViewer::TabularViewer() {
  auto* list = new VirtualListView();
  list->setAccessibleName(QStringLiteral("Table"));
  adoptWidget(list);
}

VirtualListView& TabularViewer::view() const {
  return static_cast<VirtualListView&>(requireWidget());
}

ComPtr<Dispatch> TabularViewer::dataSource() const {
  // A source that is not a TabularDataSourceDriver, or no source at all, reads back as a null
  // dispatch.
  const auto* driver = dynamic_cast<const TabularDataSourceDriver*>(view().model().source().get());
  return driver ? driver->object() : ComPtr<Dispatch>();
}

void TabularViewer::setDataSource(ComPtr<Dispatch> source) {
  // The driver is complete before it replaces the old one, so a refused source changes nothing.
  std::shared_ptr<RowSource> driver;
  // A null source installs a null driver, which the model reads as an empty list.
  if (source) driver = std::make_shared<TabularDataSourceDriver>(std::move(source));
  // setSource also refreshes, so binding a source immediately asks it for its row count.
  view().model().setSource(std::move(driver));
}

bool TabularViewer::checkboxes() const { return view().model().checkboxes(); }
void TabularViewer::setCheckboxes(bool on) { view().model().setCheckboxes(on); }

void TabularViewer::setImageList(Variant handle) {
  // The Variant is converted to an integer handle first; a value of 0 clears the row images.
  view().setItemImages(imageListOfHandle(toInt32(handle)));
}

std::int32_t TabularViewer::hWnd() {
  // Called only for its check: it throws E_FAIL once the widget is destroyed, before handleOf
  // runs.
  requireWidget();
  return static_cast<std::int32_t>(handleOf(*this));
}

bool TabularViewer::isReadonly() const { return view().model().readOnly(); }
void TabularViewer::setReadonly(bool on) { view().model().setReadOnly(on); }

void TabularViewer::setHeaderImageList(std::int32_t handle) {
  view().model().setHeaderImages(imageListOfHandle(handle));
}

// Goes through the shared helper, so the failure behaviour described for it applies here.
void TabularViewer::setColumnHeaders(Variant names, Variant widths) { applyColumnHeaders(view(), names, widths); }

void TabularViewer::refreshNow() { view().model().refresh(); }
Variant TabularViewer::getSelectedRows() { return selectedRowsOf(&view()); }
void TabularViewer::selectRow(std::int32_t row) { view().setCurrentRow(row); }
void TabularViewer::clearSelection() { view().clearSelection(); }

}  // namespace orvane
