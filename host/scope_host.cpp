/*
 * Hosts one snap-in. ScopeHost creates it, keeps the scope items in a map keyed by ids it hands
 * out, and forwards expand, select, menu, rename, delete and refresh to the component data or
 * component as notifications. The snap-in calls back through the console interfaces ScopeHost
 * implements, which change the same item map, verb flags and image list and tell the listener.
 * start must succeed before the other members do anything; stop undoes it.
 */
#include "host/scope_host.h"

#include <QBitmap>

#include "idl/orvane_management.h"
#include "platform/com/activation.h"
#include "platform/oleaut/com_error.h"
#include "platform/registry/registry.h"

namespace orvane {
namespace {

// Collects what a snap-in adds to a context menu, grouped by insertion point.
class MenuCollector : public IContextMenuCallback {
 public:
  // MF_GRAYED clears enabled and MF_CHECKED sets checked. Any insertion point other than primary
  // New or Task, view items included, goes to the top level.
  HRESULT AddItem(const ContextMenuItem& item) override {
    HostMenuEntry entry;
    entry.name = item.name;
    entry.statusText = item.statusText;
    entry.commandId = item.commandId;
    entry.enabled = !(item.flags & MF_GRAYED);
    entry.checked = (item.flags & MF_CHECKED) != 0;
    entry.isDefault = (item.specialFlags & CCM_SPECIAL_DEFAULT_ITEM) != 0;
    if (item.insertionPoint == CCM_INSERTIONPOINTID_PRIMARY_NEW)
      newItems.push_back(std::move(entry));
    else if (item.insertionPoint == CCM_INSERTIONPOINTID_PRIMARY_TASK)
      taskItems.push_back(std::move(entry));
    else
      topItems.push_back(std::move(entry));
    return S_OK;
  }

  // This is rvalue-qualified because it moves the lists out: top items first, then "New" and "All
  // Tasks" submenus, each only when it has items.
  std::vector<HostMenuEntry> menu() && {
    std::vector<HostMenuEntry> entries = std::move(topItems);
    if (!newItems.empty()) entries.push_back({L"New", L"", 0, true, false, false, std::move(newItems)});
    if (!taskItems.empty()) entries.push_back({L"All Tasks", L"", 0, true, false, false, std::move(taskItems)});
    return entries;
  }

  std::vector<HostMenuEntry> topItems, newItems, taskItems;
};

// A strip is a row of square images as tall as the strip, so a 64x16 small strip gives four 16x16
// icons. Icon i gets a large image only when the large strip holds one at i. Pixels of the mask
// colour become transparent.
std::vector<QIcon> splitStrip(const QPixmap& small, const QPixmap& large, QColor mask) {
  std::vector<QIcon> icons;
  const auto cut = [&](const QPixmap& strip, int index) {
    const int size = strip.height();
    QPixmap image = strip.copy(index * size, 0, size, size);
    image.setMask(image.createMaskFromColor(mask, Qt::MaskInColor));
    return image;
  };
  // A zero-height small strip gives no icons instead of dividing by zero.
  const int count = small.height() > 0 ? small.width() / small.height() : 0;
  for (int i = 0; i < count; ++i) {
    QIcon icon(cut(small, i));
    if (large.height() > 0 && i < large.width() / large.height()) icon.addPixmap(cut(large, i));
    icons.push_back(icon);
  }
  return icons;
}

}  // namespace

ScopeHost::ScopeHost() = default;

ScopeHost::~ScopeHost() { stop(); }

// Each step needs the one before it: the instance gives IComponentData, which gets this host and
// then makes the view's single component. A failed HRESULT throws here, and stop or the destructor
// releases what was made. The root takes the next id (1 on the first start), cookie 0 and
// hasChildren true, so it can always be expanded.
void ScopeHost::start(const Guid& snapInClass, const std::wstring& rootName) {
  snapInClass_ = snapInClass;
  snapIn_ = createInstance(snapInClass, IID_IComponentData);
  componentData_ = snapinInterface<IComponentData>(snapIn_.get());
  if (!componentData_) throw ComError(E_NOINTERFACE, L"The snap-in is not a console snap-in.");
  checkHr(componentData_->Initialize(this), L"The snap-in could not be initialised.");
  checkHr(componentData_->CreateComponent(component_), L"The snap-in made no view.");
  checkHr(component_->Initialize(this), L"The snap-in's view could not be initialised.");
  HostScopeItem root;
  root.id = root_ = nextItem_++;
  root.cookie = 0;
  root.text = rootName;
  root.hasChildren = true;
  items_[root.id] = root;
  if (listener_) listener_->itemInserted(root);
}

// The component is destroyed before the component data, and every pointer is nulled, so a second
// call does nothing more. nextItem_ is not reset, so ids are never reused.
void ScopeHost::stop() noexcept {
  if (component_) {
    component_->Destroy(0);
    component_ = nullptr;
  }
  if (componentData_) componentData_->Destroy();
  componentData_ = nullptr;
  snapIn_ = nullptr;
  items_.clear();
  root_ = selected_ = 0;
}

const HostScopeItem* ScopeHost::item(ScopeItem id) const {
  auto found = items_.find(id);
  return found == items_.end() ? nullptr : &found->second;
}

ScopeItem ScopeHost::childNamed(ScopeItem parent, std::wstring_view text) const {
  const HostScopeItem* p = item(parent);
  if (!p) return 0;
  for (ScopeItem child : p->children)
    if (item(child)->text == text) return child;
  return 0;
}

QIcon ScopeHost::image(int index) const {
  return index >= 0 && index < static_cast<int>(images_.size()) ? images_[static_cast<std::size_t>(index)] : QIcon();
}

// The HRESULT of QueryDataObject is not checked; callers test the returned pointer instead.
ComPtr<IDataObject> ScopeHost::dataObjectOf(ScopeItem id) {
  ComPtr<IDataObject> data;
  const HostScopeItem* it = item(id);
  if (it && componentData_) componentData_->QueryDataObject(it->cookie, CCT_SCOPE, data);
  return data;
}

HRESULT ScopeHost::expand(ScopeItem id) {
  if (!item(id) || !componentData_) return E_INVALIDARG;
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!data) return E_FAIL;
  NotifyArgs args;
  // arg 1 means expanding. param is the host id, which is the parent id that InsertItem looks up.
  args.arg = 1;
  args.param = id;
  return componentData_->Notify(data.get(), MMCN_EXPAND, args);
}

