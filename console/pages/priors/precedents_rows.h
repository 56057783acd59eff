// "Reclassified Events" under a custom model's "Priors": every precedent (an event whose
// membership a user set by hand) of every cluster model of the family, with its membership, its
// cluster and its values, in a DotfieldView list whose severity image follows the membership.
// "Remove" deletes a precedent from its cluster model; "Properties" is not built. Its node is
// PrecedentsNode (console/nodes/priors_list_nodes.h).
//
// A row is keyed by its cluster's identifier and its event, never by its position in a set or
// by a cluster name, so a removal reaches exactly the precedent shown even after other rows
// went. Each removal saves the cluster's changed set whole and only then drops the row; a
// failure is shown and leaves the file and the list as they were. The precedents are read once,
// when the view is made. GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/pages/priors/priors_rows.h"
#include "console/shell/observer_objects.h"

namespace orvane {

class PrecedentsListCallback : public TabularRowSource {
 public:
  static constexpr std::int32_t kRemoveCommand = 1001;
  static constexpr std::int32_t kPropertiesCommand = 1002;

  // Reads the precedents of every cluster model of family, in the family's order, and the model
  // columns of its first model.
  PrecedentsListCallback(ModelFamily& family, std::weak_ptr<PriorsListView> node);

  std::int32_t rowCount() override { return static_cast<std::int32_t>(rows_.size()); }
  // Membership (a float), cluster name, then per model column the values of the event's rows
  // joined with ";" ("<NULL>" for a null value).
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}
  std::int32_t getImageIndex(std::int32_t row) override;
  // "Remove" and "Properties", only while there are rows.
  bool onRightClick(const ComPtr<Dispatch>& menu) override;
  void handleMenuCommand(std::int32_t command, std::int32_t row) override;

  const ModelColumns& columns() const noexcept { return columns_; }

 private:
  struct Cluster {
    ConcreteModelPtr model;
    PrecedentSet precedents;
  };
  struct Row {
    std::wstring clusterGUID;
    std::wstring clusterName;
    Precedent precedent;
  };

  void remove(std::int32_t row);
  QWidget* owner() const;

  std::weak_ptr<PriorsListView> node_;
  ModelColumns columns_;
  std::map<std::wstring, Cluster> clusters_;  // by cluster identifier
  std::vector<Row> rows_;
};

}  // namespace orvane
