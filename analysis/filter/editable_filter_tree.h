// The editable filter tree of the filter editor: groups and conditions whose values are held
// as filter text, converted from a clause tree and written back as filter text (which the
// filter grammar reads into a new clause tree).
//
// Nodes are owned by their parent group through shared pointers; the editor keeps the root
// group. Everything here runs on the editor's (user-interface) thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"

namespace orvane {

class CTreeSqlFilterVisitor;

// Operators joining a node to the sibling before it.
enum TreeJoinOperator : int { kTreeJoinAnd = 0, kTreeJoinOr = 1 };

class CTreeSqlFilterBase {
 public:
  virtual ~CTreeSqlFilterBase() = default;

  // A leaf calls visitFilter; a group calls visitGroup(opening), then accept(child, false) on
  // each child while the answers are true, then visitGroup(closing). Returns false as soon as
  // the visitor stops the walk (a stopped group gets no closing call).
  virtual bool accept(CTreeSqlFilterVisitor& visitor, bool root) = 0;

  // The node as filter text, written with this node as the root (a root group prints without
  // parentheses and negation).
  std::wstring toText();

  bool negated = false;            // the node is preceded by "Not "
  int joinOperator = kTreeJoinAnd;  // written between this node and the sibling before it
};

using CTreeSqlFilterPtr = std::shared_ptr<CTreeSqlFilterBase>;

class CTreeSqlFilterGroup final : public CTreeSqlFilterBase {
 public:
  bool accept(CTreeSqlFilterVisitor& visitor, bool root) override;

  void addChild(CTreeSqlFilterPtr child);
  // Removes the first child that is that very node; nothing when it is not a child.
  void removeChild(const CTreeSqlFilterBase* child);
  // Appends the editable form of a (non-empty) clause tree to the children; existing children
  // stay. Returns the walk's result. A condition whose value has no text form (NULL) throws
  // ComError; what was converted before it stays in the group.
  bool buildFromEventFilter(const EventFilterClausePtr& filter);

  std::vector<CTreeSqlFilterPtr> children;
};

// A condition leaf.
class CTreeSqlFilter final : public CTreeSqlFilterBase {
 public:
  bool accept(CTreeSqlFilterVisitor& visitor, bool root) override;
  // The column name as the filter grammar reads it back: bare when it is a plain name, else
  // between "[" and "]" (blanks, digits first, "-", ".", "#", letters beyond ASCII, ...).
  std::wstring columnNameText() const;

  int comparisonOperator = kFilterEqual;  // 0..6 as the clause tree's comparison codes
  std::wstring columnName;
  std::wstring valueText;  // quoted text, a date between "#" signs, or a number
};

class CTreeSqlFilterVisitor {
 public:
  virtual ~CTreeSqlFilterVisitor() = default;
  virtual bool visitFilter(CTreeSqlFilter& filter) = 0;
  virtual bool visitGroup(bool opening, CTreeSqlFilterGroup& group, bool root) = 0;
};

// " And " for 0, " Or " for 1, empty otherwise.
std::wstring sqlGroupOperatorText(int op);
// "Not " when set, a single blank otherwise.
std::wstring sqlNegationText(bool negated);
// "=", "<>", "<", "<=", ">", ">=", " LIKE " for 0..6; empty otherwise.
std::wstring sqlComparisonOperatorText(int code);

// Converts a clause tree into editable nodes appended to a group. AND and OR groups keep their
// negation; NOT-AND and NOT-OR become And and Or groups with the inverse negation. Every node's
// joinOperator is the (mapped) operator of the group that holds it, And at the top.
class CEventFilterVisitorAsTree final : public EventFilterVisitor {
 public:
  explicit CEventFilterVisitorAsTree(CTreeSqlFilterGroup& target) : current_(&target) {}

  bool visitCondition(const FilterConditionRef& condition, bool negated) override;
  bool visitGrouping(int op, bool negated, bool opening) override;

  // The value as filter text: a date as "#" + its text in the user's locale + "#"; a text
  // between apostrophes, an apostrophe inside doubled (the null text as empty); a number in the form the filter
  // grammar reads ('.' as decimal separator whatever the user's locale); other types by the
  // automation conversion to text. NULL (no text form) throws ComError.
  static std::wstring valueText(const Variant& value);

 private:
  struct Open {
    int op;
    CTreeSqlFilterGroup* previous;
  };
  int innermostOperator() const noexcept { return stack_.empty() ? kTreeJoinAnd : stack_.back().op; }

  CTreeSqlFilterGroup* current_;
  std::vector<Open> stack_;
};

// Writes an editable tree as filter text (see CTreeSqlFilterBase::toText).
class CTreeSqlFilterVisitorAsText final : public CTreeSqlFilterVisitor {
 public:
  bool visitFilter(CTreeSqlFilter& filter) override;
  bool visitGroup(bool opening, CTreeSqlFilterGroup& group, bool root) override;

  const std::wstring& text() const noexcept { return text_; }

 private:
  void separate(const CTreeSqlFilterBase& node);

  std::wstring text_;
  std::vector<int> counters_;  // nodes already written in each open group
};

}  // namespace orvane
