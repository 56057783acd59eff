#include "analysis/filter/filter_as_text_visitor.h"

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {

bool FilterAsTextVisitor::visitCondition(const FilterConditionRef& condition, bool negated) {
  std::wstring text = formatCondition(condition);
  if (negated) text.insert(0, L"NOT ");
  if (openGroups_.empty()) {
    resultText_ = std::move(text);
  } else {
    appendText(text);
  }
  return true;
}

bool FilterAsTextVisitor::visitGrouping(int op, bool negated, bool opening) {
  if (opening) {
    openGroups_.push_back(OpenGroup{op, {}});
    return true;
  }
  OpenGroup group = std::move(openGroups_.back());
  openGroups_.pop_back();
  // A NOT-AND or NOT-OR group carries one negation of its own; the clause's flag adds a
  // second one. Two cancel out, and printing both would read back as one.
  const bool groupNegates = group.op == kFilterNotAnd || group.op == kFilterNotOr;
  std::wstring text = (groupNegates != negated) ? L"NOT (" : L"(";
  text += group.text.empty() ? emptyGroupText(group.op) : group.text;
  text += L")";
  appendText(text);
  return true;
}

void FilterAsTextVisitor::appendText(const std::wstring& text) {
  if (openGroups_.empty()) {
    resultText_ = text;
    return;
  }
  OpenGroup& top = openGroups_.back();
  if (!top.text.empty()) {
    top.text += (top.op == kFilterAnd || top.op == kFilterNotAnd) ? L" AND " : L" OR ";
  }
  top.text += text;
}

std::wstring FilterAsTextVisitor::emptyGroupText(int) { return {}; }

std::wstring FilterAsTextVisitor::formatCondition(const FilterConditionRef& condition) {
  const FilterCondition& c = condition.condition;
  std::wstring text = columnNameText(c.columnName);
  if (c.offsetInSequence > 0) {
    // A bare name followed by "(" reads back as part of the name: bracket it.
    if (text == c.columnName) text = L"[" + c.columnName + L"]";
    text += L"(" + std::to_wstring(c.offsetInSequence) + L")";
  }
  text += operatorText(condition.code, c.argument);
  text += valueText(c.argument);
  return text;
}

std::wstring FilterAsTextVisitor::operatorText(int code, const Variant& argument) {
  const bool isNull = argument.deref().isNull();
  switch (code) {
    case kFilterEqual: return isNull ? L" IS " : L"=";
    case kFilterNotEqual: return isNull ? L" IS NOT " : L"<>";
    case kFilterLess: return L"<";
    case kFilterLessOrEqual: return L"<=";
    case kFilterGreater: return L">";
    case kFilterGreaterOrEqual: return L">=";
    case kFilterLike: return L" LIKE ";
    default: return {};
  }
}

std::wstring FilterAsTextVisitor::columnNameText(const std::wstring& name) {
  if (name.find(L' ') == std::wstring::npos) return name;
  return L"[" + name + L"]";
}

std::wstring FilterAsTextVisitor::valueText(const Variant& argument) {
  // NULL has no text of its own; with " IS " / " IS NOT " before it this reads naturally.
  if (argument.deref().vt() == VT_NULL) return L"NULL";
  return filterValueText(argument);
}

std::wstring filterValueText(const Variant& value) {
  const Variant& v = value.deref();
  switch (v.vt()) {
    case VT_BSTR: return L"'" + v.bstr() + L"'";
    case VT_DATE: return L"#" + toText(v) + L"#";
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
      // The filter grammar reads numbers with '.' only, so they are written that way.
      return toText(v, kLocaleEnglishUS);
    default: return toText(v);
  }
}

std::wstring filterToText(const EventFilterClausePtr& filter) {
  if (!filter) return {};
  FilterAsTextVisitor visitor;
  filter->accept(visitor);
  return visitor.resultText();
}

}  // namespace orvane
