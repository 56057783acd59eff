/*
 * Shows a run's message as an application-modal information box with no parent window.
 */
#include "console/runs/run_notificator.h"

#include "platform/ui/user_dialogs.h"

namespace orvane {

void SimpleNotificator::showMessage(const std::wstring& text, const std::wstring& caption) {
  userDialogs().showMessage(nullptr, MessageIcon::Information, caption, text, Modality::Application);
}

}  // namespace orvane
