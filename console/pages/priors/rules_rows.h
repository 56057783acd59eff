// "Rules" under a custom model's "Priors": the family's rules (conditions with a fixed
// membership, tried in list order before the kernel) in a DotfieldView list, with commands to
// create, delete, enable, disable and edit them (the rule dialog, rule_dialog.h).
//
// Its node, RulesNode (console/nodes/priors_list_nodes.h), makes the list's view and a
// RuleListCallback for every new control. The callback reads the model columns and the rules from the family file when it is made; each command
// builds the changed list, saves it whole and only then takes it as its own, so a failed save
// is shown (with the list's window as owner) and leaves both the file and the list as they were.
// Commands act on the row given (the list's current row); those that need one do nothing for
// -1. GUI thread only.
#pragma once

#include <memory>

#include "analysis/store/model_tree.h"
#include "console/pages/priors/priors_rows.h"
#include "console/shell/observer_objects.h"

namespace orvane {

class RuleListCallback : public TabularRowSource {
 public:
  static constexpr std::int32_t kCreateCommand = 4096;
  static constexpr std::int32_t kDeleteCommand = 4097;
  static constexpr std::int32_t kEnableCommand = 4098;
  static constexpr std::int32_t kDisableCommand = 4099;
  static constexpr std::int32_t kPropertiesCommand = 4100;

  // document: the family's serializer; node: refreshes its view after each change.
  RuleListCallback(SerializerPtr document, std::weak_ptr<PriorsListView> node);

  std::int32_t rowCount() override { return static_cast<std::int32_t>(rules_.size()); }
  // Name, membership (a float), priority (the row), "Disabled"/"Enabled", the condition's text.
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}
  bool onRightClick(const ComPtr<Dispatch>& menu) override;
  void handleMenuCommand(std::int32_t command, std::int32_t row) override;
  // The rule's properties.
  void onDblClick(std::int32_t row) override;

 private:
  void run(std::int32_t command, std::int32_t row);
  // Saves rules and takes them when the save succeeded.
  void keep(EventRuleList rules);
  QWidget* owner() const;

  SerializerPtr document_;
  std::weak_ptr<PriorsListView> node_;
  ModelColumns columns_;
  EventRuleList rules_;
};

}  // namespace orvane
