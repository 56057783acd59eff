#include "analysis/filter/filter_as_text_visitor.h"

#include <cmath>

#include "analysis/filter/bnf_symbols.h"
#include "analysis/filter/filter_text_quoting.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/number_format.h"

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
    if (text == c.columnName) text = bracketedFilterName(c.columnName);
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

namespace {

bool isPlainNameStart(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'-';
}

bool isPlainNameRest(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         c == L'_';
}

// True when the name starts with a word the grammar reads as a keyword before a factor or term
// ("not-a" would read as NOT -a).
bool startsWithKeyword(const std::wstring& name) {
  for (const std::wstring_view word : {std::wstring_view(L"not"), std::wstring_view(L"and"),
                                       std::wstring_view(L"or")}) {
    if (name.size() < word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i)
      same = (name[i] | 0x20) == static_cast<wchar_t>(word[i]);
    if (same && (name.size() == word.size() || !isLetterOrDigit(name[word.size()]))) return true;
  }
  return false;
}

}  // namespace

bool readsBackAsPlainName(const std::wstring& name) {
  // The grammar's plain name: letters, '_' and '-' (and '(' ')', which a group or a sequence
  // position would claim instead), then letters, digits and '_'.
  std::size_t i = 0;
  while (i < name.size() && isPlainNameStart(name[i])) ++i;
  if (i == 0) return false;
  while (i < name.size() && isPlainNameRest(name[i])) ++i;
  return i == name.size() && !startsWithKeyword(name);
}

std::wstring filterColumnNameText(const std::wstring& name) {
  if (readsBackAsPlainName(name)) return name;
  return bracketedFilterName(name);
}

std::wstring FilterAsTextVisitor::columnNameText(const std::wstring& name) { return filterColumnNameText(name); }

std::wstring FilterAsTextVisitor::valueText(const Variant& argument) {
  // NULL has no text of its own; with " IS " / " IS NOT " before it this reads naturally.
  if (argument.deref().vt() == VT_NULL) return L"NULL";
  return filterValueText(argument);
}

std::wstring filterValueText(const Variant& value) {
  const Variant& v = value.deref();
  switch (v.vt()) {
    case VT_BSTR: return filterTextLiteral(v.bstr());
    case VT_DATE: return L"#" + toText(v) + L"#";
    case VT_R4:
    case VT_R8: {
      // Fifteen significant digits would read back as another number.
      const double d = v.vt() == VT_R4 ? static_cast<double>(v.r4()) : v.r8();
      if (std::isfinite(d)) return shortestDoubleWideText(d);
      return toText(v, kLocaleEnglishUS);
    }
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_CY: case VT_DECIMAL:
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
