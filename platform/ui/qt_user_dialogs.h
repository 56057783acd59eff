// QtUserDialogs: the real dialogs of UserDialogs (user_dialogs.h) on QMessageBox, QFileDialog
// and QMenu::exec. GUI thread only.
#pragma once

#include "platform/ui/user_dialogs.h"

namespace orvane {

class QtUserDialogs final : public UserDialogs {
 public:
  void showMessage(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                   const std::wstring& text, Modality modality) override;
  Answer ask(QWidget* owner, MessageIcon icon, const std::wstring& caption,
             const std::wstring& text, QuestionButtons buttons) override;
  std::optional<std::wstring> chooseOpenFile(QWidget* owner, const std::wstring& caption,
                                             const std::wstring& start,
                                             const std::wstring& filter) override;
  std::optional<std::wstring> chooseSaveFile(QWidget* owner, const std::wstring& caption,
                                             const std::wstring& start,
                                             const std::wstring& filter) override;
  std::optional<std::wstring> chooseFolder(QWidget* owner, const std::wstring& caption,
                                           const std::wstring& start) override;
  int trackMenu(QMenu& menu, QPoint globalPosition) override;
};

}  // namespace orvane
