// The OrvaneGUI module's class ids, interface ids, ProgIDs and dispatch member tables.
//
// A spec names what a class answers by name; the class that implements it (controls/gui)
// supplies the member functions. Dispatch ids are those of the module's interfaces, so that
// callers that cache ids keep working.
#pragma once

#include "platform/com/com_module.h"
#include "platform/com/guid.h"
#include "platform/com/member_table.h"

namespace orvane {

// The module's ComModule (controls/gui/gui_module.cpp): every object of the module holds it.
ComModule& guiModule();

inline constexpr Guid kGuiTypeLibrary = guid("B81A21BD-90B4-42DF-B6E6-6CC96D22C8EA");
inline constexpr const wchar_t* kGuiTypeLibraryName = L"OrvaneGUI ActiveX Control module";

// A creatable class of the module: its class id, version-independent ProgID (the registered
// ProgID adds ".1") and type name.
struct GuiClassName {
  Guid clsid;
  const wchar_t* progId;
  const wchar_t* typeName;
};

inline constexpr GuiClassName kRichSplitterClass{
    guid("3F8EF113-C226-4E85-B98D-75286D5173E1"), L"OrvaneGUI.RichSplitterCtrl", L"RichSplitter Control"};
inline constexpr GuiClassName kRichSplitterPageClass{
    guid("FFE96CF9-491D-40B2-AEE1-4B5F9567B61C"), L"OrvaneGUI.RichSplitterPropPage",
    L"RichSplitter Property Page"};
inline constexpr GuiClassName kPropertyListClass{
    guid("A52231BF-852D-4DA3-99F5-F896ABA59A31"), L"OrvaneUI.PropertyListCtrl", L"PropertyList Control"};
inline constexpr GuiClassName kPropertyListPageClass{
    guid("E9A40B46-819F-4585-8800-85DE66E818D7"), L"OrvaneUI.PropertyListPropPage",
    L"PropertyList Property Page"};
inline constexpr GuiClassName kTabularViewerClass{
    guid("F78F0AFF-59E0-472B-BA5B-DEBAD5451F84"), L"OrvaneGUI.TabularViewerCtrl", L"TabularViewer Control"};
inline constexpr GuiClassName kTabularViewerPageClass{
    guid("02F9E042-D3F1-45FB-92FE-ADEBF737162F"), L"OrvaneGUI.TabularViewerPropPage",
    L"TabularViewer Property Page"};
inline constexpr GuiClassName kXTabberClass{
    guid("B7A3E01A-9C27-4570-847A-8B739C74E49E"), L"OrvaneGUI.XTabberCtrl", L"XTabber Control"};
inline constexpr GuiClassName kXTabberPageClass{
    guid("93F2126E-B89B-439A-A082-E8B91426B73D"), L"OrvaneGUI.XTabberPropPage", L"XTabber Property Page"};
inline constexpr GuiClassName kProgressTrackerClass{
    guid("A848E3EE-AF0B-448C-972A-30C9A190F99C"), L"OrvaneGUI.ProgressTrackerCtrl",
    L"ProgressTracker Control"};
inline constexpr GuiClassName kProgressTrackerPageClass{
    guid("73A6B09C-7229-441C-8C68-AB34A86B993F"), L"OrvaneGUI.ProgressTrackerPropPage",
    L"ProgressTracker Property Page"};

// The dispatch id of a control's stock Font property and window handle.
inline constexpr DispId DISPID_FONT = -512;
inline constexpr DispId DISPID_HWND = -515;

// The members of a control that shows a list from a tabular data source (TabularViewer, and
// DotfieldView's "Table" tab), with their dispatch ids.
template <class T>
MemberTable<T> withListMembers(MemberTable<T>&& table) {
  return std::move(table)
      .property(L"dataSource", 1, &T::dataSource, &T::setDataSource)
      .property(L"checkboxes", 2, &T::checkboxes, &T::setCheckboxes)
      .property(L"imageList", 3, &T::imageList, &T::setImageList)
      .get(L"hWnd", DISPID_HWND, &T::hWnd)
      .property(L"isReadonly", 4, &T::isReadonly, &T::setReadonly)
      .put(L"headerImageList", 5, &T::setHeaderImageList)
      .method(L"setColumnHeaders", 6, &T::setColumnHeaders)
      .method(L"RefreshNow", 7, &T::refreshNow)
      .method(L"GetSelectedRows", 42, &T::getSelectedRows)
      .method(L"SelectRow", 43, &T::selectRow)
      .method(L"ClearSelection", 44, &T::clearSelection);
}

struct TabularViewerSpec {
  static constexpr Guid iid = guid("8138D479-4FB4-47D3-B3EE-2F226FF89565");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return withListMembers(MemberTable<T>());
  }
};

struct MenuDefinitionSpec {
  static constexpr Guid clsid = guid("1E5A562D-511D-4CE4-96B9-2FD6358B6378");  // no factory
  static constexpr Guid iid = guid("FC115DED-DED8-4F77-9036-526135B3C0E2");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .method(L"addItem", 1, &T::addItem)
        .method(L"addSeparator", 2, &T::addSeparator);
  }
};

struct RichSplitterSpec {
  static constexpr Guid iid = guid("EB8F0AB5-3418-4C56-ABC5-92853EA3150D");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .property(L"upperPaneCLSID", 1, &T::upperPaneClsid, &T::setUpperPaneClsid)
        .property(L"lowerPaneCLSID", 2, &T::lowerPaneClsid, &T::setLowerPaneClsid)
        .get(L"upperControl", 3, &T::upperControl)
        .get(L"lowerControl", 4, &T::lowerControl)
        .get(L"upperDecorator", 5, &T::upperDecorator)
        .get(L"lowerDecorator", 6, &T::lowerDecorator)
        .property(L"callbacks", 7, &T::callbacks, &T::setCallbacks)
        .property(L"rowsHeightRatio", 8, &T::rowsHeightRatio, &T::setRowsHeightRatio);
  }
};

struct SplitterPaneDecoratorSpec {
  static constexpr Guid iid = guid("5C14C247-6EEE-4E76-82CC-AF096588A849");  // no factory
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .property(L"titleText", 1, &T::titleText, &T::setTitleText)
        .property(L"buttonApply", 2, &T::buttonApply, &T::setButtonApply)
        .property(L"buttonRevert", 3, &T::buttonRevert, &T::setButtonRevert)
        .property(L"buttonTrainNow", 4, &T::buttonTrainNow, &T::setButtonTrainNow)
        .property(L"buttonClassifyNow", 5, &T::buttonClassifyNow, &T::setButtonClassifyNow)
        .property(L"buttonCheckAll", 6, &T::buttonCheckAll, &T::setButtonCheckAll);
  }
};

// XTabber and ProgressTracker are placeholders without members; property pages likewise.
struct XTabberSpec {
  static constexpr Guid iid = guid("E7922FD5-BED7-4D61-B6BB-DEC689AADACB");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() { return MemberTable<T>(); }
};
struct ProgressTrackerSpec {
  static constexpr Guid iid = guid("AE9878E4-3D43-404B-8C40-60B9FA7FBA22");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() { return MemberTable<T>(); }
};
struct PropertyPageSpec {
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() { return MemberTable<T>(); }
};

}  // namespace orvane
