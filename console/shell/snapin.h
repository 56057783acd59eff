// MMCSnapIn: the snap-in object the console creates by class id (its component data, context
// menus and help), and Component, the per-view object it makes. Neither knows what a node
// shows or does: each request goes to the node that its cookie or data object names.
//
// Differences from a console's usual single component: every CreateComponent makes a new
// component, so closing one view does not take the console away from another. Every handler
// runs with a reference to its node held, so a node that removes itself is destroyed after
// its handler returns. Failures of OnDelete, OnMenuCommand and OnInitOCX go through the
// failure rule (failure_rule.h); the other methods return the node's result.
//
// GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/shell/delegation_base.h"
#include "console/shell/management_objects.h"
#include "idl/orvane_management.h"
#include "platform/com/dispatch_object.h"
#include "platform/ui/console_interfaces.h"

namespace orvane {

struct MMCSnapInSpec {
  static constexpr Guid clsid = CLSID_MMCSnapIn;
  static constexpr Guid iid = IID_IMMCSnapIn;
  static ManagementObjects& module() { return managementObjects(); }
  template <class T>
  static MemberTable<T> members() { return MemberTable<T>(); }
};

// The scope tree's top, which the module makes and hands to the snap-in: its children, and
// what opening the models folder skipped or found damaged.
class ScopeRoot : public DelegationBase {
 public:
  virtual const ScopeChildren& children() const noexcept = 0;
  virtual std::vector<std::wstring> problems() const = 0;
};

class MMCSnapIn : public DispatchObject<MMCSnapIn, MMCSnapInSpec>,
                  public IComponentData,
                  public IExtendContextMenu,
                  public ISnapinHelp,
                  public ISnapinProblems {
 public:
  // Over the root the module made (the model types of the models folder; tests hand in any).
  explicit MMCSnapIn(std::shared_ptr<ScopeRoot> root);
  ~MMCSnapIn() override;

  bool answers(const Guid& iid) const override;

  // IComponentData
  HRESULT Initialize(IConsole2* console) override;
  HRESULT CreateComponent(ComPtr<IComponent>& out) override;
  HRESULT Notify(IDataObject* data, Notification event, const NotifyArgs& args) override;
  HRESULT Destroy() override;
  HRESULT QueryDataObject(Cookie cookie, DataObjectType type, ComPtr<IDataObject>& out) override;
  HRESULT GetDisplayInfo(ScopeDataItem& item) override;
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback, long* allowed) override;
  HRESULT Command(long commandId, IDataObject* data) override;
  // ISnapinHelp: the help page beside the module, else the installed one in share/orvane; the
  // path beside the module when neither exists.
  HRESULT GetHelpTopic(std::wstring& path) override;
  // ISnapinProblems: what opening the models folder skipped or found damaged (the root's problems).
  HRESULT GetProblems(std::vector<std::wstring>& lines) override;

  ScopeRoot& root() const noexcept { return *root_; }
  std::uint64_t instance() const noexcept { return instance_; }
  IConsole2* console() const noexcept { return console_; }
  IConsoleNameSpace2* nameSpace() const noexcept { return nameSpace_; }
  // The node a data object of this snap-in names (nullptr for others), held for a handler.
  std::shared_ptr<DelegationBase> nodeOf(IDataObject* data) const noexcept;
  // The node of a cookie: the root for 0.
  DelegationBase* nodeOfCookie(Cookie cookie) const noexcept;
  HRESULT makeDataObject(DelegationBase& node, DataObjectType type, ComPtr<IDataObject>& out) const noexcept;

 private:
  std::uint64_t instance_;
  std::shared_ptr<ScopeRoot> root_;
  IConsole2* console_ = nullptr;
  IConsoleNameSpace2* nameSpace_ = nullptr;
};

class Component : public IComponent {
 public:
  explicit Component(MMCSnapIn& snapIn);
  ~Component() override;

  HRESULT Initialize(IConsole2* console) override;
  HRESULT Notify(IDataObject* data, Notification event, const NotifyArgs& args) override;
  HRESULT Destroy(Cookie cookie) override;
  HRESULT QueryDataObject(Cookie cookie, DataObjectType type, ComPtr<IDataObject>& out) override;
  HRESULT GetResultViewType(Cookie cookie, std::wstring& viewType, long& options) override;
  HRESULT GetDisplayInfo(ResultDataItem& item) override;
  HRESULT CompareObjects(IDataObject* a, IDataObject* b) override;

  IConsole2* console() const noexcept { return console_; }

 private:
  ComPtr<MMCSnapIn> snapIn_;  // a component keeps its snap-in alive
  ModuleLock lock_;
  IConsole2* console_ = nullptr;
  Cookie current_ = -1;  // the node whose result view was asked for last; -1 none
};

struct MMCSnapInAboutSpec {
  static ManagementObjects& module() { return managementObjects(); }
  template <class T>
  static MemberTable<T> members() { return MemberTable<T>(); }
};

class MMCSnapInAbout : public DispatchObject<MMCSnapInAbout, MMCSnapInAboutSpec>, public ISnapinAbout {
 public:
  bool answers(const Guid& iid) const override;
  HRESULT GetSnapinDescription(std::wstring& text) override;
  HRESULT GetProvider(std::wstring& text) override;
  HRESULT GetSnapinVersion(std::wstring& text) override;
  HRESULT GetSnapinImage(QIcon& icon) override;
  HRESULT GetStaticFolderImage(QPixmap& small, QPixmap& smallOpen, QPixmap& large, QColor& mask) override;
};

}  // namespace orvane
