// ScopeHost: the console without its widgets. It loads a snap-in by class id, keeps the scope
// items the snap-in inserts, and turns the user's actions (expand, select, context menu,
// rename, delete) into the snap-in's notifications, as the console host does. The main window
// (console_window.h) shows it; tests drive it directly (the headless driver).
//
// One view, one component. Rename, delete and refresh run only while the snap-in has enabled
// their verb for the selected item; the verbs are reset at every selection change.
//
// Errors: start throws ComError (activation, or a snap-in that lacks the console interfaces)
// or what the snap-in's creation throws. Other members report through results. GUI thread
// only.
#pragma once

#include <QIcon>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/console_interfaces.h"

namespace orvane {

struct HostScopeItem {
  ScopeItem id = 0;
  ScopeItem parent = 0;
  Cookie cookie = 0;
  std::wstring text;
  int image = -1;
  int openImage = -1;
  bool hasChildren = false;
  std::vector<ScopeItem> children;
};

// What the widgets are told of; every member has a default that does nothing.
class ScopeHostListener {
 public:
  virtual ~ScopeHostListener() = default;
  virtual void itemInserted(const HostScopeItem&) {}
  virtual void itemRemoved(ScopeItem) {}
  virtual void itemTextChanged(const HostScopeItem&) {}
  virtual void selectRequested(ScopeItem) {}
  virtual void renameRequested(ScopeItem) {}
};

// A context-menu entry: the snap-in's item, or a submenu ("New", "All Tasks") holding items.
struct HostMenuEntry {
  std::wstring name;
  std::wstring statusText;
  long commandId = 0;
  bool enabled = true;
  bool checked = false;
  bool isDefault = false;
  std::vector<HostMenuEntry> submenu;  // not empty for a submenu
};

// The result pane of the selected item: a control's class id, or the default list of its
// child items (name and image per row).
struct HostResultView {
  std::wstring controlClassId;  // empty: the default list
  long options = 0;
  struct Row {
    ScopeItem item;
    std::wstring text;
    int image;
  };
  std::vector<Row> rows;
};

class ScopeHost : public IConsole2, IConsoleNameSpace2, IConsoleVerb, IImageList {
 public:
  ScopeHost();
  ~ScopeHost() override;
  ScopeHost(const ScopeHost&) = delete;
  ScopeHost& operator=(const ScopeHost&) = delete;

  void setListener(ScopeHostListener* listener) noexcept { listener_ = listener; }

  // Creates the snap-in, initialises it and its component, and inserts the root item named
  // rootName (the snap-in's registered name).
  void start(const Guid& snapInClass, const std::wstring& rootName);
  // Destroys the component and the snap-in (also done by the destructor).
  void stop() noexcept;

  ScopeItem rootItem() const noexcept { return root_; }
  const HostScopeItem* item(ScopeItem id) const;
  // The item whose text is text among the children of parent, 0 when none.
  ScopeItem childNamed(ScopeItem parent, std::wstring_view text) const;
  std::size_t itemCount() const noexcept { return items_.size(); }
  // The image of an index of the scope image list (a null icon when none).
  QIcon image(int index) const;
  Dispatch* snapIn() const noexcept { return snapIn_.get(); }

  // Asks the snap-in to insert the item's children (MMCN_EXPAND).
  HRESULT expand(ScopeItem id);
  // Makes id the selected item: MMCN_SHOW(FALSE) to the one before, then the result view of
  // id, MMCN_SHOW(TRUE) and MMCN_SELECT. A control's view is reported by controlCreated. An
  // item that has children none of which is inserted yet is expanded first, so that its
  // default list is never empty by mistake.
  HostResultView select(ScopeItem id);
  // The rows of the default list of an item: its children's names and images as the snap-in
  // gives them now.
  std::vector<HostResultView::Row> defaultRows(ScopeItem id);
  ScopeItem selected() const noexcept { return selected_; }
  // The view's control was created: MMCN_INITOCX with it.
  HRESULT controlCreated(const ComPtr<Dispatch>& control);

  // The context menu of an item: TOP items, then "New" and "All Tasks" submenus.
  std::vector<HostMenuEntry> contextMenu(ScopeItem id);
  HRESULT command(ScopeItem id, long commandId);

  bool renameEnabled() const noexcept { return renameEnabled_; }
  bool deleteEnabled() const noexcept { return deleteEnabled_; }
  bool refreshEnabled() const noexcept { return refreshEnabled_; }
  // Sends MMCN_REFRESH for the selected item when the snap-in has enabled the verb; S_FALSE
  // when it has not.
  HRESULT refresh(ScopeItem id);
  // Renames the selected item to name: true when the snap-in accepted (S_OK), false when it
  // refused or the verb is off; the item's text follows the snap-in's display name either way.
  bool rename(ScopeItem id, const std::wstring& name);
  // Deletes the selected item through the snap-in (MMCN_DELETE) when the verb is on.
  HRESULT deleteItem(ScopeItem id);
  // The snap-in asked to start the editor on this item (RenameScopeItem); 0 when it did not.
  ScopeItem lastRenameRequest() const noexcept { return lastRenameRequest_; }
  int viewChanges() const noexcept { return viewChanges_; }

  // What the snap-in skipped or found damaged while starting, one line each; none when it
  // does not say.
  std::vector<std::wstring> problems();

  // Help and About, from the snap-in's help interface and its About object.
  std::optional<std::wstring> helpTopic();
  // The snap-in's description, provider and version from its registered About object; nothing
  // when it has none.
  std::optional<std::wstring> aboutText();
  // The snap-in's image from its About object; a null icon when none.
  QIcon snapInImage();

  // IConsole2 and the rest, for the snap-in.
  IConsoleNameSpace2* QueryNameSpace() override { return this; }
  IImageList* QueryScopeImageList() override { return this; }
  IConsoleVerb* QueryConsoleVerb() override { return this; }
  HRESULT UpdateAllViews(IDataObject* data, long arg, long hint) override;
  HRESULT SelectScopeItem(ScopeItem item) override;
  HRESULT RenameScopeItem(ScopeItem item) override;
  HRESULT InsertItem(ScopeDataItem& item) override;
  HRESULT DeleteItem(ScopeItem item, bool deleteThis) override;
  HRESULT SetVerbState(ConsoleVerb verb, VerbState state, bool on) override;
  HRESULT ImageListSetStrip(const QPixmap& smallStrip, const QPixmap& largeStrip, int start,
                            QColor mask) override;

 private:
  ComPtr<IDataObject> dataObjectOf(ScopeItem id);
  ComPtr<Dispatch> aboutObject() const;
  void refreshTexts();
  void removeTree(ScopeItem id);

  ComPtr<Dispatch> snapIn_;
  Guid snapInClass_{};
  IComponentData* componentData_ = nullptr;
  ComPtr<IComponent> component_;
  std::map<ScopeItem, HostScopeItem> items_;
  std::vector<QIcon> images_;
  ScopeItem root_ = 0;
  ScopeItem nextItem_ = 1;
  ScopeItem selected_ = 0;
  bool renameEnabled_ = false;
  bool deleteEnabled_ = false;
  bool refreshEnabled_ = false;
  ScopeItem lastRenameRequest_ = 0;
  int viewChanges_ = 0;
  ScopeHostListener* listener_ = nullptr;
};

// The name and About class a snap-in registered (the snap-ins key of HKEY_LOCAL_MACHINE); the
// name falls back to the class id's text.
struct RegisteredSnapIn {
  std::wstring name;
  std::optional<Guid> about;
};
RegisteredSnapIn registeredSnapIn(const Guid& snapInClass);

}  // namespace orvane
