// UserDialogs: every message box, question, file or folder chooser, pop-up menu and document
// opened on the desktop that the
// console and the controls show goes through this one service, so that tests replace it with
// scripted answers (scripted_dialogs.h) and nothing blocks without a screen.
//
// userDialogs() is the service in use: the Qt dialogs (QtUserDialogs) unless a
// ScopedUserDialogs has put another in place. One per process (liborvane_ui.so is shared), so
// a replacement made by a test also reaches the modules it loads.
//
// GUI thread only: every call may run a modal event loop.
#pragma once

#include <QPoint>
#include <exception>
#include <optional>
#include <string>

class QMenu;
class QWidget;

namespace orvane {

enum class MessageIcon { Information, Warning, Critical, Question };

// Which buttons a question offers; the answer names the one chosen.
enum class QuestionButtons { YesNo, YesNoCancel, OkCancel };
enum class Answer { Yes, No, Ok, Cancel };

// Task-modal boxes block every window of the application; window-modal ones only their owner.
enum class Modality { Window, Application };

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // Shows text under caption and returns when the user has closed the box. owner may be null.
  virtual void showMessage(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                           const std::wstring& text, Modality modality = Modality::Window) = 0;
  // Asks a question; closing the box without a choice answers Cancel (No for YesNo).
  virtual Answer ask(QWidget* owner, MessageIcon icon, const std::wstring& caption,
                     const std::wstring& text, QuestionButtons buttons) = 0;
  // filter is Qt's form ("Logs (*.log);;All files (*)"); start is a folder or a file path.
  // nullopt when the user cancels.
  virtual std::optional<std::wstring> chooseOpenFile(QWidget* owner, const std::wstring& caption,
                                                     const std::wstring& start,
                                                     const std::wstring& filter) = 0;
  // defaultSuffix ("csv", no dot), when not empty, is added to a name typed without one before
  // the chooser asks whether an existing file may be replaced, so the question is about the
  // file that will really be written.
  virtual std::optional<std::wstring> chooseSaveFile(QWidget* owner, const std::wstring& caption,
                                                     const std::wstring& start,
                                                     const std::wstring& filter,
                                                     const std::wstring& defaultSuffix = {}) = 0;
  virtual std::optional<std::wstring> chooseFolder(QWidget* owner, const std::wstring& caption,
                                                   const std::wstring& start) = 0;
  // Opens a local file (a help page) in the desktop's program for it; false when none could
  // be started.
  virtual bool openDocument(const std::wstring& path) = 0;
  // Shows menu at a global position and returns the command of the chosen action (its data(),
  // an int), or 0 when the menu was dismissed or the chosen action carries no command.
  virtual int trackMenu(QMenu& menu, QPoint globalPosition) = 0;
};

// The service in use.
UserDialogs& userDialogs();

// Puts dialogs in place of the service in use for its own lifetime and restores the previous
// one after; dialogs must outlive it. Scopes nest.
class ScopedUserDialogs {
 public:
  explicit ScopedUserDialogs(UserDialogs& dialogs);
  ~ScopedUserDialogs();
  ScopedUserDialogs(const ScopedUserDialogs&) = delete;
  ScopedUserDialogs& operator=(const ScopedUserDialogs&) = delete;

 private:
  UserDialogs* previous_;
};

// The text a user is shown for a failure caught as error: a ComError's description (or its
// HRESULT when it has none), "Out of memory" for std::bad_alloc, what() of other exceptions.
std::wstring errorText(const std::exception_ptr& error);

// Shows the failure caught as error in a warning box under caption. Used by event handlers,
// which must not let an exception escape into Qt's event loop.
void reportError(QWidget* owner, const std::wstring& caption, const std::exception_ptr& error);

// Sends the error reports of automation methods (error_guard.h) to task-modal warning boxes of
// the dialog service in use. For GUI programs; a report made on another thread is shown on the
// GUI thread while that thread waits.
void showErrorReportsInDialogs();

}  // namespace orvane