HostResultView ScopeHost::select(ScopeItem id) {
  HostResultView view;
  if (!component_) return view;
  if (selected_ && item(selected_)) {
    if (ComPtr<IDataObject> before = dataObjectOf(selected_)) {
      NotifyArgs hide;
      hide.arg = 0;
      hide.param = selected_;
      component_->Notify(before.get(), MMCN_SHOW, hide);
    }
  }
  // The selection and every verb are cleared before the new item is handled, so an unknown id
  // leaves nothing selected and every verb off.
  renameEnabled_ = deleteEnabled_ = refreshEnabled_ = false;
  selected_ = 0;
  if (!item(id)) return view;
  // Expanding can run DeleteItem, so the item is looked up again afterwards rather than trusting
  // an earlier pointer.
  if (item(id)->hasChildren && item(id)->children.empty()) expand(id);
  const HostScopeItem* it = item(id);
  if (!it) return view;
  selected_ = id;
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!data) return view;
  component_->GetResultViewType(it->cookie, view.controlClassId, view.options);
  // An empty class id means the default list: the component first receives MMCN_ADD_IMAGES with
  // this host as its image list.
  if (view.controlClassId.empty()) {
    NotifyArgs images;
    images.imageList = this;
    images.param = id;
    component_->Notify(data.get(), MMCN_ADD_IMAGES, images);
    view.rows = defaultRows(id);
  }
  NotifyArgs show;
  show.arg = 1;
  show.param = id;
  component_->Notify(data.get(), MMCN_SHOW, show);
  NotifyArgs selectArgs;
  selectArgs.arg = 1 | (1 << 16);  // a scope item, selected
  component_->Notify(data.get(), MMCN_SELECT, selectArgs);
  return view;
}

// Names and images come from the component's GetDisplayInfo for each child's cookie, not from the
// stored scope texts.
std::vector<HostResultView::Row> ScopeHost::defaultRows(ScopeItem id) {
  std::vector<HostResultView::Row> rows;
  const HostScopeItem* it = item(id);
  if (!it || !component_) return rows;
  for (ScopeItem child : it->children) {
    ResultDataItem row;
    row.mask = RDI_STR | RDI_IMAGE;
    row.param = item(child)->cookie;
    component_->GetDisplayInfo(row);
    rows.push_back({child, row.text, row.image});
  }
  return rows;
}

HRESULT ScopeHost::refresh(ScopeItem id) {
  if (id != selected_ || !refreshEnabled_ || !component_) return S_FALSE;
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!data) return E_FAIL;
  NotifyArgs args;
  args.param = id;
  return component_->Notify(data.get(), MMCN_REFRESH, args);
}

std::vector<std::wstring> ScopeHost::problems() {
  std::vector<std::wstring> lines;
  auto* source = snapinInterface<ISnapinProblems>(snapIn_.get());
  // A missing interface or a failed GetProblems gives no lines, even if some were filled before
  // the failure.
  if (!source || FAILED(source->GetProblems(lines))) lines.clear();
  return lines;
}

