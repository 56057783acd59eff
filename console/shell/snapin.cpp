/*
 * Answers the console's scope-tree and result-view calls by turning each cookie or data object
 * into a node and calling that node's handler. MMCSnapIn owns the root and the console and
 * namespace pointers. Each Component it creates holds the snap-in and remembers the node whose
 * result view was last requested, so later result-item calls can reach it. Until Initialize
 * succeeds, the console and namespace pointers handed to nodes are null. Nodes are found only in
 * data objects tagged with this snap-in's instance number.
 */
#include "console/shell/snapin.h"

#include <atomic>
#include <optional>

#include "console/shell/data_object.h"
#include "console/shell/failure_rule.h"
#include "console/shell/scope_strips.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/module_path.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

// Numbers snap-in objects from 1 upward, shared by all of them, so data objects made by one
// snap-in are not taken for another's.
std::uint64_t nextInstance() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// The arg of MMCN_SELECT: the scope flag in the low word, the select flag in the high word.
bool scopeFlag(std::int64_t arg) { return (arg & 0xFFFF) != 0; }
// For arg 0x00010001 both flags are true; for 0x00010000 only the select flag is.
bool selectFlag(std::int64_t arg) { return ((arg >> 16) & 0xFFFF) != 0; }

// The notifications that the snap-in and its components answer alike; nothing for the others.
std::optional<HRESULT> notifyEither(DelegationBase& node, Notification event, const NotifyArgs& args,
                                    IConsole2* console) {
  // A value means the event was handled here and ends the caller's dispatch; nullopt sends it on
  // to the caller's own switch.
  switch (event) {
    case MMCN_ADD_IMAGES:
      return node.OnAddImages(args.imageList, args.param);
    case MMCN_DELETE:
      return showFailureBox([&] { return node.OnDelete(console); });
    default:
      return std::nullopt;
  }
}

}  // namespace

MMCSnapIn::MMCSnapIn(std::shared_ptr<ScopeRoot> root) : instance_(nextInstance()), root_(std::move(root)) {}

MMCSnapIn::~MMCSnapIn() = default;

bool MMCSnapIn::answers(const Guid& iid) const {
  return iid == IID_IComponentData || iid == IID_IExtendContextMenu || iid == IID_ISnapinHelp ||
         DispatchObject::answers(iid);
}

HRESULT MMCSnapIn::Initialize(IConsole2* console) {
  // Both pointers are cleared first, so any early failure leaves neither set rather than a stale
  // console from an earlier call.
  console_ = nullptr;
  nameSpace_ = nullptr;
  if (!console) return E_NOINTERFACE;
  nameSpace_ = console->QueryNameSpace();
  if (!nameSpace_) return E_NOINTERFACE;
  console_ = console;
  IImageList* images = console->QueryScopeImageList();
  if (!images) return E_NOINTERFACE;
  const ScopeStrips& strips = scopeStrips();
  // The strips go in at image index 0, so node bitmap indexes are positions in the strips.
  return images->ImageListSetStrip(strips.small, strips.large, 0, kScopeStripMask);
}

