// The two lists under a custom model's "Priors": PriorsListNode, their base, and its kinds,
// "Reclassified Events" (PrecedentsNode, whose rows are precedents_rows.h) and "Rules"
// (RulesNode, rules_rows.h). The result view is a new DotfieldView every time, showing only its
// table; the node keeps the view it made last so that the list's rows can refresh it and own
// their message boxes and dialogs (PriorsListView, priors_rows.h). GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/pages/priors/priors_rows.h"
#include "console/shell/delegation_base.h"
#include "console/shell/observer_objects.h"
#include "platform/ui/image_list.h"

class QWidget;

namespace orvane {

class PriorsListNode : public DelegationBase, public PriorsListView {
 public:
  explicit PriorsListNode(ModelFamilyPtr family) : family_(std::move(family)) {}

  int GetBitmapIndex() const override { return kClosedFolderImage; }
  HRESULT GetResultViewType(std::wstring& viewType, long& options) override;

  void refreshView() const override;
  QWidget* viewWindow() const override;

 protected:
  // The family whose priors the list shows.
  ModelFamily& family() const noexcept { return *family_; }
  // Shows the table of control with these headers (widths as decimal texts, widened to fit
  // their header) and keeps it.
  void setUpView(const ComPtr<Dispatch>& control, const std::vector<std::wstring>& headers,
                 const std::vector<std::wstring>& widths);
  // Sets the rows of the kept view.
  void setRows(std::shared_ptr<TabularRowSource> rows);
  // This node, weakly, for its rows (empty when the node is not held by a shared pointer).
  std::weak_ptr<PriorsListView> weakSelf();

 private:
  ModelFamilyPtr family_;
  ComPtr<Dispatch> view_;
};

class RulesNode : public PriorsListNode {
 public:
  using PriorsListNode::PriorsListNode;

  std::wstring GetDisplayName(int) override;
  Guid GetNodeType() const override;
  // Sets up the list and its rows.
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override;
};

class PrecedentsNode : public PriorsListNode {
 public:
  using PriorsListNode::PriorsListNode;

  std::wstring GetDisplayName(int) override;
  Guid GetNodeType() const override;
  // Sets up the list (severity images, a column per model column) and its rows.
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override;

 private:
  // The severity images of the view made last; the view only refers to them.
  ComPtr<ImageList> images_;
};

}  // namespace orvane
