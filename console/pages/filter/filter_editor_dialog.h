// "Data Filter Editor": a filter edited as text and, above it, as a tree of groups and
// conditions. Typing re-parses the text and redraws the tree (a text that does not parse leaves
// the tree and disables OK); the tree's context menu ("New Filter", "New Group", "Edit",
// "Delete") changes the tree and rewrites the text. OK gives the canonical text of the parsed
// filter. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QString>

#include "analysis/datasource/field_descriptors.h"
#include "analysis/filter/editable_filter_tree.h"
#include "analysis/filter/event_filter_clause.h"
#include "console/pages/filter/filter_condition_dialog.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

class ModelColumns;

// Edits one tree node; true on OK. group: the node is a group (Group Options).
using FilterNodeEditor = std::function<bool(FilterNodeFields&, bool group, QWidget* parent)>;

class FilterEditorDialog : public QDialog {
  Q_OBJECT
 public:
  enum Command { kNewGroup = 32768, kNewFilter = 32769, kDeleteItem = 32770, kEditItem = 32771 };

  // columns (the model's, for the parser) and offered (the columns conditions may name) must
  // outlive the dialog. emptyAllowed: OK may be pressed without a filter. nodeEditor: how a node
  // is edited; by default the Filter Options and Group Options dialogs over values.
  FilterEditorDialog(const std::wstring& text, const ModelColumns& columns, const FieldDescriptors& offered,
                     DistinctValuesLoader& values, bool emptyAllowed, QWidget* parent = nullptr,
                     FilterNodeEditor nodeEditor = {});

  // Valid after OK: the printed filter ("" for none) and the filter (null for none).
  const std::wstring& resultText() const noexcept { return resultText_; }
  EventFilterClausePtr resultFilter() const { return resultFilter_; }

  QTreeWidget* tree() const { return tree_; }
  QPlainTextEdit* textEdit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }
  // Runs a context-menu command on a tree item; false when it does not apply to that item.
  bool runCommand(Command command, QTreeWidgetItem* item);
  // The context menu of an item (commands that do not apply grayed), and its command run.
  void showMenuFor(QTreeWidgetItem* item, const QPoint& globalPosition);

  void accept() override;

 private:
  void textChanged(bool rebuild);
  void rebuildTree();
  void redrawTree();
  void refreshFromTree();
  void showMenu(const QPoint& position);

  const ModelColumns& columns_;
  bool emptyAllowed_;
  FilterNodeEditor nodeEditor_;
  std::wstring resultText_;
  EventFilterClausePtr resultFilter_;
  std::shared_ptr<CTreeSqlFilterGroup> root_;
  QTreeWidget* tree_ = nullptr;
  QPlainTextEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool settingText_ = false;
  QString shownText_;
};

// The text of a filter as OK gives it; "" for none.
std::wstring filterEditorText(const EventFilterClausePtr& filter);

class Classification;
class ModelFamilyConfig;

// Runs the editor over text for a family's filter: conditions name the columns of the
// family's training source (or only the model's columns), and "Load values" reads the source of
// report (none: the training source). True, with text and filter set, on OK.
bool editFilter(std::wstring& text, EventFilterClausePtr& filter, ModelFamilyConfig& config,
                const ModelColumns& columns, const Classification* report, bool emptyAllowed, bool modelColumnsOnly,
                QWidget* owner);

}  // namespace orvane
