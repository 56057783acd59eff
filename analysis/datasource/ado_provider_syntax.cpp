/*
 * Turns select queries and event filters into SQL for the ADO back ends, with one syntax class per
 * dialect overriding how names, text, booleans and dates are quoted and how rows are limited. A
 * filter is first checked condition by condition with canExpress. whereClause then prints it with
 * FilterVisitor, which reuses the text printer's walk, asks the syntax for names and literals, and
 * writes each comparison so that NULL behaves as the in-memory filter treats it. selectCore,
 * orderByClause and each selectStatement assemble the statement, and splitFilterForSql divides a
 * top-level AND between the database and memory.
 */
#include "analysis/datasource/ado_provider_syntax.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "analysis/filter/filter_as_text_visitor.h"
#include "platform/ado/quoting.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/shortest_number.h"

namespace orvane {
namespace {

void requireName(const std::wstring& name) {
  // Empty names and names holding NUL are refused for every dialect before any quoting.
  if (name.empty()) throw std::invalid_argument("An empty table or column name cannot be used in SQL");
  if (name.find(L'\0') != std::wstring::npos)
    throw std::invalid_argument("A table or column name with a NUL character cannot be used in SQL");
}

std::wstring quoteName(const std::wstring& name, wchar_t open, wchar_t close) {
  requireName(name);
  return ado::quoteDoubling(name, open, close);
}

// Tested on deref(), as every argument check in this file is.
bool isNullLike(const Variant& v) { return v.deref().isEmptyOrNull(); }

bool isNumberType(VarType vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

// Civil fields of an automation date; false outside the valid range.
bool civil(double oleDate, SystemTime& st) {
  // NaN and infinities are refused before conversion; variantTimeToSystemTime decides the rest of
  // the range.
  return std::isfinite(oleDate) && variantTimeToSystemTime(oleDate, st);
}

SystemTime civilOrThrow(double oleDate) {
  SystemTime st;
  if (!civil(oleDate, st))
    throw ComError(DISP_E_OVERFLOW, L"The date cannot be written as SQL", kConversionErrorSource);
  return st;
}

// "yyyy-mm-dd<sep>hh:mm:ss" and ".fff" when there are milliseconds.
std::wstring isoText(const SystemTime& st, wchar_t separator) {
  wchar_t buf[48];
  // Writes a four-digit year and two-digit fields; the separator is T for SQL Server and a blank
  // for Oracle and MySQL.
  std::swprintf(buf, 48, L"%04d-%02d-%02d%lc%02d:%02d:%02d", st.year, st.month, st.day,
                static_cast<wint_t>(separator), st.hour, st.minute, st.second);
  std::wstring text = buf;
  // Milliseconds are added only when nonzero, so whole seconds give the shorter form that Oracle's
  // to_date and MySQL's plain DATETIME take.
  if (st.milliseconds) {
    std::swprintf(buf, 48, L".%03d", st.milliseconds);
    text += buf;
  }
  return text;
}

std::wstring likePatternText(const Variant& argument) {
  const Variant& a = argument.deref();
  // A LIKE pattern is always text: a number argument 12 becomes the pattern '12' through toText.
  return a.vt() == VT_BSTR ? a.bstr() : toText(a);
}

}  // namespace

// ---- Filters ----

// The text printer's walk (negation, groups, parentheses, AND / OR) with the dialect's names,
// literals and NULL-aware conditions.
class AdoProviderSyntax::FilterVisitor final : public FilterAsTextVisitor {
 public:
  explicit FilterVisitor(const AdoProviderSyntax& syntax) : syntax_(syntax) {}

 protected:
  std::wstring columnNameText(const std::wstring& name) override {
    return syntax_.quoteIdentifier(name);
  }

  std::wstring valueText(const Variant& argument) override {
    return syntax_.valueLiteral(argument);
  }

  // The value of an empty group in memory.
  std::wstring emptyGroupText(int op) override {
    // AND and NOT AND groups with no children give 1=1; every other empty group gives 1=0.
    return op == kFilterAnd || op == kFilterNotAnd ? L"1=1" : L"1=0";
  }

