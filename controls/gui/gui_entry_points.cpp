// The entry points of liborvane_gui.so. They have a file of their own so that another module
// linking the control code (the Dotfield module) does not take them with guiModule().
#include "controls/gui/gui_module.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"

extern "C" ORVANE_EXPORT orvane::HRESULT DllGetClassObject(const orvane::Guid& clsid, const orvane::Guid& iid,
                                                           orvane::ClassFactory** out) {
  return orvane::guiModule().getClassObject(clsid, iid, out);
}

extern "C" ORVANE_EXPORT orvane::HRESULT DllCanUnloadNow() { return orvane::guiModule().canUnloadNow(); }

extern "C" ORVANE_EXPORT orvane::HRESULT DllRegisterServer() {
  try {
    return orvane::registerGuiModule(orvane::modulePath(reinterpret_cast<const void*>(&DllRegisterServer)));
  } catch (...) {
    return orvane::E_FAIL;
  }
}

extern "C" ORVANE_EXPORT orvane::HRESULT DllUnregisterServer() { return orvane::unregisterGuiModule(); }
