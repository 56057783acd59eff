/*
 * Adapts an automation object to the RowSource interface by calling its members by name. The
 * constructor looks up each name once into a NamedMember. Each override wraps its arguments as
 * Variants, calls the member, and converts the answer back with toInt32, toText or
 * callbackResultIsTrue. Members whose answer feeds a default are tested with exists() first, and
 * onGetTipStrings passes its two strings by reference so the source can rewrite them.
 */
#include "controls/gui/tabular_data_source_driver.h"

#include "controls/gui/menu_definition.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

// Members are initialised in declaration order, and source_ is declared first, so every
// NamedMember is built from the already moved-in pointer. Only the names passed with kOptional may
// be absent from the object.
TabularDataSourceDriver::TabularDataSourceDriver(ComPtr<Dispatch> source)
    : source_(std::move(source)),
      rowCount_(source_, L"rowCount"),
      fetchRow_(source_, L"fetchRow"),
      cacheHint_(source_, L"cacheHint"),
      isItemChecked_(source_, L"isItemChecked", kOptional),
      onCheckItem_(source_, L"onCheckItem", kOptional),
      getImageIndex_(source_, L"getImageIndex", kOptional),
      onRightClick_(source_, L"onRightClick", kOptional),
      handleMenuCommand_(source_, L"handleMenuCommand", kOptional),
      onDblClick_(source_, L"onDblClick", kOptional),
      onHeaderColumnClick_(source_, L"onHeaderColumnClick", kOptional),
      onGetTipStrings_(source_, L"onGetTipStrings", kOptional) {}

std::int32_t TabularDataSourceDriver::rowCount() { return toInt32(rowCount_.get()); }

Variant TabularDataSourceDriver::fetchRow(std::int32_t row) { return fetchRow_.call({Variant(row)}); }

bool TabularDataSourceDriver::isItemChecked(std::int32_t row) {
  // Short-circuit: without an isItemChecked member every row reads as unchecked and nothing is
  // called.
  return isItemChecked_.exists() && callbackResultIsTrue(isItemChecked_.call({Variant(row)}));
}

void TabularDataSourceDriver::onCheckItem(std::int32_t row, bool checked) {
  onCheckItem_.call({Variant(row), Variant::fromBool(checked)});
}

std::int32_t TabularDataSourceDriver::getImageIndex(std::int32_t row) {
  // With no getImageIndex member every row gets image 0.
  return getImageIndex_.exists() ? toInt32(getImageIndex_.call({Variant(row)})) : 0;
}

bool TabularDataSourceDriver::onRightClick(const ComPtr<MenuDefinition>& menu) {
  // The menu goes to the source as a dispatch Variant. A missing member or a false answer returns
  // false, which the view takes as no menu to show.
  return onRightClick_.exists() &&
         callbackResultIsTrue(onRightClick_.call({Variant::fromDispatch(ComPtr<Unknown>(menu))}));
}

void TabularDataSourceDriver::handleMenuCommand(std::int32_t command, std::int32_t row) {
  handleMenuCommand_.call({Variant(command), Variant(row)});
}

void TabularDataSourceDriver::onDblClick(std::int32_t row) { onDblClick_.call({Variant(row)}); }

std::int32_t TabularDataSourceDriver::onHeaderColumnClick(std::int32_t column) {
  // A missing member gives -1, and the model's setHeaderImage treats any negative index as
  // clearing the header image.
  return onHeaderColumnClick_.exists() ? toInt32(onHeaderColumnClick_.call({Variant(column)})) : -1;
}

void TabularDataSourceDriver::onGetTipStrings(std::int32_t point, std::wstring& title,
                                              std::wstring& text) {
  // When the member is missing, title and text keep the values the caller passed in.
  if (!onGetTipStrings_.exists()) return;
  // The strings are copied into Variants and passed by reference, so the source can overwrite them
  // in place.
  Variant titleValue(title), textValue(text);
  onGetTipStrings_.call({Variant(point), Variant::byRef(&titleValue), Variant::byRef(&textValue)});
  // Both values are read back after the call, whether or not the source changed them.
  title = toText(titleValue);
  text = toText(textValue);
}

}  // namespace orvane