  // Two-valued forms: memory orders NULL (and EMPTY) below every value and equal to each other.
  std::wstring formatCondition(const FilterConditionRef& ref) override {
    const FilterCondition& c = ref.condition;
    const std::wstring column = columnNameText(c.columnName);
    // A NULL argument follows memory's order: = NULL and <= NULL match only NULL, < NULL matches
    // nothing, and >= NULL matches every row.
    if (ref.code != kFilterLike && isNullLike(c.argument)) {
      switch (ref.code) {
        case kFilterEqual: case kFilterLessOrEqual: return column + L" IS NULL";
        case kFilterNotEqual: case kFilterGreater: return column + L" IS NOT NULL";
        case kFilterLess: return L"1=0";
        default: return L"1=1";  // ">=": every value is at least NULL
      }
    }
    const std::wstring literal = ref.code == kFilterLike
                                     ? valueText(Variant(likePatternText(c.argument)))
                                     : valueText(c.argument);
    static const wchar_t* const ops[] = {L" = ", L" <> ", L" < ", L" <= ", L" > ", L" >= ",
                                         L" LIKE "};
    // For <>, < and <= a NULL column passes, and for the rest it fails; on SQL Server, Age < 30
    // gives ([Age] IS NULL OR [Age] < 30).
    const bool nullPasses = ref.code == kFilterNotEqual || ref.code == kFilterLess ||
                            ref.code == kFilterLessOrEqual;
    return (nullPasses ? L"(" + column + L" IS NULL OR " : L"(" + column + L" IS NOT NULL AND ") +
           column + ops[ref.code] + literal + L")";
  }

 private:
  const AdoProviderSyntax& syntax_;
};

namespace {

class ExpressibleCheck final : public EventFilterVisitor {
 public:
  explicit ExpressibleCheck(const AdoProviderSyntax& syntax) : syntax_(syntax) {}
  bool visitCondition(const FilterConditionRef& condition, bool) override {
    return syntax_.canExpress(condition);
  }
  bool visitGrouping(int, bool, bool) override { return true; }

