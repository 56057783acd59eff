// The Dotfield module's class id, interface ids, ProgIDs, type library and dispatch member
// table of DotfieldView, and the names and ids of its events.
#pragma once

#include "idl/orvane_gui.h"
#include "platform/com/com_module.h"
#include "platform/com/guid.h"
#include "platform/com/member_table.h"

namespace orvane {

// The module's ComModule (controls/chart/dotfield_module.cpp): every object of the module holds it.
ComModule& dotfieldModule();

// The type library and application ids and names of the Dotfield module. They are separate from
// the OrvaneGUI ones in idl/orvane_gui.h, although DotfieldView reuses that header's list members.
inline constexpr Guid kDotfieldTypeLibrary = guid("33A7C318-7715-4A44-8814-D0647A014D04");
inline constexpr const wchar_t* kDotfieldTypeLibraryName = L"Dotfield 1.0 Type Library";
inline constexpr Guid kDotfieldAppId = guid("9643DB24-07BB-45F6-8BDE-1006D89FF23E");
inline constexpr const wchar_t* kDotfieldAppName = L"Dotfield";

// Held in a GuiClassName from idl/orvane_gui.h, so the view's clsid, ProgID and type name sit
// together as the OrvaneGUI controls' do. DotfieldViewSpec below carries only the iid.
inline constexpr GuiClassName kDotfieldViewClass{guid("11C31BFD-0621-4754-A7B7-45FA64BC033E"),
                                                 L"Dotfield.DotfieldView", L"DotfieldView Class"};
inline constexpr int kDotfieldViewToolboxBitmap = 103;

// The events a DotfieldView fires to its sinks, called by name with by-reference arguments.
inline constexpr Guid kDotfieldViewEventsIid = guid("921C1985-AE4E-4DBE-8F08-680CE303F878");
// A sink must expose these exact names. The trailing notes give each event's arguments in order,
// so ChartGetTipStrings passes nPoint, then title, then text.
inline constexpr const wchar_t* kChartDblClickEvent = L"ChartDblClick";          // (nPoint)
inline constexpr const wchar_t* kChartGetTipStringsEvent = L"ChartGetTipStrings";  // (nPoint, title, text)

struct DotfieldViewSpec {
  static constexpr Guid iid = guid("B79FCA06-C6B5-42FF-951B-39B7825256A7");
  // Returns dotfieldModule(), not guiModule(), although the list members come from the OrvaneGUI
  // header.
  static ComModule& module() { return dotfieldModule(); }
  template <class T>
  static MemberTable<T> members() {
    // withListMembers adds ids 1 to 7, DISPID_HWND and 42 to 44 first. The chart's own members
    // take 8 to 36 and then 40 and 41, so the two ranges do not meet and 37 to 39 are free. A new
    // chart member must avoid 42 to 44. DisplayAxis and DisplayNumbers are put only.
    return withListMembers(MemberTable<T>())
        .method(L"SetPointsSize", 8, &T::setPointsSize)
        .method(L"GetPointsSize", 9, &T::getPointsSize)
        .method(L"GetPointsCount", 10, &T::getPointsCount)
        .method(L"ClearPoints", 11, &T::clearPoints)
        .method(L"AddPoint", 12, &T::addPoint)
        .method(L"SetGroupsSize", 13, &T::setGroupsSize)
        .method(L"GetGroupsSize", 14, &T::getGroupsSize)
        .method(L"GetGroupsCount", 15, &T::getGroupsCount)
        .method(L"ClearGroups", 16, &T::clearGroups)
        .method(L"AddGroup", 17, &T::addGroup)
        .method(L"SetArea", 18, &T::setArea)
        .method(L"HitTest", 19, &T::hitTest)
        .method(L"SetListEnable", 20, &T::setListEnable)
        .method(L"SetChartEnable", 21, &T::setChartEnable)
        .method(L"SetDynamicArea", 22, &T::setDynamicArea)
        .method(L"SetCurrentGraph", 23, &T::setCurrentGraph)
        .method(L"SetGraphTitle", 24, &T::setGraphTitle)
        .method(L"ClearAxisPoints", 25, &T::clearAxisPoints)
        .method(L"AddAxisPoint", 26, &T::addAxisPoint)
        .method(L"SetGraphMode", 27, &T::setGraphMode)
        .method(L"AddPoint3D", 28, &T::addPoint3D)
        .method(L"SetDynamic", 29, &T::setDynamic)
        .method(L"SetAngle", 30, &T::setAngle)
        .method(L"GetAngle", 31, &T::getAngle)
        .method(L"SetCenter", 32, &T::setCenter)
        .method(L"GetCenter", 33, &T::getCenter)
        .method(L"SetScale", 34, &T::setScale)
        .method(L"GetScale", 35, &T::getScale)
        .method(L"AddPoints3D", 36, &T::addPoints3D)
        .put(L"DisplayAxis", 40, &T::setDisplayAxis)
        .put(L"DisplayNumbers", 41, &T::setDisplayNumbers);
  }
};

}  // namespace orvane
