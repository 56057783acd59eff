/*
 * Edits a filter both as text and as a tree. Typed text is parsed against the model columns, and a
 * valid result is rebuilt into a CTreeSqlFilterGroup and drawn by TreeDrawer, with each item
 * holding a raw pointer to its node. Context-menu commands change the tree through the node
 * editor. refreshFromTree then writes the tree's text back into the edit and reparses it without
 * rebuilding, so root_ and the item pointers stay valid. editFilter offers the filter columns,
 * runs the dialog and returns the accepted text and filter.
 */
#include "console/pages/filter/filter_editor_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/filter/filter_grammar.h"
#include "console/pages/common/distinct_values_loader.h"
#include "console/pages/filter/filter_columns.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

constexpr int kNodeRole = Qt::UserRole;

CTreeSqlFilterBase* nodeOf(const QTreeWidgetItem* item) {
  // The pointer is stored as an integer in the item's data and is valid only while root_ holds the
  // tree the item was drawn from; each replacement of root_ is therefore followed by a redraw.
  return item ? reinterpret_cast<CTreeSqlFilterBase*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

CTreeSqlFilterGroup* groupOf(const QTreeWidgetItem* item) { return dynamic_cast<CTreeSqlFilterGroup*>(nodeOf(item)); }

// Draws an editable tree into the tree control: "where" for the root group, each other group
// as its join, negation and "(" with a ")" item after its children, each condition as one line.
class TreeDrawer final : public CTreeSqlFilterVisitor {
 public:
  explicit TreeDrawer(QTreeWidget& tree) : tree_(tree) { tree_.clear(); }

  // Each group is visited twice, opening before its children and closing after them; the open_
  // stack holds the item that receives children and how many counted children it has so far.
  bool visitGroup(bool opening, CTreeSqlFilterGroup& group, bool root) override {
    if (opening) {
      std::wstring text = L"where";
      // A nested group reads as its join text (only when it follows a sibling), then its negation
      // text, then "(".
      if (!root) text = joinText(group) + sqlNegationText(group.negated) + L"(";
      QTreeWidgetItem* item = insert(text, group);
      open_.push_back({item, 0});
      return true;
    }
    QTreeWidgetItem* closed = open_.back().item;
    open_.pop_back();
    closed->setExpanded(true);
    // The ")" item goes under the parent after the group's children and is not counted, because
    // the group was already counted when it opened. It carries the group's pointer, so menu
    // commands on it act on the group.
    if (!root) insert(L")", group, false);
    return true;
  }

  bool visitFilter(CTreeSqlFilter& condition) override {
    insert(joinText(condition) + sqlNegationText(condition.negated) + condition.columnNameText() +
               sqlComparisonOperatorText(condition.comparisonOperator) + condition.valueText,
           condition);
    return true;
  }

 private:
  struct Open {
    QTreeWidgetItem* item;
    int children;
  };

  std::wstring joinText(const CTreeSqlFilterBase& node) const {
    // A group's first child gets no join text, since nothing precedes it; with conditions a, b, c,
    // only b and c show their join.
    return open_.empty() || open_.back().children == 0 ? std::wstring() : sqlGroupOperatorText(node.joinOperator);
  }

  QTreeWidgetItem* insert(const std::wstring& text, CTreeSqlFilterBase& node, bool counts = true) {
    QTreeWidgetItem* item = open_.empty() ? new QTreeWidgetItem(&tree_) : new QTreeWidgetItem(open_.back().item);
    item->setText(0, toQString(text));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    if (counts && !open_.empty()) ++open_.back().children;
    return item;
  }

  QTreeWidget& tree_;
  std::vector<Open> open_;
};

// For a group, only negation and join are copied, and the condition fields keep their defaults.
FilterNodeFields fieldsOf(const CTreeSqlFilterBase& node) {
  FilterNodeFields fields;
  fields.negated = node.negated;
  fields.joinOperator = node.joinOperator;
  if (auto* condition = dynamic_cast<const CTreeSqlFilter*>(&node)) {
    fields.comparisonOperator = condition->comparisonOperator;
    fields.columnName = condition->columnName;
    fields.valueText = condition->valueText;
  }
  return fields;
}

void applyFields(CTreeSqlFilterBase& node, const FilterNodeFields& fields) {
  node.negated = fields.negated;
  node.joinOperator = fields.joinOperator;
  if (auto* condition = dynamic_cast<CTreeSqlFilter*>(&node)) {
    condition->comparisonOperator = fields.comparisonOperator;
    condition->columnName = fields.columnName;
    condition->valueText = fields.valueText;
  }
}

}  // namespace

