/*
 * Converts clause trees into the editor's tree and writes that tree back as filter text.
 * CEventFilterVisitorAsTree follows the clause walk with a stack of open groups: each new node is
 * appended to the innermost group and takes that group's mapped operator as its joinOperator.
 * CTreeSqlFilterVisitorAsText walks the editable tree and counts the nodes written in each open
 * group, so operators appear only between siblings. The free functions map codes to the fixed
 * strings the filter grammar reads.
 */
#include "analysis/filter/editable_filter_tree.h"

#include <algorithm>

#include "analysis/filter/filter_as_text_visitor.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {

std::wstring CTreeSqlFilterBase::toText() {
  CTreeSqlFilterVisitorAsText visitor;
  // root=true keeps the outermost group's parentheses and negation out of the text.
  accept(visitor, true);
  return visitor.text();
}

bool CTreeSqlFilterGroup::accept(CTreeSqlFilterVisitor& visitor, bool root) {
  bool go = visitor.visitGroup(true, *this, root);
  for (std::size_t i = 0; go && i < children.size(); ++i) go = children[i]->accept(visitor, false);
  // A stopped walk skips the closing visit.
  return go && visitor.visitGroup(false, *this, root);
}

void CTreeSqlFilterGroup::addChild(CTreeSqlFilterPtr child) { children.push_back(std::move(child)); }

void CTreeSqlFilterGroup::removeChild(const CTreeSqlFilterBase* child) {
  // Matches by identity, not by content, so an equal but different node is not removed.
  const auto it = std::find_if(children.begin(), children.end(),
                               [child](const CTreeSqlFilterPtr& c) { return c.get() == child; });
  if (it != children.end()) children.erase(it);
}

bool CTreeSqlFilterGroup::buildFromEventFilter(const EventFilterClausePtr& filter) {
  // A null clause adds nothing and counts as success.
  if (!filter) return true;
  CEventFilterVisitorAsTree visitor(*this);
  return filter->accept(visitor);
}

bool CTreeSqlFilter::accept(CTreeSqlFilterVisitor& visitor, bool) {
  return visitor.visitFilter(*this);
}

std::wstring CTreeSqlFilter::columnNameText() const { return filterColumnNameText(columnName); }

std::wstring sqlGroupOperatorText(int op) {
  switch (op) {
    case kTreeJoinAnd: return L" And ";
    case kTreeJoinOr: return L" Or ";
    default: return {};
  }
}

std::wstring sqlNegationText(bool negated) { return negated ? L"Not " : L" "; }

std::wstring sqlComparisonOperatorText(int code) {
  static const wchar_t* const texts[] = {L"=", L"<>", L"<", L"<=", L">", L">=", L" LIKE "};
  // LIKE carries its own blanks so the column and value stay apart: "Name LIKE 'a%'".
  return code >= 0 && code <= 6 ? texts[code] : L"";
}

std::wstring CEventFilterVisitorAsTree::valueText(const Variant& value) {
  return filterValueText(value);
}

bool CEventFilterVisitorAsTree::visitCondition(const FilterConditionRef& condition, bool negated) {
  auto leaf = std::make_shared<CTreeSqlFilter>();
  leaf->negated = negated;
  leaf->joinOperator = innermostOperator();
  leaf->comparisonOperator = condition.code;
  leaf->columnName = condition.condition.columnName;
  // valueText may throw before the leaf is added, so no half-made leaf enters the group.
  leaf->valueText = valueText(condition.condition.argument);
  current_->addChild(std::move(leaf));
  return true;
}

bool CEventFilterVisitorAsTree::visitGrouping(int op, bool negated, bool opening) {
  if (!opening) {
    // Returns to the group saved at the matching opening; this relies on the clause walk pairing
    // openings and closings.
    current_ = stack_.back().previous;
    stack_.pop_back();
    return true;
  }
  const bool inverted = op == kFilterNotAnd || op == kFilterNotOr;
  const int mapped = (op == kFilterAnd || op == kFilterNotAnd) ? kTreeJoinAnd : kTreeJoinOr;
  auto group = std::make_shared<CTreeSqlFilterGroup>();
  // Example: a NOT-AND group with negated false becomes an And group with negated true, which is
  // written as Not (a And b).
  group->negated = inverted ? !negated : negated;
  // Computed before the push, so the group joins its siblings with its parent's operator.
  group->joinOperator = innermostOperator();
  // The raw pointer is taken before ownership moves into the parent.
  CTreeSqlFilterGroup* raw = group.get();
  current_->addChild(std::move(group));
  stack_.push_back(Open{mapped, current_});
  current_ = raw;
  return true;
}

void CTreeSqlFilterVisitorAsText::separate(const CTreeSqlFilterBase& node) {
  // A leaf written as the root has no open group and gets no separator.
  if (counters_.empty()) return;
  // The first node of a group gets no operator; each later node is preceded by its own
  // joinOperator.
  if (counters_.back() > 0) text_ += sqlGroupOperatorText(node.joinOperator);
  ++counters_.back();
}

bool CTreeSqlFilterVisitorAsText::visitFilter(CTreeSqlFilter& filter) {
  separate(filter);
  text_ += sqlNegationText(filter.negated);
  text_ += filter.columnNameText();
  text_ += sqlComparisonOperatorText(filter.comparisonOperator);
  text_ += filter.valueText;
  return true;
}

bool CTreeSqlFilterVisitorAsText::visitGroup(bool opening, CTreeSqlFilterGroup& group, bool root) {
  if (opening) {
    if (!root) {
      separate(group);
      text_ += sqlNegationText(group.negated);
      text_ += L"(";
    }
    counters_.push_back(0);
  } else {
    counters_.pop_back();
    if (!root) text_ += L")";
  }
  return true;
}

}  // namespace orvane
