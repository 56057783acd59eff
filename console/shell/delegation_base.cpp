/*
 * Keeps the process-wide set of live nodes by cookie and the bookkeeping of scope children. A node
 * registers its cookie when constructed and erases it when destroyed, so a lookup never returns a
 * destroyed node. ScopeChildren pairs each owned child with the scope item it was inserted as,
 * with 0 meaning not inserted. insertAll fills those items, and expandOnce and expandOnceAt call
 * it at most once successfully per node. showNewChild then finds the new child's item and starts
 * its rename.
 */
#include "console/shell/delegation_base.h"

#include <algorithm>
#include <unordered_map>

#include "console/shell/scope_strips.h"

namespace orvane {
namespace {

// The live nodes by cookie. GUI thread only, like the nodes.
std::unordered_map<Cookie, DelegationBase*>& liveNodes() {
  static std::unordered_map<Cookie, DelegationBase*> nodes;
  return nodes;
}

// Pre-increment makes the first cookie 1, so 0 never names a node.
Cookie nextCookie() {
  static Cookie last = 0;
  return ++last;
}

}  // namespace

// cookie_ is set in the initializer list, so it is ready when the body registers it.
DelegationBase::DelegationBase() : cookie_(nextCookie()) {
  scopeStrips();  // the first node loads the shared strips
  liveNodes().emplace(cookie_, this);
}

DelegationBase::~DelegationBase() { liveNodes().erase(cookie_); }

DelegationBase* DelegationBase::nodeOfCookie(Cookie cookie) noexcept {
  auto found = liveNodes().find(cookie);
  return found == liveNodes().end() ? nullptr : found->second;
}

HRESULT DelegationBase::OnAddImages(IImageList* images, ScopeItem) {
  if (!images) return E_POINTER;
  const ScopeStrips& strips = scopeStrips();
  // Places the shared strips at image index 0, which kClosedFolderImage and kOpenFolderImage rely
  // on.
  return images->ImageListSetStrip(strips.small, strips.large, 0, kScopeStripMask);
}

HRESULT enableVerbsOnSelect(IConsole2* console, bool select, std::initializer_list<ConsoleVerb> verbs) {
  if (!console || !select) return S_FALSE;
  IConsoleVerb* offered = console->QueryConsoleVerb();
  if (!offered) return E_FAIL;
  for (ConsoleVerb verb : verbs) offered->SetVerbState(verb, ENABLED, true);
  return S_OK;
}

void ScopeChildren::append(DelegationBase& owner, std::shared_ptr<DelegationBase> child) {
  // The entry starts with item 0, so the next insertAll picks the child up.
  child->setParent(&owner);
  entries_.push_back({std::move(child), 0});
}

HRESULT ScopeChildren::insertAll(IConsoleNameSpace2& nameSpace, ScopeItem parentItem) {
  for (Entry& entry : entries_) {
    // Skipping inserted entries lets a call after append insert only the new child.
    if (entry.item != 0) continue;
    ScopeDataItem item;
    item.mask = SDI_STR | SDI_IMAGE | SDI_OPENIMAGE | SDI_PARAM | SDI_CHILDREN;
    item.textByCallback = true;
    item.image = entry.node->GetBitmapIndex();
    item.openImage = kOpenFolderImage;
    // The item carries the cookie, not the address, so the console's later requests resolve
    // through nodeOfCookie.
    item.param = entry.node->ownCookie();
    item.children = entry.node->MayHaveChildren() ? 1 : 0;
    item.parent = parentItem;
    const HRESULT hr = nameSpace.InsertItem(item);
    // Stops at the first failure; earlier entries keep their items, so a retry inserts only the
    // rest.
    if (FAILED(hr)) return hr;
    entry.item = item.id;
  }
  return S_OK;
}

ScopeItem ScopeChildren::itemOf(const DelegationBase* child) const noexcept {
  for (const Entry& entry : entries_)
    if (entry.node.get() == child) return entry.item;
  return 0;
}

void ScopeChildren::remove(const DelegationBase* child, IConsoleNameSpace2* nameSpace) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.node.get() == child; });
  if (found == entries_.end()) return;
  // Erasing the entry drops this owner's shared pointer, which destroys the child when nobody else
  // holds one.
  if (nameSpace && found->item != 0) nameSpace->DeleteItem(found->item, true);
  entries_.erase(found);
}

void DelegationBase::selectOwnItem(IConsole2* console) const {
  if (!console || !parent_) return;
  if (const ScopeItem own = parent_->GetChildScopeItem(this)) console->SelectScopeItem(own);
}

HRESULT DelegationBase::showNewChild(ScopeChildren& children, const DelegationBase& child, IConsole2* console,
                                     IConsoleNameSpace2* nameSpace, ScopeItem own, IConsoleNameSpace2* shownIn,
                                     ScopeItem shownItem) {
  // Expanding inserts every child, the new one included. With neither an own item nor a remembered
  // item, the child stays uninserted: itemOf then gives 0 and nothing is selected.
  if (!expanded_ && nameSpace && own) {
    OnExpand(nameSpace, console, own);
  } else if (shownIn && shownItem) {
    const HRESULT hr = children.insertAll(*shownIn, shownItem);
    if (FAILED(hr)) return hr;
  }
  const ScopeItem added = children.itemOf(&child);
  if (console && added) {
    console->SelectScopeItem(added);
    console->RenameScopeItem(added);  // the user names the new node in place
  }
  return S_OK;
}

HRESULT DelegationBase::expandOnceAt(ScopeChildren& children, IConsoleNameSpace2* nameSpace, ScopeItem item,
                                     IConsoleNameSpace2*& shownIn, ScopeItem& shownItem) {
  if (!nameSpace) return E_POINTER;
  // The location is stored even if the insertion fails, so showNewChild can still insert there
  // later.
  shownIn = nameSpace;
  shownItem = item;
  return expandOnce(children, *nameSpace, item);
}

HRESULT DelegationBase::expandOnce(ScopeChildren& children, IConsoleNameSpace2& nameSpace, ScopeItem item) {
  if (expanded_) return S_OK;
  const HRESULT hr = children.insertAll(nameSpace, item);
  // expanded_ is set only on success, so a failed expansion is attempted again on the next call.
  if (SUCCEEDED(hr)) expanded_ = true;
  return hr;
}

}  // namespace orvane
