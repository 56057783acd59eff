/*
 * Builds the console's main window and keeps it in step with a ScopeHost in both directions. The
 * host reports insertions, removals, text changes and select or rename requests through the
 * listener methods. These mirror them into the scope tree and into items_, which maps an item id
 * to its tree row. User actions (expanding, selecting, editing, menus, keys) go back to the host
 * by the item id stored in each row's UserRole data. updatingTree_ marks the changes the window
 * makes itself, so the tree's signals do not send them back to the host. The result pane shows
 * either the default list of the selected item's children or a control created from the class id
 * the host's view names, held in control_.
 */
#include "host/console_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtGlobal>
#include <algorithm>

#include "analysis/store/settings_paths.h"
#include "host/build_id.h"
#include "platform/com/activation.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/control.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/win32/file_ops.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// Commands of the host itself in a context menu (the snap-in's are positive).
constexpr int kRenameCommand = -1;
constexpr int kDeleteCommand = -2;
constexpr int kRefreshCommand = -3;

// Shift+F10 counts only with Shift alone, so Ctrl+Shift+F10 does not open the menu.
bool opensContextMenu(const QKeyEvent& key) {
  return key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

// Where a menu opened from the keyboard goes: below the focused row, or the view's corner.
QPoint keyboardMenuPosition(const QTreeWidget& view) {
  const QTreeWidgetItem* current = view.currentItem();
  const QRect row = current ? view.visualItemRect(current) : QRect();
  // With no current row, or a row hidden under a collapsed parent, the rect is invalid and the
  // menu opens at the viewport's top-left corner.
  return view.viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0));
}

// Recursive: an entry with a submenu becomes a nested QMenu, and its own command id and flags are
// not used. A plain entry keeps its command id in the action's data, which is the number the
// triggered signal or trackMenu hands back to runHostCommand.
void addEntries(QMenu& menu, const std::vector<HostMenuEntry>& entries) {
  for (const HostMenuEntry& entry : entries) {
    if (!entry.submenu.empty()) {
      addEntries(*menu.addMenu(toQString(entry.name)), entry.submenu);
      continue;
    }
    QAction* action = menu.addAction(toQString(entry.name));
    action->setData(static_cast<int>(entry.commandId));
    action->setStatusTip(toQString(entry.statusText));
    action->setEnabled(entry.enabled);
    if (entry.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (entry.isDefault) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
      menu.setDefaultAction(action);
    }
  }
}

// Depth first: an entry is checked before its submenu, and the first enabled default wins. A
// disabled default is passed over, so the search goes on to later entries. The result points into
// entries, so the vector must outlive its use.
const HostMenuEntry* defaultEntry(const std::vector<HostMenuEntry>& entries) {
  for (const HostMenuEntry& entry : entries) {
    if (entry.isDefault && entry.enabled) return &entry;
    if (const HostMenuEntry* inner = defaultEntry(entry.submenu)) return inner;
  }
  return nullptr;
}

}  // namespace

