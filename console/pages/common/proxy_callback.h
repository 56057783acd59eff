// ProxyCallback: the row source a page hands to its list. The list's data source may outlive the
// page (a view closed while its control waits for deletion), so the proxy holds the page's rows
// weakly and answers an empty list once they are gone. GUI thread only.
#pragma once

#include <memory>

#include "console/shell/observer_objects.h"

namespace orvane {

class ProxyCallback final : public TabularRowSource {
 public:
  explicit ProxyCallback(std::weak_ptr<TabularRowSource> rows) : rows_(std::move(rows)) {}

  std::int32_t rowCount() override {
    const auto rows = rows_.lock();
    return rows ? rows->rowCount() : 0;
  }
  void fetchRow(std::int32_t row, Variant& data) override {
    if (const auto rows = rows_.lock()) rows->fetchRow(row, data);
  }
  void cacheHint(std::int32_t first, std::int32_t last) override {
    if (const auto rows = rows_.lock()) rows->cacheHint(first, last);
  }
  bool isItemChecked(std::int32_t row) override {
    const auto rows = rows_.lock();
    return rows && rows->isItemChecked(row);
  }
  void onCheckItem(std::int32_t row, bool checked) override {
    if (const auto rows = rows_.lock()) rows->onCheckItem(row, checked);
  }
  std::int32_t getImageIndex(std::int32_t row) override {
    const auto rows = rows_.lock();
    return rows ? rows->getImageIndex(row) : -1;
  }
  bool onRightClick(const ComPtr<Dispatch>& menu) override {
    const auto rows = rows_.lock();
    return rows && rows->onRightClick(menu);
  }
  void handleMenuCommand(std::int32_t command, std::int32_t row) override {
    if (const auto rows = rows_.lock()) rows->handleMenuCommand(command, row);
  }
  void onDblClick(std::int32_t row) override {
    if (const auto rows = rows_.lock()) rows->onDblClick(row);
  }
  std::int32_t onHeaderColumnClick(std::int32_t column) override {
    const auto rows = rows_.lock();
    return rows ? rows->onHeaderColumnClick(column) : -1;
  }
  void onGetTipStrings(std::int32_t row, std::wstring& title, std::wstring& text) override {
    if (const auto rows = rows_.lock()) rows->onGetTipStrings(row, title, text);
  }

 private:
  std::weak_ptr<TabularRowSource> rows_;
};

}  // namespace orvane