HRESULT MMCSnapIn::CreateComponent(ComPtr<IComponent>& out) {
  out = nullptr;
  try {
    // Each call makes a fresh component; on allocation failure out stays null.
    out = ComPtr<IComponent>(new Component(*this));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::shared_ptr<DelegationBase> MMCSnapIn::nodeOf(IDataObject* data) const noexcept {
  DelegationBase* node = nodeFromDataObject(data, instance_);
  // shared_from_this gives the handler its own reference, so a node that removes itself during the
  // call lives until the caller drops it.
  return node ? node->shared_from_this() : nullptr;
}

DelegationBase* MMCSnapIn::nodeOfCookie(Cookie cookie) const noexcept {
  return cookie == 0 ? root_.get() : DelegationBase::nodeOfCookie(cookie);
}

HRESULT MMCSnapIn::makeDataObject(DelegationBase& node, DataObjectType type, ComPtr<IDataObject>& out) const noexcept {
  try {
    out = ComPtr<IDataObject>(new DataObject(instance_, node, type));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MMCSnapIn::Notify(IDataObject* data, Notification event, const NotifyArgs& args) {
  const std::shared_ptr<DelegationBase> node = nodeOf(data);
  if (!node) return S_FALSE;
  if (const auto answered = notifyEither(*node, event, args, console_)) return *answered;
  switch (event) {
    case MMCN_EXPAND:
      return node->OnExpand(nameSpace_, console_, args.param);
    case MMCN_RENAME: {
      const HRESULT hr = node->OnRename(args.text);
      if (FAILED(hr)) return hr;
      // A refused name (S_FALSE) is answered as such; the views are updated either way.
      const HRESULT updated = console_ ? console_->UpdateAllViews(data, 0, kRenameUpdateHint) : S_OK;
      return hr == S_FALSE ? S_FALSE : updated;
    }
    default:
      return S_FALSE;
  }
}

HRESULT MMCSnapIn::Destroy() {
  console_ = nullptr;
  nameSpace_ = nullptr;
  return S_OK;
}

HRESULT MMCSnapIn::QueryDataObject(Cookie cookie, DataObjectType type, ComPtr<IDataObject>& out) {
  out = nullptr;
  DelegationBase* node = nodeOfCookie(cookie);
  if (!node) return E_FAIL;
  return makeDataObject(*node, type, out);
}

HRESULT MMCSnapIn::GetDisplayInfo(ScopeDataItem& item) {
  DelegationBase* node = nodeOfCookie(item.param);
  if (!node) return S_FALSE;
  if (item.mask & SDI_STR) item.text = node->GetDisplayName(0);
  if (item.mask & SDI_IMAGE) item.image = node->GetBitmapIndex();
  // S_FALSE is returned whether or not the item was filled in.
  return S_FALSE;
}

HRESULT MMCSnapIn::CompareObjects(IDataObject* a, IDataObject* b) {
  const auto nodeA = nodeOf(a);
  const auto nodeB = nodeOf(b);
  // Equal only when both data objects are this snap-in's and name the same cookie; a foreign or
  // unknown object answers S_FALSE.
  return nodeA && nodeB && nodeA->GetCookie() == nodeB->GetCookie() ? S_OK : S_FALSE;
}

HRESULT MMCSnapIn::AddMenuItems(IDataObject* data, IContextMenuCallback* callback, long* allowed) {
  const auto node = nodeOf(data);
  if (!node) return S_FALSE;
  return node->OnAddMenuItems(callback, allowed);
}

HRESULT MMCSnapIn::Command(long commandId, IDataObject* data) {
  const auto node = nodeOf(data);
  if (!node) return S_FALSE;
  return showFailureBox([&] { return node->OnMenuCommand(console_, nameSpace_, commandId, data); });
}

HRESULT MMCSnapIn::GetHelpTopic(std::wstring& path) {
  try {
    // The module folder is found from the address of managementObjects. The result is the file
    // beside it if present, else the one under share/orvane in the folder's parent if that exists,
    // else the path beside the module.
    const std::wstring moduleFolder = moduleDirectory(reinterpret_cast<const void*>(&managementObjects));
    path = joinPath(moduleFolder, kHelpFileName);
    const std::wstring installed = joinPath(parentFolder(moduleFolder), std::wstring(L"share/orvane/") + kHelpFileName);
    if (!fileExists(path) && fileExists(installed)) path = installed;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT MMCSnapIn::GetProblems(std::vector<std::wstring>& lines) {
  try {
    lines = root_->problems();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// snapIn_ holds a reference to the snap-in, so the snap-in outlives every component it made.
Component::Component(MMCSnapIn& snapIn) : snapIn_(&snapIn), lock_(managementObjects()) {}

Component::~Component() = default;

HRESULT Component::Initialize(IConsole2* console) {
  console_ = console;
  return S_OK;
}

HRESULT Component::Notify(IDataObject* data, Notification event, const NotifyArgs& args) {
  const std::shared_ptr<DelegationBase> node = snapIn_->nodeOf(data);
  if (!node) return S_FALSE;
  if (const auto answered = notifyEither(*node, event, args, console_)) return *answered;
  switch (event) {
    case MMCN_REFRESH:
      return node->OnRefresh();
    case MMCN_RENAME:
      // Here the node's answer is not returned: the result is that of updating all views through
      // the snap-in's console, or S_OK when it has none.
      node->OnRename(args.text);
      return snapIn_->console() ? snapIn_->console()->UpdateAllViews(data, 0, kRenameUpdateHint) : S_OK;
    case MMCN_SELECT:
      return node->OnSelect(console_, scopeFlag(args.arg), selectFlag(args.arg));
    case MMCN_SHOW:
      return node->OnShow(console_, args.arg != 0, args.param);
    case MMCN_INITOCX:
      return showFailureBox([&] { return node->OnInitOCX(args.control); });
    default:
      return S_FALSE;
  }
}

HRESULT Component::Destroy(Cookie) {
  console_ = nullptr;
  return S_OK;
}

HRESULT Component::QueryDataObject(Cookie cookie, DataObjectType type, ComPtr<IDataObject>& out) {
  out = nullptr;
  DelegationBase* node = snapIn_->nodeOfCookie(cookie);
  if (!node) {
    // Not a node: a result item of the node whose view is shown.
    DelegationBase* current = current_ < 0 ? nullptr : snapIn_->nodeOfCookie(current_);
    // With no accepted view yet, current_ is -1 and the request fails.
    if (!current) return E_FAIL;
    node = current->GetResultItemNode(cookie);
  }
  if (!node) return E_FAIL;
  return snapIn_->makeDataObject(*node, type, out);
}

HRESULT Component::GetResultViewType(Cookie cookie, std::wstring& viewType, long& options) {
  viewType.clear();
  options = 0;
  DelegationBase* node = snapIn_->nodeOfCookie(cookie);
  // Recording the cookie here is what later lets QueryDataObject and GetDisplayInfo reach result
  // items; an unknown cookie sets it to -1 and answers S_OK with an empty view type.
  current_ = node ? cookie : -1;
  if (!node) return S_OK;
  return node->GetResultViewType(viewType, options);
}

HRESULT Component::GetDisplayInfo(ResultDataItem& item) {
  if (item.param != 0) {
    // A non-zero param is a node cookie looked up directly, so 0 never means the root here; 0
    // instead asks the current node to describe one of its result items.
    if (DelegationBase* node = DelegationBase::nodeOfCookie(item.param)) {
      if (item.mask & RDI_STR) item.text = node->GetDisplayName(item.column);
      if (item.mask & RDI_IMAGE) item.image = node->GetBitmapIndex();
    }
  } else if (DelegationBase* current = current_ < 0 ? nullptr : snapIn_->nodeOfCookie(current_)) {
    current->GetResultItemDisplayInfo(item);
  }
  return S_OK;
}

HRESULT Component::CompareObjects(IDataObject* a, IDataObject* b) { return snapIn_->CompareObjects(a, b); }

bool MMCSnapInAbout::answers(const Guid& iid) const {
  return iid == IID_ISnapinAbout || DispatchObject::answers(iid);
}

HRESULT MMCSnapInAbout::GetSnapinDescription(std::wstring& text) {
  // The parts are joined with CR-LF line breaks.
  text = std::wstring(kProductVersionName) + L"\r\nVersion: " + kModuleVersion + L"\r\nDate: " + kModuleDate +
         L"\r\n" + kLegalNotice;
  return S_OK;
}

HRESULT MMCSnapInAbout::GetProvider(std::wstring& text) {
  text = kProvider;
  return S_OK;
}

HRESULT MMCSnapInAbout::GetSnapinVersion(std::wstring& text) {
  text = kModuleVersion;
  return S_OK;
}

HRESULT MMCSnapInAbout::GetSnapinImage(QIcon& icon) {
  icon = moduleIcon("orvane.svg");
  return S_OK;
}

HRESULT MMCSnapInAbout::GetStaticFolderImage(QPixmap& small, QPixmap& smallOpen, QPixmap& large, QColor& mask) {
  small = moduleIcon("folder.svg").pixmap(16, 16);
  // The open-folder image reuses the closed one.
  smallOpen = small;
  large = moduleIcon("folder.svg").pixmap(32, 32);
  mask = QColor(0, 255, 255);
  return S_OK;
}

}  // namespace orvane
