// CYABFFW: the folder chooser of the report export. It runs the dialog service's folder
// chooser (so tests answer it), starting at the initial folder, else at the root folder, and
// keeps the path of the last folder chosen. GUI thread only.
#pragma once

#include <string>

class QWidget;

namespace orvane {

class CYABFFW {
 public:
  static constexpr int kChosen = 1;     // a folder was chosen
  static constexpr int kCancelled = 2;  // nothing was chosen

  // title: the text shown with the folder tree; root: the folder the tree starts at (empty for
  // the whole file system).
  explicit CYABFFW(std::wstring title, QWidget* owner = nullptr, std::wstring root = {});

  void setInitialFolder(std::wstring folder) { initialFolder_ = std::move(folder); }
  void setWindowCaption(std::wstring caption) { caption_ = std::move(caption); }

  // Runs the chooser modally: kChosen, with chosenPath() the folder; kCancelled leaves
  // chosenPath() as it was.
  int DoModal();
  const std::wstring& chosenPath() const noexcept { return chosenPath_; }

 private:
  std::wstring title_;
  QWidget* owner_;
  std::wstring root_;
  std::wstring initialFolder_;
  std::wstring caption_;
  std::wstring chosenPath_;
};

}  // namespace orvane
