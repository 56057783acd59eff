// QtUserDialogs: the real dialogs of UserDialogs (user_dialogs.h) on QMessageBox, QFileDialog,
// QDesktopServices and QMenu::exec. GUI thread only.
#pragma once

#include <QMessageBox>
#include <memory>

#include "platform/ui/user_dialogs.h"

class QFileDialog;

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
                                             const std::wstring& start, const std::wstring& filter,
                                             const std::wstring& defaultSuffix) override;
  std::optional<std::wstring> chooseFolder(QWidget* owner, const std::wstring& caption,
                                           const std::wstring& start) override;
  bool openDocument(const std::wstring& path) override;
  int trackMenu(QMenu& menu, QPoint globalPosition) override;
};

// The message box showMessage and ask run: its text shown as it is (Qt::PlainText), never as
// markup. Separate so that tests can look at it.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                                            const std::wstring& text, QMessageBox::StandardButtons buttons);

// The save dialog chooseSaveFile runs: accepting a save, asking before a file is replaced, the
// first filter of filter selected and defaultSuffix added to a bare name. The dialog checks
// for an existing file after adding the suffix. Separate so that tests can drive it.
std::unique_ptr<QFileDialog> makeSaveFileDialog(QWidget* owner, const std::wstring& caption,
                                                const std::wstring& start, const std::wstring& filter,
                                                const std::wstring& defaultSuffix);

// The folder dialog chooseFolder runs: folders only, and a folder typed that does not exist yet
// is taken as it is (not created: the caller makes it when it writes there), by its Choose
// button as by Return. Separate so that tests can drive it.
std::unique_ptr<QFileDialog> makeFolderDialog(QWidget* owner, const std::wstring& caption, const std::wstring& start);

}  // namespace orvane