std::wstring filterEditorText(const EventFilterClausePtr& filter) { return filter ? filterToText(filter) : L""; }

FilterEditorDialog::FilterEditorDialog(const std::wstring& text, const ModelColumns& columns,
                                       const FieldDescriptors& offered, DistinctValuesLoader& values,
                                       bool emptyAllowed, QWidget* parent, FilterNodeEditor nodeEditor)
    : QDialog(parent), columns_(columns), emptyAllowed_(emptyAllowed), nodeEditor_(std::move(nodeEditor)) {
  if (!nodeEditor_) {
    // offered and values are captured by reference, so both must outlive the dialog; editFilter
    // keeps them on its stack while the dialog runs.
    nodeEditor_ = [&offered, &values](FilterNodeFields& fields, bool group, QWidget* owner) {
      InsertFilterDlg dialog(fields, group, offered, values, owner);
      if (dialog.exec() != QDialog::Accepted) return false;
      fields = dialog.fields();
      return true;
    };
  }
  setWindowTitle(QStringLiteral("Data Filter Editor"));
  auto* layout = new QVBoxLayout(this);
  tree_ = new QTreeWidget;
  tree_->setHeaderHidden(true);
  tree_->setAccessibleName(QStringLiteral("Filter tree"));
  showItemsOnOneLine(*tree_);  // a condition quotes a value, which may have come from the data
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setMinimumSize(fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 12);
  layout->addWidget(tree_, 3);
  auto* label = newPlainLabel(QStringLiteral("Filter Body:"));
  edit_ = new QPlainTextEdit;
  label->setBuddy(edit_);
  layout->addWidget(label);
  layout->addWidget(edit_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &FilterEditorDialog::showMenu);
  // The edit also reports changes of its layout (when shown, for one): only a new text counts.
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
    // settingText_ keeps refreshFromTree's own write from being reparsed and redrawn, and
    // comparing with shownText_ skips signals where the text is unchanged.
    if (!settingText_ && edit_->toPlainText() != shownText_) textChanged(true);
  });
  edit_->setPlainText(toQString(text));
  textChanged(true);
}

void FilterEditorDialog::textChanged(bool rebuild) {
  shownText_ = edit_->toPlainText();
  const std::wstring text = fromQString(edit_->toPlainText().trimmed());
  // Empty text is not parsed and yields no filter; OK then depends only on emptyAllowed_.
  const FilterParseResult parsed = text.empty() ? FilterParseResult() : parseFilterText(text, &columns_);
  resultFilter_ = parsed.ok ? parsed.filter : nullptr;
  const bool acceptable = text.empty() ? emptyAllowed_ : resultFilter_ != nullptr;
  ok_->setEnabled(acceptable);
  // Invalid text leaves the last valid tree on show while the user types; empty text resets it to
  // a bare "where" root.
  if (rebuild && (acceptable || text.empty())) rebuildTree();
}

void FilterEditorDialog::rebuildTree() {
  root_ = std::make_shared<CTreeSqlFilterGroup>();
  if (resultFilter_) root_->buildFromEventFilter(resultFilter_);
  redrawTree();
}

void FilterEditorDialog::redrawTree() {
  TreeDrawer drawer(*tree_);
  root_->accept(drawer, true);
}

