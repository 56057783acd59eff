// TabularDataSourceDriver: the RowSource of an automation object reached by name, the client
// side of the tabular data-source protocol that list controls bind as their dataSource.
//
// Binding resolves the names once: rowCount, fetchRow and cacheHint are required (cacheHint is
// never called, but a source without it is refused, as callers rely on); isItemChecked,
// onCheckItem, getImageIndex, onRightClick, handleMenuCommand, onDblClick, onHeaderColumnClick
// and onGetTipStrings are optional, and a missing one answers as RowSource says (no check,
// image 0, no menu, header image -1) or is skipped.
//
// Errors: the constructor throws ComError DISP_E_UNKNOWNNAME for a missing required name (and
// E_POINTER for no object); calls throw what the source's members throw. GUI thread only.
#pragma once

#include "controls/gui/row_source.h"
#include "platform/com/call_by_name.h"

namespace orvane {

class TabularDataSourceDriver final : public RowSource {
 public:
  explicit TabularDataSourceDriver(ComPtr<Dispatch> source);

  const ComPtr<Dispatch>& object() const noexcept { return source_; }

  std::int32_t rowCount() override;
  Variant fetchRow(std::int32_t row) override;
  bool isItemChecked(std::int32_t row) override;
  void onCheckItem(std::int32_t row, bool checked) override;
  std::int32_t getImageIndex(std::int32_t row) override;
  bool onRightClick(const ComPtr<MenuDefinition>& menu) override;
  void handleMenuCommand(std::int32_t command, std::int32_t row) override;
  void onDblClick(std::int32_t row) override;
  std::int32_t onHeaderColumnClick(std::int32_t column) override;
  void onGetTipStrings(std::int32_t point, std::wstring& title, std::wstring& text) override;

 private:
  ComPtr<Dispatch> source_;
  NamedMember rowCount_, fetchRow_, cacheHint_, isItemChecked_, onCheckItem_, getImageIndex_,
      onRightClick_, handleMenuCommand_, onDblClick_, onHeaderColumnClick_, onGetTipStrings_;
};

}  // namespace orvane