// Widgets and menus are built before the signals are connected, and the listener is set last, so
// no host callback can arrive before tree_ and list_ exist.
ConsoleWindow::ConsoleWindow(ScopeHost& host, QString settingsPath, QWidget* parent)
    : QMainWindow(parent), host_(host), settingsPath_(std::move(settingsPath)) {
  setWindowTitle(QStringLiteral("Orvane Console"));
  splitter_ = new QSplitter(Qt::Horizontal, this);
  tree_ = new QTreeWidget(splitter_);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the verbs decide
  tree_->setExpandsOnDoubleClick(false);
  tree_->setAccessibleName(QStringLiteral("Scope tree"));
  // Key presses in both panes go through eventFilter first, so F2, Delete, Enter and the menu keys
  // get the console's meaning.
  tree_->installEventFilter(this);
  resultPane_ = new QStackedWidget(splitter_);
  list_ = new QTreeWidget(resultPane_);
  list_->setHeaderLabels({QStringLiteral("Name")});
  list_->setRootIsDecorated(false);
  list_->setAccessibleName(QStringLiteral("Result list"));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->installEventFilter(this);
  resultPane_->addWidget(list_);
  // The pane that has the keyboard is framed, so a keyboard user knows where keys go.
  for (QTreeWidget* pane : {tree_, list_}) {
    pane->setStyleSheet(QStringLiteral("QTreeWidget:focus { border: 2px solid palette(highlight); }"));
    // Names of families, reports and clusters (a cluster's name is its column values) are data.
    showItemsOnOneLine(*pane);
  }
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 3);
  setCentralWidget(splitter_);
  problems_ = new ProblemsPanel(this);
  addDockWidget(Qt::BottomDockWidgetArea, problems_);
  problems_->hide();
  folderStatus_ = newPlainLabel(QString(), this);
  statusBar()->addWidget(folderStatus_, 1);
  // getModelsFolder can throw; its message then goes on the status bar instead of the folder.
  try {
    folderStatus_->setText(QStringLiteral("Models folder: ") + plainOneLine(getModelsFolder()));
  } catch (const std::exception& e) {
    folderStatus_->setText(QStringLiteral("Models folder unknown: ") + plainOneLine(QString::fromUtf8(e.what())));
  }
  buildMenus();

  // The host expands first, and any children it inserts arrive through itemInserted. The open
  // image replaces the icon only when the item has one (openImage >= 0).
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    const ScopeItem id = idOf(item);
    host_.expand(id);
    if (const HostScopeItem* it = host_.item(id); it && it->openImage >= 0) item->setIcon(0, host_.image(it->openImage));
  });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (const HostScopeItem* it = host_.item(idOf(item)); it && it->image >= 0) item->setIcon(0, host_.image(it->image));
  });
  // While the window itself inserts or removes rows, the tree may move its current item. That is
  // not a user's choice, so itemRemoved reselects by itself.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (!updatingTree_) showSelection(current ? idOf(current) : 0);
  });
  // itemChanged fires both when the editor commits and when the code sets a text. The guard drops
  // the second kind, and an unchanged text never reaches rename. Writing the host's text back is
  // guarded too, so it does not come round here again.
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (updatingTree_) return;
    const ScopeItem id = idOf(item);
    const std::wstring typed = fromQString(item->text(0));
    const HostScopeItem* before = host_.item(id);
    if (!before || typed == before->text) return;
    host_.rename(id, typed);
    // The snap-in's display name is the truth: a refused name goes back to the old one.
    if (const HostScopeItem* after = host_.item(id)) {
      updatingTree_ = true;
      item->setText(0, toQString(after->text));
      updatingTree_ = false;
    }
  });
  // Expanding on double click is off (see the constructor), so an item with no default entry is
  // toggled once, by runDefaultItem, not twice.
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { runDefaultItem(idOf(item)); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &ConsoleWindow::showContextMenu);
  // Opens the row's scope item. The parent is expanded so the row is visible, and making it
  // current shows its result view through currentItemChanged.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row, int) {
    if (QTreeWidgetItem* item = treeItem(row->data(0, Qt::UserRole).toLongLong())) {
      if (item->parent()) item->parent()->setExpanded(true);
      tree_->setCurrentItem(item);
    }
  });
  connect(list_, &QTreeWidget::customContextMenuRequested, this, &ConsoleWindow::showListContextMenu);
  host_.setListener(this);
}

// Detached first so the host cannot call into a half-destroyed window. The control is released
// while the result pane that holds its widget still exists; the base destructor deletes the pane
// later.
ConsoleWindow::~ConsoleWindow() {
  host_.setListener(nullptr);
  control_ = nullptr;
}

void ConsoleWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  exit->setShortcut(QKeySequence::Quit);
  actionMenu_ = menuBar()->addMenu(QStringLiteral("&Action"));
  // Rebuilt each time it opens, from whatever is selected at that moment.
  connect(actionMenu_, &QMenu::aboutToShow, this, [this] {
    actionMenu_->clear();
    if (host_.selected()) fillContextMenu(*actionMenu_, host_.selected());
    if (actionMenu_->isEmpty()) actionMenu_->addAction(QStringLiteral("(No actions)"))->setEnabled(false);
  });
  // An action with no data, such as the "(No actions)" placeholder, gives 0, which runHostCommand
  // ignores.
  connect(actionMenu_, &QMenu::triggered, this,
          [this](QAction* action) { runHostCommand(host_.selected(), action->data().toInt()); });
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* topics = help->addAction(QStringLiteral("&Help Topics"), this, &ConsoleWindow::showHelp);
  topics->setShortcut(QKeySequence::HelpContents);
  topics->setStatusTip(QStringLiteral("Opens the Orvane help page"));
  help->addAction(QStringLiteral("&About Orvane"), this, &ConsoleWindow::showAbout)
      ->setStatusTip(QStringLiteral("Shows the version of the console, its build and Qt"));
  // Menu-bar menus also report their tips through the same slot, so every menu behaves alike.
  for (QMenu* menu : {file, actionMenu_, help}) followStatusTips(*menu);

  // F5 works wherever the focus is, as in other consoles; the verb decides whether it acts.
  auto* refresh = new QAction(QStringLiteral("Refresh"), this);
  refresh->setShortcut(QKeySequence::Refresh);
  refresh->setShortcutContext(Qt::WindowShortcut);
  connect(refresh, &QAction::triggered, this, &ConsoleWindow::refreshSelected);
  addAction(refresh);
}

void ConsoleWindow::followStatusTips(QMenu& menu) {
  // A context menu is a window of its own, so its status tips would not reach this status bar
  // by themselves. Menus filled again are connected again: each connection is made once.
  QList<QMenu*> menus = menu.findChildren<QMenu*>();
  menus << &menu;
  for (QMenu* each : menus) {
    // UniqueConnection keeps a menu filled again, or a menu-bar menu reopened, from stacking
    // duplicate connections.
    connect(each, &QMenu::hovered, this, &ConsoleWindow::showStatusTip, Qt::UniqueConnection);
    connect(each, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage, Qt::UniqueConnection);
  }
}

void ConsoleWindow::showStatusTip(QAction* action) {
  // An item with no tip clears the bar, so the last item's tip does not linger over it.
  if (action->statusTip().isEmpty()) statusBar()->clearMessage();
  else statusBar()->showMessage(action->statusTip());
}

QString ConsoleWindow::idleStatusText() const { return folderStatus_->text(); }

void ConsoleWindow::showProblems(const std::vector<std::wstring>& lines) {
  problems_->setLines(lines);
  // Room for a few lines; the panes keep the rest of the window.
  const int visibleLines = static_cast<int>(std::min<std::size_t>(lines.size(), 6)) + 3;
  resizeDocks({problems_}, {fontMetrics().height() * visibleLines}, Qt::Vertical);
}

// The host's own verbs ignore id and act on the selection; fillContextMenu offers them only for
// the selected item. 0, or any negative id other than the three, does nothing.
void ConsoleWindow::runHostCommand(ScopeItem id, int command) {
  if (command == kRenameCommand) startRename();
  else if (command == kDeleteCommand) deleteSelected();
  else if (command == kRefreshCommand) refreshSelected();
  else if (command > 0) host_.command(id, command);
}

void ConsoleWindow::restoreLayout() {
  // Defaults first, 120 average characters by 36 lines with the splitter at 1:2, so a missing or
  // partial settings file still gives a usable layout.
  resize(fontMetrics().averageCharWidth() * 120, fontMetrics().height() * 36);
  splitter_->setSizes({width() / 3, width() * 2 / 3});
  if (settingsPath_.isEmpty()) return;
  QSettings settings(settingsPath_, QSettings::IniFormat);
  if (settings.contains(QStringLiteral("window/geometry")))
    restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
  if (settings.contains(QStringLiteral("window/splitter")))
    splitter_->restoreState(settings.value(QStringLiteral("window/splitter")).toByteArray());
}

