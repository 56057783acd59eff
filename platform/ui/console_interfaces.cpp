#include "platform/ui/console_interfaces.h"

namespace orvane {

// Defined here so that each interface has one type identity in the process: the host finds a
// module's interfaces with dynamic_cast.
IImageList::~IImageList() = default;
IConsoleVerb::~IConsoleVerb() = default;
IConsoleNameSpace2::~IConsoleNameSpace2() = default;
IConsole2::~IConsole2() = default;
IContextMenuCallback::~IContextMenuCallback() = default;
IDataObject::~IDataObject() = default;
IComponent::~IComponent() = default;
IComponentData::~IComponentData() = default;
IExtendContextMenu::~IExtendContextMenu() = default;
ISnapinHelp::~ISnapinHelp() = default;
ISnapinProblems::~ISnapinProblems() = default;
ISnapinAbout::~ISnapinAbout() = default;

}  // namespace orvane
