// The module's classes served in this process (from guiModule's class objects, as DllGetClassObject
// would hand them out), so tests create controls by class id without loading the built module.
#pragma once

#include <memory>
#include <vector>

#include "idl/orvane_gui.h"
#include "platform/com/activation.h"

namespace orvane::testing_gui {

class GuiClassesInProcess {
 public:
  GuiClassesInProcess() {
    for (const ClassEntry& entry : guiModule().classes()) {
      ClassFactory* factory = nullptr;
      if (guiModule().getClassObject(entry.registration.clsid, IID_IClassFactory, &factory) != S_OK)
        throw std::logic_error("a class of the table has no class object");
      registrations_.push_back(std::make_unique<ClassObjectRegistration>(
          entry.registration.clsid, ComPtr<ClassFactory>(factory), entry.registration.versionedProgId()));
      factory->release();  // getClassObject handed out a reference of its own
    }
  }

 private:
  std::vector<std::unique_ptr<ClassObjectRegistration>> registrations_;
};

}  // namespace orvane::testing_gui
