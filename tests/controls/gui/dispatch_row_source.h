// A row source reached by name, as list controls see the console's: a Dispatch object that
// answers the names of the list protocol a test chooses and forwards each call to a
// RecordingRowSource. The menu it is given on a right click is filled by name (addItem,
// addSeparator), as a real source does.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "platform/com/call_by_name.h"
#include "platform/com/dispatch.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "tests/controls/gui/recording_row_source.h"

namespace orvane::testing_gui {

inline const std::vector<std::wstring> kListProtocolNames = {
    L"rowCount",     L"fetchRow",          L"cacheHint",  L"isItemChecked",
    L"onCheckItem",  L"getImageIndex",     L"onRightClick", L"handleMenuCommand",
    L"onDblClick",   L"onHeaderColumnClick", L"onGetTipStrings"};

// A menu item the source adds on a right click: a name (empty for a separator) and a command.
struct SourceMenuItem {
  std::wstring name;
  int command = 0;
};

class DispatchRowSource final : public Dispatch {
 public:
  DispatchRowSource(std::shared_ptr<RecordingRowSource> rows, std::set<std::wstring> without = {})
      : rows_(std::move(rows)) {
    for (std::size_t i = 0; i < kListProtocolNames.size(); ++i)
      if (!without.count(kListProtocolNames[i])) ids_[kListProtocolNames[i]] = static_cast<DispId>(i + 1);
  }

  std::vector<SourceMenuItem> menuItems;
  bool showMenu = false;
  std::vector<std::string> calls;

  std::optional<DispId> findName(std::wstring_view name) const override {
    for (const auto& [known, id] : ids_)
      if (compareTextNoCase(known, name) == 0) return id;
    return std::nullopt;
  }

  Variant invoke(DispId id, InvokeFlags, std::span<const Variant> args) override {
    const std::wstring& name = kListProtocolNames.at(static_cast<std::size_t>(id - 1));
    calls.push_back(std::string(name.begin(), name.end()));
    const auto arg = [&](std::size_t i) { return toInt32(args[i]); };
    if (name == L"rowCount") return Variant(rows_->rowCount());
    if (name == L"fetchRow") return rows_->fetchRow(arg(0));
    if (name == L"cacheHint") return {};
    if (name == L"isItemChecked") return Variant::fromBool(rows_->isItemChecked(arg(0)));
    if (name == L"onCheckItem") {
      rows_->onCheckItem(arg(0), toBool(args[1]));
      return {};
    }
    if (name == L"getImageIndex") return Variant(rows_->getImageIndex(arg(0)));
    if (name == L"onRightClick") {
      ComPtr<Dispatch> menu = dispatchOf(args[0]);
      for (const SourceMenuItem& item : menuItems) {
        if (item.name.empty())
          callMethod(*menu, L"addSeparator");
        else
          callMethod(*menu, L"addItem", {Variant(item.name), Variant(std::int32_t{item.command}),
                                          Variant(std::int32_t{0})});
      }
      return Variant::fromBool(showMenu);
    }
    if (name == L"handleMenuCommand") {
      rows_->handleMenuCommand(arg(0), arg(1));
      return {};
    }
    if (name == L"onDblClick") {
      rows_->onDblClick(arg(0));
      return {};
    }
    if (name == L"onHeaderColumnClick") return Variant(rows_->onHeaderColumnClick(arg(0)));
    return {};
  }

 private:
  std::shared_ptr<RecordingRowSource> rows_;
  std::map<std::wstring, DispId> ids_;
};

}  // namespace orvane::testing_gui