 private:
  const AdoProviderSyntax& syntax_;
};

}  // namespace

bool AdoProviderSyntax::canExpress(const EventFilterClause& filter) const {
  ExpressibleCheck check(*this);
  return filter.accept(check);
}

bool AdoProviderSyntax::canExpress(const FilterConditionRef& condition) const {
  const FilterCondition& c = condition.condition;
  if (c.offsetInSequence != 0) return false;  // memory reads another event of a sequence
  if (c.columnName.empty() || c.columnName.find(L'\0') != std::wstring::npos) return false;
  const Variant& a = c.argument.deref();
  switch (a.vt()) {
    case VT_EMPTY: case VT_NULL:
      return true;
    case VT_BOOL:
      // Memory orders true (-1) below false (0); the engines order their 1 above 0. Only
      // equality means the same in both.
      return condition.code == kFilterEqual || condition.code == kFilterNotEqual ||
             condition.code == kFilterLike;
    case VT_BSTR:
      // A text holding NUL cannot be written as a literal.
      return a.bstr().find(L'\0') == std::wstring::npos;
    case VT_DATE: {
      SystemTime st;
      return civil(a.date(), st);
    }
    case VT_R4: return std::isfinite(a.r4());
    case VT_R8: return std::isfinite(a.r8());
    default:
      // Any type that isNumberType does not list is refused.
      return isNumberType(a.vt());
  }
}

std::wstring AdoProviderSyntax::whereClause(const EventFilterClause& filter) const {
  // The check runs first, so the visitor only meets conditions this dialect can write.
  if (!canExpress(filter)) throw SqlFilterNotExpressible();
  FilterVisitor visitor(*this);
  filter.accept(visitor);
  return visitor.resultText();
}

// ---- Literals ----

std::wstring AdoProviderSyntax::booleanLiteral(bool value) const { return value ? L"1" : L"0"; }

std::wstring AdoProviderSyntax::textLiteral(const std::wstring& text) const {
  if (text.find(L'\0') != std::wstring::npos)
    throw std::invalid_argument("A text with a NUL character cannot be written as SQL");
  // Quotes are doubled: it's gives 'it''s'.
  std::wstring out = L"'";
  for (wchar_t c : text) {
    out += c;
    if (c == L'\'') out += c;
  }
  return out + L"'";
}

std::wstring AdoProviderSyntax::valueLiteral(const Variant& value) const {
  const Variant& v = value.deref();
  switch (v.vt()) {
    case VT_NULL: return L"NULL";
    case VT_BOOL: return booleanLiteral(v.boolean());
    case VT_DATE: return dateLiteral(v.date());
    case VT_I1: return std::to_wstring(v.i1());
    case VT_I2: return std::to_wstring(v.i2());
    case VT_I4: return std::to_wstring(v.i4());
    case VT_I8: return std::to_wstring(v.i8());
    case VT_UI1: return std::to_wstring(v.ui1());
    case VT_UI2: return std::to_wstring(v.ui2());
    case VT_UI4: return std::to_wstring(v.ui4());
    case VT_UI8: return std::to_wstring(v.ui8());
    case VT_R4:
    case VT_R8: {
      const double d = v.vt() == VT_R4 ? static_cast<double>(v.r4()) : v.r8();
      if (!std::isfinite(d))
        throw ComError(DISP_E_OVERFLOW, L"An infinite or NaN number cannot be written as SQL",
                       kConversionErrorSource);
      return shortestDoubleText(d);
    }
    case VT_INT: case VT_UINT: case VT_CY: case VT_DECIMAL:
      // The US English locale makes the decimal mark '.' whatever the user's locale.
      return toText(v, kLocaleEnglishUS);  // exact, '.' and no grouping
    case VT_BSTR: return textLiteral(v.bstr());
    // Any other type is written as a text literal through toText.
    default: return textLiteral(toText(v));
  }
}

std::wstring AdoProviderSyntax::selectItem(const SelectItem& item) const {
  switch (item.kind) {
    // Kind 1 uses its text as given, unquoted; kind 2 counts the named column, or all rows when
    // the text is empty.
    case 1: return item.text;
    case 2: return L"count(" + (item.text.empty() ? L"*" : quoteIdentifier(item.text)) + L")";
    default: return {};
  }
}

// ---- Statements ----

std::wstring AdoProviderSyntax::selectCore(const SelectQuery& query, const std::wstring& top,
                                           bool aliasAs) const {
  // Items match columns by index, so there must be at least as many items as columns.
  if (!query.selectItems.empty() && query.selectItems.size() < query.columns.size())
    throw std::invalid_argument("A select statement needs one select item per column");
  std::wstring sql = L"select";
  if (query.distinct) sql += L" distinct";
  sql += top;
  if (query.columns.empty()) sql += L" *";
  for (std::size_t i = 0; i < query.columns.size(); ++i) {
    sql += i ? L",\n\t" : L"\n\t";
    if (!query.selectItems.empty()) {
      const std::wstring item = selectItem(query.selectItems[i]);
      // An item with empty text adds nothing; with aliasAs, "as" comes before the column, giving
      // count(*) as [N].
      if (!item.empty()) sql += item + L" ";
      if (aliasAs) sql += L"as ";
    }
    sql += quoteIdentifier(query.columns[i]);
  }
  sql += L"\nfrom " + quoteIdentifier(query.table);
  if (query.filter) sql += L"\nwhere " + whereClause(*query.filter);
  return sql;
}

std::wstring AdoProviderSyntax::orderByClause(const SelectQuery& query) const {
  std::wstring sql;
  for (std::size_t i = 0; i < query.orderBy.size(); ++i) {
    sql += i ? L"," : L"\norder by ";
    sql += quoteIdentifier(query.orderBy[i].name);
    if (!query.orderBy[i].ascending) sql += L" desc";
  }
  return sql;
}

std::wstring MSSqlSyntax::quoteIdentifier(const std::wstring& name) const {
  return quoteName(name, L'[', L']');
}

std::wstring MSSqlSyntax::selectStatement(const SelectQuery& query) const {
  const std::wstring top =
      query.rowLimit > 0 ? L" top " + std::to_wstring(query.rowLimit) : std::wstring();
  return selectCore(query, top, kind_ == 1) + orderByClause(query);
}

bool MSSqlServerSyntax::canExpress(const FilterConditionRef& condition) const {
  if (!AdoProviderSyntax::canExpress(condition)) return false;
  // A LIKE pattern holding '[' is left to memory.
  return condition.code != kFilterLike ||
         likePatternText(condition.condition.argument).find(L'[') == std::wstring::npos;
}

std::wstring MSSqlServerSyntax::textLiteral(const std::wstring& text) const {
  for (wchar_t c : text)
    if (static_cast<std::uint32_t>(c) > 0x7F) return L"N" + AdoProviderSyntax::textLiteral(text);
  return AdoProviderSyntax::textLiteral(text);
}

std::wstring MSSqlServerSyntax::dateLiteral(double oleDate) const {
  // The ISO form with T between date and time.
  return L"'" + isoText(civilOrThrow(oleDate), L'T') + L"'";
}

// Jet writes true as -1.
std::wstring MSAccessSyntax::booleanLiteral(bool value) const { return value ? L"-1" : L"0"; }

// The Jet back end keeps dates as automation date numbers; the exact number compares exactly.
std::wstring MSAccessSyntax::dateLiteral(double oleDate) const {
  // Called only to refuse dates outside the valid range; the number itself is written in fixed
  // notation.
  civilOrThrow(oleDate);
  return shortestDoubleText(oleDate, std::chars_format::fixed);
}

// Jet's brackets have no escape, so a name holding "]" cannot be written at all.
std::wstring MSAccessSyntax::quoteIdentifier(const std::wstring& name) const {
  requireName(name);
  if (name.find(L']') != std::wstring::npos)
    throw std::invalid_argument("A name with \"]\" cannot be quoted for an Access database");
  return L"[" + name + L"]";
}

bool MSAccessSyntax::canExpress(const FilterConditionRef& condition) const {
  // This matches quoteIdentifier's refusal of ']', so an accepted condition never throws while
  // printing.
  return AdoProviderSyntax::canExpress(condition) &&
         condition.condition.columnName.find(L']') == std::wstring::npos;
}

std::wstring OracleSyntax::quoteIdentifier(const std::wstring& name) const {
  return quoteName(name, L'"', L'"');
}

bool OracleSyntax::canExpress(const FilterConditionRef& condition) const {
  if (!AdoProviderSyntax::canExpress(condition)) return false;
  // Oracle compares text with case and reads '' as NULL: memory does neither.
  return condition.code != kFilterLike && condition.condition.argument.deref().vt() != VT_BSTR;
}

std::wstring OracleSyntax::dateLiteral(double oleDate) const {
  const SystemTime st = civilOrThrow(oleDate);
  // to_timestamp with FF3 keeps milliseconds; whole seconds use to_date.
  if (st.milliseconds)
    return L"to_timestamp('" + isoText(st, L' ') + L"', 'YYYY-MM-DD HH24:MI:SS.FF3')";
  return L"to_date('" + isoText(st, L' ') + L"', 'YYYY-MM-DD HH24:MI:SS')";
}

std::wstring OracleSyntax::selectStatement(const SelectQuery& query) const {
  if (query.rowLimit > 0 && (query.distinct || !query.orderBy.empty())) {
    // rownum is given before DISTINCT and ORDER BY: limit the ordered rows from outside.
    return L"select * from (\n" + selectCore(query, {}, false) + orderByClause(query) +
           L"\n) where rownum <= " + std::to_wstring(query.rowLimit);
  }
  // Without a limit, the plain statement is used.
  if (query.rowLimit <= 0) return selectCore(query, {}, false) + orderByClause(query);
  SelectQuery unfiltered = query;
  // The filter is taken out of the core and written after the rownum test, so the where clause
  // appears once.
  unfiltered.filter.reset();
  std::wstring sql = selectCore(unfiltered, {}, false);
  const std::wstring limit = std::to_wstring(query.rowLimit);
  if (query.filter)
    sql += L"\nwhere (rownum <= " + limit + L") and (" + whereClause(*query.filter) + L")";
  else
    sql += L"\nwhere rownum <= " + limit;
  return sql;
}

std::wstring MySQLSyntax::quoteIdentifier(const std::wstring& name) const {
  return quoteName(name, L'`', L'`');
}

bool MySQLSyntax::canExpress(const FilterConditionRef& condition) const {
  if (!AdoProviderSyntax::canExpress(condition)) return false;
  if (condition.code != kFilterLike) return true;
  // A LIKE pattern holding a backslash or '[' is left to memory.
  return likePatternText(condition.condition.argument).find_first_of(L"[\\") == std::wstring::npos;
}

// MySQL reads backslash escapes inside string literals: a trailing backslash would otherwise
// swallow the closing quote.
std::wstring MySQLSyntax::textLiteral(const std::wstring& text) const {
  if (text.find(L'\0') != std::wstring::npos)
    throw std::invalid_argument("A text with a NUL character cannot be written as SQL");
  std::wstring out = L"'";
  for (wchar_t c : text) {
    if (c == L'\'' || c == L'\\') out += c;
    out += c;
  }
  return out + L"'";
}

std::wstring MySQLSyntax::dateLiteral(double oleDate) const {
  const SystemTime st = civilOrThrow(oleDate);
  // DATETIME(3) keeps the milliseconds; whole seconds use plain DATETIME.
  return L"CAST('" + isoText(st, L' ') + (st.milliseconds ? L"' AS DATETIME(3))" : L"' AS DATETIME)");
}

std::wstring MySQLSyntax::selectStatement(const SelectQuery& query) const {
  std::wstring sql = selectCore(query, {}, false) + orderByClause(query);
  // limit goes at the very end, after order by.
  if (query.rowLimit > 0) sql += L" limit " + std::to_wstring(query.rowLimit);
  return sql;
}

std::unique_ptr<AdoProviderSyntax> syntaxForConnectionKind(std::int32_t kind) {
  switch (kind) {
    case 0: return std::make_unique<MSSqlServerSyntax>();
    // Kinds 1, 3 and 9 are kProviderAccess, kProviderCsv and kProviderW3C, which all share the Jet
    // syntax.
    case 1: case 3: case 9: return std::make_unique<MSAccessSyntax>();
    case 2: return std::make_unique<OracleSyntax>();
    case 4: return std::make_unique<MySQLSyntax>();
    default: throw std::invalid_argument("No SQL dialect for this connection kind");
  }
}

void appendOrderByColumns(std::vector<OrderItem>& orderBy, const std::vector<std::wstring>& names,
                          bool ascending) {
  for (const std::wstring& name : names) orderBy.push_back(OrderItem{name, ascending});
}

SqlFilterSplit splitFilterForSql(const EventFilterClausePtr& filter,
                                 const AdoProviderSyntax& syntax) {
  // No filter gives an empty split.
  if (!filter) return {};
  // A filter the dialect can write goes whole to the database.
  if (syntax.canExpress(*filter)) return {filter, nullptr};
  const auto* group = dynamic_cast<const EventFilterAndClause*>(filter.get());
  // Only a non-negated AND can be split; anything else runs whole in memory.
  if (!group || filter->negated()) return {nullptr, filter};
  std::vector<EventFilterClausePtr> database, memory;
  for (std::size_t i = 0; i < group->childCount(); ++i) {
    EventFilterClausePtr child = group->child(i);
    (syntax.canExpress(*child) ? database : memory).push_back(std::move(child));
  }
  // One part is used as it is, and two or more are joined under a new AND; for example, A AND B
  // AND C with B not expressible gives A AND C to the database and B to memory.
  auto joined = [](std::vector<EventFilterClausePtr>& parts) -> EventFilterClausePtr {
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) return parts.front();
    EventFilterClausePtr all = makeGroupingClause(kFilterAnd);
    for (auto& p : parts) dynamic_cast<EventFilterGroupingBase&>(*all).add(p);
    return all;
  };
  return {joined(database), joined(memory)};
}

}  // namespace orvane
