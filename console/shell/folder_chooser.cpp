#include "console/shell/folder_chooser.h"

#include "platform/ui/user_dialogs.h"

namespace orvane {

CYABFFW::CYABFFW(std::wstring title, QWidget* owner, std::wstring root)
    : title_(std::move(title)), owner_(owner), root_(std::move(root)) {}

int CYABFFW::DoModal() {
  // One line of the chooser carries both texts: the window caption when given, else the title.
  const std::wstring& heading = caption_.empty() ? title_ : caption_;
  const std::wstring& start = initialFolder_.empty() ? root_ : initialFolder_;
  const auto chosen = userDialogs().chooseFolder(owner_, heading, start);
  if (!chosen || chosen->empty()) return kCancelled;
  chosenPath_ = *chosen;
  return kChosen;
}

}  // namespace orvane
