// ScriptedDialogs: a UserDialogs for tests. It records every box, question, chooser and menu
// it is shown and answers from queues the test filled beforehand; an empty queue answers as a
// user who cancels (Cancel, or No for a yes/no question; no path; no command). Put it in place
// with ScopedUserDialogs. GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/user_dialogs.h"

namespace orvane {

class ScriptedDialogs final : public UserDialogs {
 public:
  struct Shown {
    enum class Kind { Message, Question, OpenFile, SaveFile, Folder, Document };
    Kind kind;
    MessageIcon icon = MessageIcon::Information;
    Modality modality = Modality::Window;
    std::wstring caption;
    std::wstring text;  // the message, the start path of a chooser, or the document opened
    std::wstring defaultSuffix = {};  // of a save chooser
  };
  // One item of a tracked menu as the user saw it: a separator has an empty text and command 0.
  struct MenuItem {
    std::wstring text;
    int command = 0;
    bool separator = false;
    bool isDefault = false;
    bool enabled = true;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
  };

  std::deque<Answer> answers;
  std::deque<std::optional<std::wstring>> paths;  // for the three choosers, in call order
  std::deque<int> menuChoices;                    // commands to choose; 0 dismisses

  std::vector<Shown> shown;                    // boxes, questions and choosers, in order
  std::vector<std::vector<MenuItem>> menus;    // every tracked menu's items, in order
  std::vector<QPoint> menuPositions;
  // Runs while a message box is shown (it is recorded by then): a test reads what the windows
  // behind the box show before the user closes it.
  std::function<void(const Shown&)> whileMessageShown;

  // The texts of the message boxes shown so far.
  std::vector<std::wstring> messageTexts() const;

  void showMessage(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                   const std::wstring& text, Modality modality) override;
  Answer ask(QWidget* owner, MessageIcon icon, const std::wstring& caption,
             const std::wstring& text, QuestionButtons buttons) override;
  std::optional<std::wstring> chooseOpenFile(QWidget* owner, const std::wstring& caption,
                                             const std::wstring& start,
                                             const std::wstring& filter) override;
  // The path answered is returned as it is: a test scripts what the real chooser would return.
  std::optional<std::wstring> chooseSaveFile(QWidget* owner, const std::wstring& caption,
                                             const std::wstring& start, const std::wstring& filter,
                                             const std::wstring& defaultSuffix) override;
  // Records the document; true (opened).
  bool openDocument(const std::wstring& path) override;
  std::optional<std::wstring> chooseFolder(QWidget* owner, const std::wstring& caption,
                                           const std::wstring& start) override;
  // Records the menu's items; the next queued command is chosen when the menu has an enabled
  // item with it, otherwise (or with an empty queue) the menu is dismissed and 0 returned.
  int trackMenu(QMenu& menu, QPoint globalPosition) override;

 private:
  std::optional<std::wstring> nextPath(Shown::Kind kind, const std::wstring& caption,
                                       const std::wstring& start);
};

}  // namespace orvane