void ConsoleWindow::openRoot() {
  // Without a root row only the problems are shown. Expanding the root asks the host for its
  // children through itemExpanded, and making it current shows its result view.
  if (QTreeWidgetItem* root = treeItem(host_.rootItem())) {
    const QIcon image = host_.snapInImage();
    if (!image.isNull()) {
      root->setIcon(0, image);
      setWindowIcon(image);
    }
    root->setExpanded(true);
    tree_->setCurrentItem(root);
  }
  showProblems(host_.problems());
}

// Geometry and splitter are written only on close, so a crash keeps the previous layout.
void ConsoleWindow::closeEvent(QCloseEvent* event) {
  if (!settingsPath_.isEmpty()) {
    QSettings settings(settingsPath_, QSettings::IniFormat);
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/splitter"), splitter_->saveState());
  }
  event->accept();
}

// Returning true consumes the key, so the pane does not also act on it.
bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (watched == tree_) {  // the editor, when open, has the keys
    if (key.key() == Qt::Key_F2) {
      startRename();
      return true;
    }
    if (key.key() == Qt::Key_Delete) {
      deleteSelected();
      return true;
    }
    if (opensContextMenu(key)) {
      if (QTreeWidgetItem* current = tree_->currentItem()) openContextMenu(idOf(current), keyboardMenuPosition(*tree_));
      return true;
    }
  } else if (watched == list_) {
    // Enter in the list runs the row's default entry, or else opens it in the tree.
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
      activateRow(list_->currentItem());
      return true;
    }
    if (opensContextMenu(key)) {
      if (QTreeWidgetItem* current = list_->currentItem()) openContextMenu(idOf(current), keyboardMenuPosition(*list_));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Rows keep the host's id in column 0's UserRole; a null row gives 0, which stands for no item, as
// showSelection(0) does.
ScopeItem ConsoleWindow::idOf(QTreeWidgetItem* item) const {
  return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

QTreeWidgetItem* ConsoleWindow::treeItem(ScopeItem id) const {
  auto found = items_.find(id);
  return found == items_.end() ? nullptr : found->second;
}

// A parent must be inserted before its children. An id with no row (parent 0 included) puts the
// row at the top level. The editable flag lets editItem open the editor even though no trigger
// does. ShowIndicator draws the expand arrow before any child has arrived.
void ConsoleWindow::itemInserted(const HostScopeItem& item) {
  updatingTree_ = true;
  QTreeWidgetItem* parent = treeItem(item.parent);
  auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  row->setText(0, toQString(item.text));
  row->setData(0, Qt::UserRole, static_cast<qlonglong>(item.id));
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  row->setChildIndicatorPolicy(item.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  if (item.image >= 0) row->setIcon(0, host_.image(item.image));
  items_[item.id] = row;
  updatingTree_ = false;
  // The default list is live only while it is on show, so a child of the selected item is
  // appended; a shown control or the top level is left alone.
  if (item.parent != 0 && item.parent == host_.selected() && !control_) {
    // A child of the item on show: its default list grows with it.
    auto* line = new QTreeWidgetItem(list_);
    line->setText(0, toQString(item.text));
    line->setIcon(0, host_.image(item.image));
    line->setData(0, Qt::UserRole, static_cast<qlonglong>(item.id));
  }
}

void ConsoleWindow::itemRemoved(ScopeItem id) {
  // Walks backwards so taking a row does not shift the indices still to visit.
  for (int i = list_->topLevelItemCount() - 1; i >= 0; --i)
    if (list_->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id) delete list_->takeTopLevelItem(i);
  auto found = items_.find(id);
  if (found == items_.end()) return;
  updatingTree_ = true;
  delete found->second;  // its children were removed first
  items_.erase(found);
  updatingTree_ = false;
  // Deleting the current row moves the tree's current item while the signal is muted, so the
  // result pane is brought in line with it here when it differs from the host's selection.
  if (!tree_->currentItem() || idOf(tree_->currentItem()) != host_.selected())
    showSelection(tree_->currentItem() ? idOf(tree_->currentItem()) : 0);
}

void ConsoleWindow::itemTextChanged(const HostScopeItem& item) {
  if (QTreeWidgetItem* row = treeItem(item.id)) {
    updatingTree_ = true;
    row->setText(0, toQString(item.text));
    updatingTree_ = false;
  }
}

// Making the row current shows its result view through currentItemChanged.
void ConsoleWindow::selectRequested(ScopeItem id) {
  if (QTreeWidgetItem* row = treeItem(id)) tree_->setCurrentItem(row);
}

// The edited text comes back through itemChanged, which hands it to the host.
void ConsoleWindow::renameRequested(ScopeItem id) {
  if (QTreeWidgetItem* row = treeItem(id)) {
    tree_->setCurrentItem(row);
    tree_->editItem(row);
  }
}

// The old control is dropped, with the pane switched to the list first, before the host selects
// anew, so the stacked widget never shows a widget that was deleted.
void ConsoleWindow::showSelection(ScopeItem id) {
  if (control_) {
    resultPane_->setCurrentWidget(list_);
    control_ = nullptr;  // the control deletes its widget
  }
  const HostResultView view = host_.select(id);
  list_->clear();
  if (!view.controlClassId.empty()) {
    // If the control cannot be created, the error is shown and the pane stays on the cleared list;
    // the host hears of a control only once its widget is on show.
    try {
      control_ = createControl(view.controlClassId, resultPane_);
      QWidget* widget = controlOf(*control_)->widget();
      resultPane_->addWidget(widget);
      resultPane_->setCurrentWidget(widget);
      host_.controlCreated(control_);
    } catch (...) {
      reportError(this, L"Orvane Console", std::current_exception());
    }
    return;
  }
  resultPane_->setCurrentWidget(list_);
  fillList(view.rows);
}

void ConsoleWindow::fillList(const std::vector<HostResultView::Row>& rows) {
  list_->clear();
  for (const HostResultView::Row& row : rows) {
    auto* line = new QTreeWidgetItem(list_);
    line->setText(0, toQString(row.text));
    line->setIcon(0, host_.image(row.image));
    line->setData(0, Qt::UserRole, static_cast<qlonglong>(row.item));
  }
  // The first row becomes current without being selected, so the keyboard has a row to move from
  // while nothing looks selected.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

void ConsoleWindow::fillContextMenu(QMenu& menu, ScopeItem item) {
  addEntries(menu, host_.contextMenu(item));
  // The host's verbs act on the selection, so they appear only in the selected item's menu. List
  // rows are its children and never get them. A separator is added only after snap-in entries.
  if (item == host_.selected() && (host_.renameEnabled() || host_.deleteEnabled() || host_.refreshEnabled())) {
    if (!menu.isEmpty()) menu.addSeparator();
    if (host_.refreshEnabled()) {
      QAction* refresh = menu.addAction(QStringLiteral("Refresh"));
      refresh->setData(kRefreshCommand);
      refresh->setShortcut(QKeySequence::Refresh);
      refresh->setStatusTip(QStringLiteral("Reads the folder again"));
    }
    if (host_.deleteEnabled()) {
      QAction* remove = menu.addAction(QStringLiteral("Delete"));
      remove->setData(kDeleteCommand);
      remove->setShortcut(QKeySequence::Delete);
      remove->setStatusTip(QStringLiteral("Deletes the selected item"));
    }
    if (host_.renameEnabled()) {
      QAction* rename = menu.addAction(QStringLiteral("Rename"));
      rename->setData(kRenameCommand);
      rename->setShortcut(Qt::Key_F2);
      rename->setStatusTip(QStringLiteral("Renames the selected item"));
    }
  }
  // Connected after filling so the submenus addEntries created also report their tips.
  followStatusTips(menu);
}

void ConsoleWindow::showContextMenu(const QPoint& position) {
  QTreeWidgetItem* row = tree_->itemAt(position);
  if (!row) return;
  // Selecting first shows that item's view, and the host's verbs then apply to the row that was
  // clicked.
  tree_->setCurrentItem(row);  // the verbs belong to the selection
  openContextMenu(idOf(row), tree_->viewport()->mapToGlobal(position));
}

void ConsoleWindow::showListContextMenu(const QPoint& position) {
  if (QTreeWidgetItem* row = list_->itemAt(position)) openContextMenu(idOf(row), list_->viewport()->mapToGlobal(position));
}

void ConsoleWindow::openContextMenu(ScopeItem id, QPoint globalPosition) {
  QMenu menu(this);
  fillContextMenu(menu, id);
  if (menu.isEmpty()) return;
  // Whatever trackMenu returns goes to runHostCommand, which acts only on the three host ids and
  // on positive ids.
  runHostCommand(id, userDialogs().trackMenu(menu, globalPosition));
}

bool ConsoleWindow::runDefaultEntry(ScopeItem id) {
  const std::vector<HostMenuEntry> menu = host_.contextMenu(id);  // the entry points into it
  const HostMenuEntry* entry = defaultEntry(menu);
  if (entry) host_.command(id, entry->commandId);
  // True when a default entry was run, so callers fall back to expanding or opening only when
  // there was none.
  return entry != nullptr;
}

void ConsoleWindow::runDefaultItem(ScopeItem id) {
  if (runDefaultEntry(id)) return;
  // With no default entry, a double click toggles the row as a plain tree would.
  if (QTreeWidgetItem* row = treeItem(id)) row->setExpanded(!row->isExpanded());
}

void ConsoleWindow::activateRow(QTreeWidgetItem* row) {
  if (!row) return;
  const ScopeItem id = idOf(row);
  if (runDefaultEntry(id)) return;
  if (QTreeWidgetItem* item = treeItem(id)) {
    if (item->parent()) item->parent()->setExpanded(true);
    tree_->setCurrentItem(item);
  }
}

void ConsoleWindow::refreshSelected() {
  const ScopeItem id = host_.selected();
  // S_FALSE from the host means nothing was refreshed, so the list is left as it is.
  if (!host_.refreshEnabled() || host_.refresh(id) == S_FALSE) return;
  // The node may have removed and inserted children; the default list shows them as they are.
  if (!control_ && host_.selected() == id) fillList(host_.defaultRows(id));
}

void ConsoleWindow::startRename() {
  if (!host_.renameEnabled()) return;
  // Does nothing when the selection has no row; the commit goes to the host through itemChanged.
  if (QTreeWidgetItem* row = treeItem(host_.selected())) tree_->editItem(row);
}

void ConsoleWindow::deleteSelected() {
  // The row disappears only when the host reports the removal through itemRemoved.
  if (host_.deleteEnabled()) host_.deleteItem(host_.selected());
}

// Three outcomes end in a message: no topic, a topic file that is not there, or no program that
// opens it.
void ConsoleWindow::showHelp() {
  const std::optional<std::wstring> topic = host_.helpTopic();
  if (!topic) {
    userDialogs().showMessage(this, MessageIcon::Information, L"Orvane Help", L"The snap-in offers no help.");
    return;
  }
  if (!fileExists(*topic)) {
    userDialogs().showMessage(this, MessageIcon::Information, L"Orvane Help",
                              L"The help file is not installed:\n" + *topic);
    return;
  }
  if (!userDialogs().openDocument(*topic))
    userDialogs().showMessage(this, MessageIcon::Information, L"Orvane Help",
                              L"No program to show web pages was found. Open the help page yourself:\n" + *topic);
}

// An empty build id reads "unknown". Qt's run-time version and the version it was built with can
// differ, so both are shown.
void ConsoleWindow::showAbout() {
  const std::optional<std::wstring> text = host_.aboutText();
  const std::string build = programBuildId();
  const std::wstring console = L"\n\nConsole version " + fromUtf8(ORVANE_VERSION) + L", build " +
                               (build.empty() ? std::wstring(L"unknown") : fromUtf8(build)) + L"\nQt " +
                               fromUtf8(qVersion()) + L" (built with Qt " + fromUtf8(QT_VERSION_STR) + L")";
  userDialogs().showMessage(this, MessageIcon::Information, L"About Orvane",
                            (text ? *text : L"The snap-in has no About information.") + console);
}

}  // namespace orvane
