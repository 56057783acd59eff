// The console interfaces: how the console host (host/orvane-console, or the headless driver of
// the tests) and a snap-in module (console/shell) talk. Names are the console's own; only the
// members the snap-in uses exist.
//
// Host side (IConsole2, IConsoleNameSpace2, IConsoleVerb, IImageList, IContextMenuCallback):
// objects of the host that live as long as the host; a snap-in keeps plain pointers to them
// between Initialize and Destroy. Snap-in side: the snap-in object is a Dispatch made by class
// id that also implements IComponentData, IExtendContextMenu, ISnapinHelp, ISnapinProblems (snapinInterface
// finds them); components and data objects are reference counted (ComPtr).
//
// Items: a scope item (ScopeItem) is the host's id of a row of the scope tree, never 0. A cookie
// (Cookie) is the snap-in's id of a node, 0 for its root; neither is ever an address.
// Results are HRESULTs: S_FALSE means "did nothing". No member throws.
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/oleaut/hresult.h"

namespace orvane {

using Cookie = std::int64_t;
using ScopeItem = std::int64_t;

// Notifications.
enum Notification : std::uint32_t {
  MMCN_ADD_IMAGES = 0x8002,
  MMCN_DELETE = 0x8009,
  MMCN_EXPAND = 0x800B,
  MMCN_REFRESH = 0x8012,
  MMCN_RENAME = 0x8014,
  MMCN_SELECT = 0x8015,
  MMCN_SHOW = 0x8016,
  MMCN_VIEW_CHANGE = 0x8017,
  MMCN_INITOCX = 0x801A,
};

enum DataObjectType { CCT_SCOPE = 0x8000, CCT_RESULT = 0x8001, CCT_SNAPIN_MANAGER = 0x8002, CCT_UNINITIALIZED = 0xFFFF };

// What a scope item carries (ScopeDataItem::mask).
inline constexpr std::uint32_t SDI_STR = 0x2;
inline constexpr std::uint32_t SDI_IMAGE = 0x4;
inline constexpr std::uint32_t SDI_OPENIMAGE = 0x8;
inline constexpr std::uint32_t SDI_PARAM = 0x20;
inline constexpr std::uint32_t SDI_CHILDREN = 0x40;
// What a result item asks for (ResultDataItem::mask).
inline constexpr std::uint32_t RDI_STR = 0x2;
inline constexpr std::uint32_t RDI_IMAGE = 0x4;

// The options of a result view that is a control: a new control for each showing.
inline constexpr long MMC_VIEW_OPTIONS_CREATENEW = 0x10;

// Rename a node's item with the message MMCN_RENAME; hint of the views' update after it.
inline constexpr long kRenameUpdateHint = 1002;

// Context-menu insertion points and the groups a host allows.
inline constexpr long CCM_INSERTIONPOINTID_PRIMARY_TOP = static_cast<long>(0xA0000000);
inline constexpr long CCM_INSERTIONPOINTID_PRIMARY_NEW = static_cast<long>(0xA0000001);
inline constexpr long CCM_INSERTIONPOINTID_PRIMARY_TASK = static_cast<long>(0xA0000002);
inline constexpr long CCM_INSERTIONPOINTID_PRIMARY_VIEW = static_cast<long>(0xA0000003);
inline constexpr long CCM_INSERTIONALLOWED_TOP = 1;
inline constexpr long CCM_INSERTIONALLOWED_NEW = 2;
inline constexpr long CCM_INSERTIONALLOWED_TASK = 4;
inline constexpr long CCM_INSERTIONALLOWED_VIEW = 8;
inline constexpr long MF_GRAYED = 0x1;
inline constexpr long MF_CHECKED = 0x8;
inline constexpr long CCM_SPECIAL_DEFAULT_ITEM = 0x4;

enum ConsoleVerb { MMC_VERB_DELETE = 0x8001, MMC_VERB_RENAME = 0x8003, MMC_VERB_REFRESH = 0x8006 };
enum VerbState { ENABLED = 1, CHECKED = 2, HIDDEN = 3, INDETERMINATE = 4, BUTTONPRESSED = 5 };

// Formats a data object answers: the console's names, and the private format of a snap-in.
inline constexpr const wchar_t* CCF_DISPLAY_NAME = L"CCF_DISPLAY_NAME";
inline constexpr const wchar_t* CCF_NODETYPE = L"CCF_NODETYPE";
inline constexpr const wchar_t* CCF_SZNODETYPE = L"CCF_SZNODETYPE";
inline constexpr const wchar_t* CCF_SNAPIN_CLASSID = L"CCF_SNAPIN_CLASSID";
// The error of a format a data object does not answer.
inline constexpr HRESULT DV_E_CLIPFORMAT = static_cast<HRESULT>(0x8004006Au);

inline constexpr Guid IID_IComponentData = guid("955AB28A-5218-11D0-A985-00C04FD8D565");
inline constexpr Guid IID_IExtendContextMenu = guid("4F3B7A4F-CFAC-11CF-B8E3-00C04FD8D5B0");
inline constexpr Guid IID_ISnapinHelp = guid("A6B15ACE-DF59-11D0-A7DD-00C04FD909DD");
inline constexpr Guid IID_ISnapinAbout = guid("1245208C-A151-11D0-A7D7-00C04FD909DD");

// A row of the scope tree as the snap-in inserts it. text is asked through GetDisplayInfo when
// textByCallback is set.
struct ScopeDataItem {
  std::uint32_t mask = 0;
  bool textByCallback = true;
  std::wstring text;
  int image = -1;
  int openImage = -1;
  Cookie param = 0;
  int children = 0;
  ScopeItem parent = 0;  // relativeID
  ScopeItem id = 0;      // filled by InsertItem
};

// A row of the default result list (a child scope item shown in the result pane).
struct ResultDataItem {
  std::uint32_t mask = 0;
  Cookie param = 0;
  int column = 0;
  std::wstring text;
  int image = -1;
};

struct ContextMenuItem {
  std::wstring name;
  std::wstring statusText;
  long commandId = 0;
  long insertionPoint = CCM_INSERTIONPOINTID_PRIMARY_TOP;
  long flags = 0;
  long specialFlags = 0;  // CCM_SPECIAL_DEFAULT_ITEM: the bold item, run on double click
};

// What a notification carries beside its code: arg and param as numbers, the new name of
// MMCN_RENAME, the image list of MMCN_ADD_IMAGES, the control of MMCN_INITOCX.
class IImageList;
struct NotifyArgs {
  std::int64_t arg = 0;
  std::int64_t param = 0;
  std::wstring text;
  IImageList* imageList = nullptr;
  ComPtr<Dispatch> control;
};

// ---- host side ----

class IImageList {
 public:
  virtual ~IImageList();
  // Sets the images from start on: small images are 16 pixels high, large 32; each strip holds
  // width / height square images; pixels of mask colour are transparent.
  virtual HRESULT ImageListSetStrip(const QPixmap& smallStrip, const QPixmap& largeStrip, int start,
                                    QColor mask) = 0;
};

class IConsoleVerb {
 public:
  virtual ~IConsoleVerb();
  virtual HRESULT SetVerbState(ConsoleVerb verb, VerbState state, bool on) = 0;
};

class IDataObject;

class IConsoleNameSpace2 {
 public:
  virtual ~IConsoleNameSpace2();
  // Inserts item under item.parent and fills item.id. E_INVALIDARG for an unknown parent.
  virtual HRESULT InsertItem(ScopeDataItem& item) = 0;
  // Removes the item's descendants, and the item itself when deleteThis.
  virtual HRESULT DeleteItem(ScopeItem item, bool deleteThis) = 0;
};

class IConsole2 {
 public:
  virtual ~IConsole2();
  // The name space of this console; nullptr when it offers none.
  virtual IConsoleNameSpace2* QueryNameSpace() = 0;
  virtual IImageList* QueryScopeImageList() = 0;
  virtual IConsoleVerb* QueryConsoleVerb() = 0;
  // Sends MMCN_VIEW_CHANGE to every component and reads the display names again.
  virtual HRESULT UpdateAllViews(IDataObject* data, long arg, long hint) = 0;
  virtual HRESULT SelectScopeItem(ScopeItem item) = 0;
  // Starts the in-place editor on the item's name (its end sends MMCN_RENAME).
  virtual HRESULT RenameScopeItem(ScopeItem item) = 0;
};

class IContextMenuCallback {
 public:
  virtual ~IContextMenuCallback();
  virtual HRESULT AddItem(const ContextMenuItem& item) = 0;
};

// ---- snap-in side ----

class IDataObject : public Unknown {
 public:
  ~IDataObject() override;
  // The data of a format (see the CCF_ names), DV_E_CLIPFORMAT for a format not answered.
  virtual HRESULT GetDataHere(std::wstring_view format, std::vector<std::byte>& out) = 0;
};

class IComponent : public Unknown {
 public:
  ~IComponent() override;
  virtual HRESULT Initialize(IConsole2* console) = 0;
  virtual HRESULT Notify(IDataObject* data, Notification event, const NotifyArgs& args) = 0;
  virtual HRESULT Destroy(Cookie cookie) = 0;
  virtual HRESULT QueryDataObject(Cookie cookie, DataObjectType type, ComPtr<IDataObject>& out) = 0;
  // viewType empty: the default list of child items; else a control's "{clsid}".
  virtual HRESULT GetResultViewType(Cookie cookie, std::wstring& viewType, long& options) = 0;
  virtual HRESULT GetDisplayInfo(ResultDataItem& item) = 0;
  virtual HRESULT CompareObjects(IDataObject* a, IDataObject* b) = 0;
};

class IComponentData {
 public:
  virtual ~IComponentData();
  virtual HRESULT Initialize(IConsole2* console) = 0;
  virtual HRESULT CreateComponent(ComPtr<IComponent>& out) = 0;
  virtual HRESULT Notify(IDataObject* data, Notification event, const NotifyArgs& args) = 0;
  virtual HRESULT Destroy() = 0;
  virtual HRESULT QueryDataObject(Cookie cookie, DataObjectType type, ComPtr<IDataObject>& out) = 0;
  virtual HRESULT GetDisplayInfo(ScopeDataItem& item) = 0;
  virtual HRESULT CompareObjects(IDataObject* a, IDataObject* b) = 0;
};

class IExtendContextMenu {
 public:
  virtual ~IExtendContextMenu();
  // allowed: the CCM_INSERTIONALLOWED_ groups the host accepts.
  virtual HRESULT AddMenuItems(IDataObject* data, IContextMenuCallback* callback, long* allowed) = 0;
  virtual HRESULT Command(long commandId, IDataObject* data) = 0;
};

class ISnapinHelp {
 public:
  virtual ~ISnapinHelp();
  virtual HRESULT GetHelpTopic(std::wstring& path) = 0;
};

// What a snap-in skipped or found damaged while starting, so that the host can show it where
// the user sees it at once. One readable line per item, naming the file and the reason.
class ISnapinProblems {
 public:
  virtual ~ISnapinProblems();
  virtual HRESULT GetProblems(std::vector<std::wstring>& lines) = 0;
};

class ISnapinAbout {
 public:
  virtual ~ISnapinAbout();
  virtual HRESULT GetSnapinDescription(std::wstring& text) = 0;
  virtual HRESULT GetProvider(std::wstring& text) = 0;
  virtual HRESULT GetSnapinVersion(std::wstring& text) = 0;
  virtual HRESULT GetSnapinImage(QIcon& icon) = 0;
  virtual HRESULT GetStaticFolderImage(QPixmap& small, QPixmap& smallOpen, QPixmap& large,
                                       QColor& mask) = 0;
};

// The interface I of a snap-in object, nullptr when it does not implement it.
template <class I>
I* snapinInterface(Dispatch* object) noexcept {
  return dynamic_cast<I*>(object);
}

}  // namespace orvane
