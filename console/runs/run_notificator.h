// RunNotificator: how a run on a worker thread talks to its user. The progress window
// (progress_dialog.h) shows the lines and asks the questions on the GUI thread;
// SimpleNotificator serves a run without a window (message boxes only, never stopped).
#pragma once

#include <functional>
#include <string>

#include "analysis/base/notificator.h"
#include "console/runs/progress_log.h"

class QWidget;

namespace orvane {

// A question run modally on the GUI thread over the given parent; returns the dialog's end code.
using ModalQuestion = std::function<int(QWidget* parent)>;

class RunNotificator : public INotificator {
 public:
  // A status line; its kind says how the window's running line moves (progress_log.h).
  virtual void notify(const std::wstring& text, LineKind kind) = 0;
  // A message to the user; the window lists it as a progress line, caption unused.
  virtual void showMessage(const std::wstring& text, const std::wstring& caption) = 0;
  // Asks the question and waits for the answer; 0 when no question is given.
  virtual int runModal(const ModalQuestion& question) = 0;
  // The run has ended; nothing the run sends afterwards is shown.
  virtual void finish() = 0;
  // Whether the running line with the time elapsed is kept up to date.
  virtual void showElapsedTime(bool on) = 0;
};

// For a run on the calling (GUI) thread without a progress window.
class SimpleNotificator final : public RunNotificator {
 public:
  void notify(const std::wstring&, LineKind) override {}
  void showMessage(const std::wstring& text, const std::wstring& caption) override;
  int runModal(const ModalQuestion& question) override { return question ? question(nullptr) : 0; }
  bool isAborted() const override { return false; }
  void finish() override {}
  void showElapsedTime(bool) override {}
};

}  // namespace orvane
