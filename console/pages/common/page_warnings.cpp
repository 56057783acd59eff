/*
 * Runs one step of a page's work and turns a ComError or std::runtime_error from it into a warning
 * dialog owned by the page; any other exception propagates.
 */
#include "console/pages/common/page_warnings.h"

#include <stdexcept>

#include "console/pages/common/module_strings.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"
#include "platform/win32/string_resources.h"

namespace orvane {

bool doneOrWarned(QWidget* owner, const std::function<void()>& step) {
  const auto warn = [owner](const std::wstring& caption, const std::wstring& text) {
    userDialogs().showMessage(owner, MessageIcon::Warning, caption, text);
  };
  try {
    step();
    return true;
  } catch (const ComError& error) {
    warn(error.description(), comErrorText(error, kStrAutomationError));
  } catch (const std::runtime_error& error) {
    warn(pageText(kStrUnexpectedError), fromUtf8(error.what()));
  }
  // Reached only after a warning was shown.
  return false;
}

}  // namespace orvane
