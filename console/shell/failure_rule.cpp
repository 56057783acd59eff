/*
 * Builds the error text and shows the application-modal warning box that showFailureBox uses.
 */
#include "console/shell/failure_rule.h"

#include "platform/ui/user_dialogs.h"

namespace orvane {

std::wstring comErrorText(const ComError& error, const std::wstring& fallback) {
  if (!error.description().empty()) return error.description();
  // The cast shows the HRESULT as signed: 0x80004005 prints as HRESULT=-2147467259.
  return fallback + L" HRESULT=" + std::to_wstring(static_cast<std::int32_t>(error.hr()));
}

void showFailure(const std::wstring& caption, const std::wstring& text) {
  userDialogs().showMessage(nullptr, MessageIcon::Warning, caption, text, Modality::Application);
}

}  // namespace orvane
