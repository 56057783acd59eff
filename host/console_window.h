// ConsoleWindow: the console's main window over a ScopeHost: the scope tree on the left, the
// result pane on the right (the default list of the selected item's children, or the control
// its view names), the problems panel below them, menus File, Action and Help, context menus
// with "New" and "All Tasks", the default item in bold (run on double click), F2 and the
// tree's editor to rename, Delete to delete and F5 to refresh, each only while the snap-in
// enables it. Shift+F10 and the Menu key open the focused item's context menu; Enter in the
// result list runs the row's default item or opens it. The status bar shows the status text
// of the highlighted menu item, otherwise the models folder. Size, position and splitter are
// kept in the user's settings (settingsPath). GUI thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

#include "host/problems_panel.h"
#include "host/scope_host.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

class ConsoleWindow : public QMainWindow, public ScopeHostListener {
  Q_OBJECT

 public:
  // settingsPath: the INI file of the window's geometry (empty: not kept).
  ConsoleWindow(ScopeHost& host, QString settingsPath, QWidget* parent = nullptr);
  ~ConsoleWindow() override;

  // Restores the saved geometry; call before show.
  void restoreLayout();
  // Selects the root item and expands it, as a console opens, and shows what the snap-in
  // skipped or found damaged while starting.
  void openRoot();
  // Puts lines into the problems panel (shown when there are any): one readable line each.
  void showProblems(const std::vector<std::wstring>& lines);
  QTreeWidget& scopeTree() const { return *tree_; }
  QTreeWidget& resultList() const { return *list_; }
  ProblemsPanel& problemsPanel() const { return *problems_; }
  // The text the status bar shows while no menu item is highlighted.
  QString idleStatusText() const;
  QTreeWidgetItem* treeItem(ScopeItem id) const;
  // Fills menu with the context menu of item (used by the tree's menu and by "Action").
  void fillContextMenu(QMenu& menu, ScopeItem item);

  void itemInserted(const HostScopeItem& item) override;
  void itemRemoved(ScopeItem id) override;
  void itemTextChanged(const HostScopeItem& item) override;
  void selectRequested(ScopeItem id) override;
  void renameRequested(ScopeItem id) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void showSelection(ScopeItem id);
  void showContextMenu(const QPoint& position);
  void showListContextMenu(const QPoint& position);
  void openContextMenu(ScopeItem id, QPoint globalPosition);
  void runHostCommand(ScopeItem id, int command);
  void followStatusTips(QMenu& menu);
  void showStatusTip(QAction* action);
  bool runDefaultEntry(ScopeItem id);
  void runDefaultItem(ScopeItem id);
  void activateRow(QTreeWidgetItem* row);
  void startRename();
  void deleteSelected();
  void refreshSelected();
  void fillList(const std::vector<HostResultView::Row>& rows);
  void showHelp();
  void showAbout();
  ScopeItem idOf(QTreeWidgetItem* item) const;

  ScopeHost& host_;
  QString settingsPath_;
  QSplitter* splitter_;
  QTreeWidget* tree_;
  QStackedWidget* resultPane_;
  QTreeWidget* list_;
  ProblemsPanel* problems_;
  QLabel* folderStatus_;
  QMenu* actionMenu_ = nullptr;
  ComPtr<Dispatch> control_;
  std::map<ScopeItem, QTreeWidgetItem*> items_;
  bool renaming_ = false;
  bool updatingTree_ = false;
};

}  // namespace orvane