HRESULT ScopeHost::controlCreated(const ComPtr<Dispatch>& control) {
  if (!selected_ || !component_) return E_FAIL;
  ComPtr<IDataObject> data = dataObjectOf(selected_);
  if (!data) return E_FAIL;
  NotifyArgs args;
  args.control = control;
  return component_->Notify(data.get(), MMCN_INITOCX, args);
}

std::vector<HostMenuEntry> ScopeHost::contextMenu(ScopeItem id) {
  auto* menu = snapinInterface<IExtendContextMenu>(snapIn_.get());
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!menu || !data) return {};
  MenuCollector collector;
  long allowed = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK |
                 CCM_INSERTIONALLOWED_VIEW;
  menu->AddMenuItems(data.get(), &collector, &allowed);
  return std::move(collector).menu();
}

HRESULT ScopeHost::command(ScopeItem id, long commandId) {
  auto* menu = snapinInterface<IExtendContextMenu>(snapIn_.get());
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!menu || !data) return E_FAIL;
  return menu->Command(commandId, data.get());
}

bool ScopeHost::rename(ScopeItem id, const std::wstring& name) {
  // Texts are re-read whatever the outcome. Only exactly S_OK counts as accepted; S_FALSE does
  // not.
  if (id != selected_ || !renameEnabled_ || !componentData_) return false;
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!data) return false;
  NotifyArgs args;
  args.param = id;
  args.text = name;
  const HRESULT hr = componentData_->Notify(data.get(), MMCN_RENAME, args);
  refreshTexts();
  return hr == S_OK;
}

HRESULT ScopeHost::deleteItem(ScopeItem id) {
  if (id != selected_ || !deleteEnabled_ || !componentData_) return S_FALSE;
  ComPtr<IDataObject> data = dataObjectOf(id);
  if (!data) return E_FAIL;
  // This only notifies; items leave the map only when the snap-in calls DeleteItem.
  return componentData_->Notify(data.get(), MMCN_DELETE, NotifyArgs{});
}

std::optional<std::wstring> ScopeHost::helpTopic() {
  auto* help = snapinInterface<ISnapinHelp>(snapIn_.get());
  std::wstring path;
  if (!help || FAILED(help->GetHelpTopic(path))) return std::nullopt;
  return path;
}

ComPtr<Dispatch> ScopeHost::aboutObject() const {
  try {
    const RegisteredSnapIn registered = registeredSnapIn(snapInClass_);
    if (registered.about) return createInstance(*registered.about, IID_ISnapinAbout);
  } catch (const std::exception&) {
    // No About object: the console shows none.
  }
  return nullptr;
}

QIcon ScopeHost::snapInImage() {
  ComPtr<Dispatch> object = aboutObject();
  QIcon image;
  if (auto* about = snapinInterface<ISnapinAbout>(object.get())) about->GetSnapinImage(image);
  return image;
}

