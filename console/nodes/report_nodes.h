// "Reports" under a family and one node per report. A report of a "Custom Model" family
// (ClassificationGroup) has a results node per cluster model and exports every cluster to a
// folder; a report of a built-in analysis type (ClassificationGroupPreBuilt) has no children,
// is renamed and deleted in the tree and exports its one cluster to a file. Both show the
// report's page. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analysis/store/model_tree.h"
#include "console/nodes/data_source_node.h"
#include "console/pages/report/prebuilt_report_page.h"
#include "console/pages/report/report_page_controller.h"
#include "console/nodes/model_family_nodes.h"

namespace orvane {

class ClassificationGroupBase;

// "Reports".
class Classifications : public DelegationBase, public ClusterNodeOwner {
 public:
  static constexpr long kAddReportCommand = 4;

  // One report node per report of the family, in the family's order.
  explicit Classifications(ModelFamilyPtr family);

  std::wstring GetDisplayName(int) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  int GetChildCount() const override { return children_.count(); }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;
  // "Add new report" in the "New" group, the default item; only for a built-in analysis type.
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  // Adds "Report<n>" (the first free number), selects it and starts editing its name.
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;

  void addClusterNode(const ConcreteModelPtr& model) override;
  void removeClusterNode(const ConcreteModelPtr& model) override;

  void RemoveChild(const DelegationBase* child) { children_.remove(child, nameSpace_); }
  const ScopeChildren& children() const noexcept { return children_; }
  ModelFamily& family() const noexcept { return *family_; }

 private:
  std::shared_ptr<ClassificationGroupBase> makeReportNode(const ClassificationPtr& report);

  ModelFamilyPtr family_;
  ScopeChildren children_;
  IConsoleNameSpace2* nameSpace_ = nullptr;
  ScopeItem item_ = 0;
};

class ClassificationGroupBase : public DataSourceNodeHolder {
 public:
  static constexpr long kExportCommand = 4;

  ClassificationGroupBase(ModelFamilyPtr family, ClassificationPtr report);

  std::wstring GetDisplayName(int) override { return report_->name(); }
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  // A name some report has ignoring case (this one's included) is refused with a message:
  // S_FALSE; a failure of the store is shown: E_FAIL. Nothing is thrown.
  HRESULT OnRename(const std::wstring& newName) override;
  // Asks first; on Yes deletes the report with its results and this node.
  HRESULT OnDelete(IConsole2* console) override;
  // Rename and delete only for a built-in analysis type.
  HRESULT OnSelect(IConsole2* console, bool scope, bool select) override;

  virtual void AddModelNode(const ConcreteModelPtr& model) = 0;
  virtual void RemoveModelNode(const ConcreteModelPtr& model) = 0;
  // Around a rename or delete, what holds the report's results lets go of them and then looks again.
  virtual void ReloadResults() {}
  virtual void ReleaseResults() {}

  ModelFamily& family() const noexcept { return *family_; }
  const ClassificationPtr& report() const noexcept { return report_; }

 protected:
  Classifications& reportsGroup() const { return static_cast<Classifications&>(*parent()); }

  ModelFamilyPtr family_;
  ClassificationPtr report_;
};

// A report of a "Custom Model" family.
class ClassificationGroup : public ClassificationGroupBase {
 public:
  ClassificationGroup(ModelFamilyPtr family, ClassificationPtr report);

  Guid GetNodeType() const override;
  int GetChildCount() const override { return children_.count(); }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;
  // The report's page (report_page_controller.h).
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override;
  // "Export" at the top of the menu.
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  // "Export": every cluster into a folder the user chooses; clusters that could not be
  // exported are listed in one message afterwards.
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;

  void AddModelNode(const ConcreteModelPtr& model) override;
  void RemoveModelNode(const ConcreteModelPtr& model) override;

  const ScopeChildren& children() const noexcept { return children_; }
  const std::shared_ptr<ClassificationController>& pageController() const noexcept { return page_; }

 private:
  ScopeChildren children_;
  std::shared_ptr<ClassificationController> page_;
  IConsoleNameSpace2* nameSpace_ = nullptr;
  ScopeItem item_ = 0;
};

// A report of a built-in analysis type.
class ClassificationGroupPreBuilt : public ClassificationGroupBase {
 public:
  using ClassificationGroupBase::ClassificationGroupBase;

  Guid GetNodeType() const override;
  // "Export" at the top of the menu.
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  // "Export": the family's first cluster to a file the user chooses, at most the report's
  // number of events to show.
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;

  // The report's page (prebuilt_report_page.h), made anew for each showing so that it analyses
  // the family's first cluster as it is now.
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override;
  // Hiding the page lets go of its results and of the page.
  HRESULT OnShow(IConsole2* console, bool show, ScopeItem item) override;

  void AddModelNode(const ConcreteModelPtr&) override {}
  void RemoveModelNode(const ConcreteModelPtr&) override {}
  void ReloadResults() override;
  void ReleaseResults() override;

  // Null while the page is not shown.
  const std::shared_ptr<ClassifResultsControllerDS>& pageController() const noexcept { return page_; }

 private:
  std::shared_ptr<ClassifResultsControllerDS> page_;
};

// The "Reports" node of a family; a family without a report gets "Report1" first, so that
// every family has a report page to show.
std::shared_ptr<Classifications> makeReportsNode(const ModelFamilyPtr& family);

}  // namespace orvane