void FilterEditorDialog::refreshFromTree() {
  const std::wstring text = root_ ? root_->toText() : std::wstring();
  // Redrawing gives added nodes their items and drops the items of removed nodes.
  // textChanged(false) then only updates resultFilter_ and OK, keeping the tree built here.
  if (root_) redrawTree();
  settingText_ = true;
  edit_->setPlainText(toQString(text).trimmed());
  settingText_ = false;
  textChanged(false);
}

bool FilterEditorDialog::runCommand(Command command, QTreeWidgetItem* item) {
  CTreeSqlFilterBase* node = nodeOf(item);
  if (!node) return false;
  CTreeSqlFilterGroup* group = groupOf(item);
  switch (command) {
    case kNewFilter:
    case kNewGroup: {
      if (!group) return false;
      FilterNodeFields fields;
      // Cancelling the node editor returns true without change; false means the command did not
      // apply to that item.
      if (!nodeEditor_(fields, command == kNewGroup, this)) return true;
      CTreeSqlFilterPtr added;
      if (command == kNewGroup) {
        added = std::make_shared<CTreeSqlFilterGroup>();
      } else {
        added = std::make_shared<CTreeSqlFilter>();
      }
      applyFields(*added, fields);
      group->addChild(std::move(added));
      break;
    }
    case kEditItem: {
      // The root "where" item cannot be edited or deleted; the menu also disables these commands
      // for it.
      if (!item->parent()) return false;
      FilterNodeFields fields = fieldsOf(*node);
      // A ")" item's node is its group, so editing it opens the group dialog for that group.
      if (!nodeEditor_(fields, group != nullptr, this)) return true;
      applyFields(*node, fields);
      break;
    }
    case kDeleteItem: {
      CTreeSqlFilterGroup* parentGroup = groupOf(item->parent());
      if (!parentGroup) return false;
      // A ")" item sits under its group's parent, so deleting it removes the whole group it
      // closes.
      parentGroup->removeChild(node);
      break;
    }
  }
  refreshFromTree();
  return true;
}

void FilterEditorDialog::showMenu(const QPoint& position) {
  if (QTreeWidgetItem* item = tree_->itemAt(position)) showMenuFor(item, tree_->viewport()->mapToGlobal(position));
}

void FilterEditorDialog::showMenuFor(QTreeWidgetItem* item, const QPoint& globalPosition) {
  tree_->setCurrentItem(item);
  const bool isGroup = groupOf(item) != nullptr;
  const bool isRoot = item->parent() == nullptr;
  QMenu menu(this);
  auto add = [&menu](const char* text, Command command, bool enabled) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setData(static_cast<int>(command));
    action->setEnabled(enabled);
  };
  add("New Filter", kNewFilter, isGroup);
  add("New Group", kNewGroup, isGroup);
  add("Edit", kEditItem, !isRoot);
  menu.addSeparator();
  add("Delete", kDeleteItem, !isRoot);
  // A result of 0 is taken as no choice, and nothing runs.
  const int command = userDialogs().trackMenu(menu, globalPosition);
  if (command != 0) runCommand(static_cast<Command>(command), item);
}

void FilterEditorDialog::accept() {
  // The result is regenerated from the parsed filter in the form filterToText writes, not copied
  // from the edit; with no filter it is empty.
  resultText_ = filterEditorText(resultFilter_);
  QDialog::accept();
}

bool editFilter(std::wstring& text, EventFilterClausePtr& filter, ModelFamilyConfig& config,
                const ModelColumns& columns, const Classification* report, bool emptyAllowed, bool modelColumnsOnly,
                QWidget* owner) {
  const FieldDescriptors offered = collectFilterColumns(config, columns, modelColumnsOnly);
  SourceDistinctValuesLoader values(config, report, owner);
  FilterEditorDialog dialog(text, columns, offered, values, emptyAllowed, owner);
  // On cancel, text and filter are left as they were.
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.resultText();
  filter = dialog.resultFilter();
  return true;
}

}  // namespace orvane
