// The entry points of liborvane_gui.so. They have a file of their own so that another module
// linking the control code (the Dotfield module) does not take them with guiModule().
#include "controls/gui/gui_module.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"

ORVANE_MODULE_ENTRY_POINTS_REGISTERED_BY(orvane::guiModule(), orvane::registerGuiModule, orvane::unregisterGuiModule)
