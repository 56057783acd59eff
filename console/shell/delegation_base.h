// DelegationBase: a node of the snap-in's scope tree. The snap-in, component and data objects
// never look inside a node: they turn each console request into one virtual operation of the
// node that the request's cookie or data object names.
//
// Cookies: every node gets a cookie of its own when made (a number, never its address) and is
// found again only through the set of live nodes (nodeOfCookie), so a cookie of a node that is
// gone names nothing. The parent owns its children through shared pointers; whoever runs a
// node's handler holds one too, so a node that removes itself is destroyed after its handler.
//
// Operations report failures through their results and let no exception escape, except
// OnDelete, OnMenuCommand and OnInitOCX, which run inside the failure rule (failure_rule.h).
// GUI thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/console_interfaces.h"

namespace orvane {

class ScopeChildren;

class DelegationBase : public std::enable_shared_from_this<DelegationBase> {
 public:
  DelegationBase();
  virtual ~DelegationBase();
  DelegationBase(const DelegationBase&) = delete;
  DelegationBase& operator=(const DelegationBase&) = delete;

  // The live node of a cookie, nullptr when none (0 included).
  static DelegationBase* nodeOfCookie(Cookie cookie) noexcept;

  Cookie ownCookie() const noexcept { return cookie_; }
  DelegationBase* parent() const noexcept { return parent_; }
  void setParent(DelegationBase* parent) noexcept { parent_ = parent; }

  virtual std::wstring GetDisplayName(int column) = 0;
  virtual void GetResultItemDisplayInfo(ResultDataItem&) {}
  virtual Guid GetNodeType() const { return Guid{}; }
  virtual Cookie GetCookie() const { return cookie_; }
  virtual int GetBitmapIndex() const = 0;
  virtual DelegationBase* GetResultItemNode(Cookie) { return nullptr; }
  // S_FALSE: the default list of child items; S_OK with a control's "{clsid}" and options.
  virtual HRESULT GetResultViewType(std::wstring& /*viewType*/, long& /*options*/) { return S_FALSE; }
  virtual HRESULT OnAddMenuItems(IContextMenuCallback*, long* /*allowed*/) { return S_FALSE; }
  virtual HRESULT OnMenuCommand(IConsole2*, IConsoleNameSpace2*, long /*commandId*/, IDataObject*) {
    return S_FALSE;
  }
  virtual int GetChildCount() const { return 0; }
  // Whether the host offers to expand the node's scope item: it has children, or may gain some
  // after it is shown (the host asks for children only of an item inserted as having them).
  virtual bool MayHaveChildren() const { return GetChildCount() != 0; }
  virtual ScopeItem GetChildScopeItem(const DelegationBase*) const { return 0; }
  virtual HRESULT OnExpand(IConsoleNameSpace2*, IConsole2*, ScopeItem) { return S_FALSE; }
  virtual HRESULT OnShow(IConsole2*, bool /*show*/, ScopeItem) { return S_FALSE; }
  // Loads the shared scope strips (scope_strips.h) at index 0.
  virtual HRESULT OnAddImages(IImageList* images, ScopeItem item);
  virtual HRESULT OnRename(const std::wstring& /*newName*/) { return S_FALSE; }
  virtual HRESULT OnDelete(IConsole2*) { return S_FALSE; }
  virtual HRESULT OnSelect(IConsole2*, bool /*scope*/, bool /*select*/) { return S_FALSE; }
  virtual HRESULT OnRefresh() { return S_FALSE; }
  virtual HRESULT OnInitOCX(const ComPtr<Dispatch>& /*control*/) { return S_OK; }

 protected:
  // Inserts children under item on the first successful expansion; later ones insert none.
  HRESULT expandOnce(ScopeChildren& children, IConsoleNameSpace2& nameSpace, ScopeItem item);
  // The same, for a node that adds children later: remembers where it was expanded (shownIn,
  // shownItem) before inserting. E_POINTER without a name space.
  HRESULT expandOnceAt(ScopeChildren& children, IConsoleNameSpace2* nameSpace, ScopeItem item,
                       IConsoleNameSpace2*& shownIn, ScopeItem& shownItem);
  // Selects this node's item in the console (found through the parent), when it has one.
  void selectOwnItem(IConsole2* console) const;
  // Shows a child just appended to children: a node the console has not expanded yet is
  // expanded under own (through nameSpace), else the child is inserted under the item this
  // node was expanded as (shownIn, shownItem); then the child is selected and its name edited.
  HRESULT showNewChild(ScopeChildren& children, const DelegationBase& child, IConsole2* console,
                       IConsoleNameSpace2* nameSpace, ScopeItem own, IConsoleNameSpace2* shownIn,
                       ScopeItem shownItem);

  // Set once the node has inserted its children, so that a second expansion inserts none.
  bool expanded_ = false;

 private:
  Cookie cookie_;
  DelegationBase* parent_ = nullptr;
};

// The children of a node and the scope items under which they were inserted.
class ScopeChildren {
 public:
  struct Entry {
    std::shared_ptr<DelegationBase> node;
    ScopeItem item = 0;  // 0 until inserted
  };

  // Appends child, owned from now on, with owner as its parent.
  void append(DelegationBase& owner, std::shared_ptr<DelegationBase> child);
  // Inserts every child not inserted yet under parentItem (text by callback, the child's image,
  // open image 5, the children flag from MayHaveChildren) and keeps the items.
  HRESULT insertAll(IConsoleNameSpace2& nameSpace, ScopeItem parentItem);
  // The item of a child, 0 when it is none of these or not inserted.
  ScopeItem itemOf(const DelegationBase* child) const noexcept;
  // Removes child (and its item, when inserted and a name space is given); others are ignored.
  void remove(const DelegationBase* child, IConsoleNameSpace2* nameSpace);

  int count() const noexcept { return static_cast<int>(entries_.size()); }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// What a node's OnSelect does to offer verbs: on selection, each of verbs is enabled. S_FALSE
// without a console or when the node is being deselected, E_FAIL when the console has no verbs.
HRESULT enableVerbsOnSelect(IConsole2* console, bool select, std::initializer_list<ConsoleVerb> verbs);

// The image every scope node shows, and when open.
inline constexpr int kClosedFolderImage = 4;
inline constexpr int kOpenFolderImage = 5;
// The red cross: something on disk that could not be read.
inline constexpr int kDamagedImage = 6;

}  // namespace orvane