std::optional<std::wstring> ScopeHost::aboutText() {
  try {
    ComPtr<Dispatch> object = aboutObject();
    auto* about = snapinInterface<ISnapinAbout>(object.get());
    if (!about) return std::nullopt;
    std::wstring description, provider, version;
    about->GetSnapinDescription(description);
    about->GetProvider(provider);
    about->GetSnapinVersion(version);
    return description + L"\n\nProvider: " + provider + L"\nVersion: " + version;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// viewChanges counts every call, even one made while no component exists. The hint is ignored, and
// the texts are re-read afterwards so name changes reach the listener.
HRESULT ScopeHost::UpdateAllViews(IDataObject* data, long arg, long) {
  ++viewChanges_;
  if (component_) {
    NotifyArgs args;
    args.arg = arg;
    component_->Notify(data, MMCN_VIEW_CHANGE, args);
  }
  refreshTexts();
  return S_OK;
}

void ScopeHost::refreshTexts() {
  if (!componentData_) return;
  for (auto& [id, it] : items_) {
    // The root's text comes from start, not from the snap-in.
    if (id == root_) continue;
    ScopeDataItem info;
    info.mask = SDI_STR;
    info.param = it.cookie;
    componentData_->GetDisplayInfo(info);
    if (info.text != it.text) {
      it.text = info.text;
      if (listener_) listener_->itemTextChanged(it);
    }
  }
}

// With a listener, the request goes to the widgets and select is not called here.
HRESULT ScopeHost::SelectScopeItem(ScopeItem id) {
  if (!item(id)) return E_INVALIDARG;
  if (listener_)
    listener_->selectRequested(id);
  else
    select(id);
  return S_OK;
}

HRESULT ScopeHost::RenameScopeItem(ScopeItem id) {
  if (!item(id)) return E_INVALIDARG;
  lastRenameRequest_ = id;
  if (listener_) listener_->renameRequested(id);
  return S_OK;
}

// The parent must be a known host id. Each unset mask bit has a fallback: image -1, open image
// equal to the image, hasChildren true, empty text. For example, SDI_IMAGE with image 3 gives
// image 3 and open image 3. Callback text is read from the snap-in at once, and the new id is
// written back to data.id.
HRESULT ScopeHost::InsertItem(ScopeDataItem& data) {
  auto parent = items_.find(data.parent);
  if (parent == items_.end()) return E_INVALIDARG;
  HostScopeItem it;
  it.id = nextItem_++;
  it.parent = data.parent;
  it.cookie = data.param;
  it.image = (data.mask & SDI_IMAGE) ? data.image : -1;
  it.openImage = (data.mask & SDI_OPENIMAGE) ? data.openImage : it.image;
  it.hasChildren = (data.mask & SDI_CHILDREN) ? data.children != 0 : true;
  if (data.mask & SDI_STR) {
    if (data.textByCallback) {
      ScopeDataItem info;
      info.mask = SDI_STR;
      info.param = data.param;
      if (componentData_) componentData_->GetDisplayInfo(info);
      it.text = info.text;
    } else {
      it.text = data.text;
    }
  }
  parent->second.children.push_back(it.id);
  data.id = it.id;
  items_[it.id] = it;
  if (listener_) listener_->itemInserted(it);
  return S_OK;
}

void ScopeHost::removeTree(ScopeItem id) {
  auto found = items_.find(id);
  if (found == items_.end()) return;
  // Children are removed depth first from a copy, because each removal erases map entries.
  // Removing the selected item also turns every verb off.
  for (ScopeItem child : std::vector<ScopeItem>(found->second.children)) removeTree(child);
  if (selected_ == id) {
    selected_ = 0;
    renameEnabled_ = deleteEnabled_ = refreshEnabled_ = false;
  }
  items_.erase(id);
  if (listener_) listener_->itemRemoved(id);
}

HRESULT ScopeHost::DeleteItem(ScopeItem id, bool deleteThis) {
  auto found = items_.find(id);
  if (found == items_.end()) return E_INVALIDARG;
  // The item keeps no children. With deleteThis it is also dropped from its parent's list; the
  // root is only ever emptied.
  const std::vector<ScopeItem> children = found->second.children;
  found->second.children.clear();
  for (ScopeItem child : children) removeTree(child);
  if (deleteThis && id != root_) {
    if (HostScopeItem* parent = items_.count(found->second.parent) ? &items_[found->second.parent] : nullptr)
      std::erase(parent->children, id);
    removeTree(id);
  }
  return S_OK;
}

HRESULT ScopeHost::SetVerbState(ConsoleVerb verb, VerbState state, bool on) {
  // Only the ENABLED state is stored; other states return S_OK unchanged. An unknown verb with
  // ENABLED gives E_INVALIDARG.
  if (state != ENABLED) return S_OK;
  if (verb == MMC_VERB_RENAME) renameEnabled_ = on;
  else if (verb == MMC_VERB_DELETE) deleteEnabled_ = on;
  else if (verb == MMC_VERB_REFRESH) refreshEnabled_ = on;
  else return E_INVALIDARG;
  return S_OK;
}

HRESULT ScopeHost::ImageListSetStrip(const QPixmap& smallStrip, const QPixmap& largeStrip, int start, QColor mask) {
  if (start < 0 || smallStrip.isNull()) return E_INVALIDARG;
  const std::vector<QIcon> icons = splitStrip(smallStrip, largeStrip, mask);
  // The list grows but never shrinks. Four icons at start 10 on a five-entry list resize it to 14,
  // leave 5–9 null, and fill 10–13.
  if (images_.size() < static_cast<std::size_t>(start) + icons.size()) images_.resize(start + icons.size());
  std::copy(icons.begin(), icons.end(), images_.begin() + start);
  return S_OK;
}

RegisteredSnapIn registeredSnapIn(const Guid& snapInClass) {
  // The name stays the class id's text unless NameString is non-empty. About is whatever parseGuid
  // makes of the About value.
  RegisteredSnapIn found{guidText(snapInClass), std::nullopt};
  Registry registry;
  if (auto key = registry.root(RootKey::LocalMachine).openKey(std::wstring(kSnapInsKey) + L"\\" + guidText(snapInClass))) {
    const std::wstring name = key->getString(L"NameString");
    if (!name.empty()) found.name = name;
    found.about = parseGuid(key->getString(L"About"));
  }
  return found;
}

}  // namespace orvane
