// ProblemsPanel: the console's list of what it could not open or found damaged while starting
// (and anything else a caller adds), one readable line per item, docked below the panes where
// the user sees it at once. Hidden while it has no lines; the user can close it. Lines can be
// selected and copied (Ctrl+C) to pass them on. GUI thread only.
#pragma once

#include <QDockWidget>
#include <string>
#include <vector>

class QListWidget;

namespace orvane {

class ProblemsPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit ProblemsPanel(QWidget* parent = nullptr);

  // Replaces the lines; shows the panel when there are any, hides it otherwise.
  void setLines(const std::vector<std::wstring>& lines);
  QStringList lines() const;
  QListWidget& list() const { return *list_; }

 private:
  QListWidget* list_;
};

}  // namespace orvane
