// SQL dialects: how each kind of database gets its select statements, identifiers, literals
// and the WHERE clause of an event filter.
//
// Safety: every identifier (table, column, alias) is quoted and escaped for its dialect, so no
// name can change a statement's structure; a name the dialect cannot quote (empty, a NUL
// character, or "]" for the Jet back end, whose brackets have no escape) throws
// std::invalid_argument. Values are literals that do not depend on the user's locale (numbers
// with '.', dates in a form each engine reads unambiguously) with text escaped.
//
// Filters and the database: a WHERE clause selects exactly the rows that evaluating the filter
// in memory selects. Comparisons are written NULL-aware (memory orders NULL below every value,
// so "x < 5" holds for a NULL x and "x = 5" does not, negated or not). Conditions that a
// dialect cannot write that way (canExpress false: positions in an event sequence, LIKE sets
// on engines without them, and the rest listed at canExpress) make whereClause and
// selectStatement throw SqlFilterNotExpressible: callers split the filter first with
// splitFilterForSql and evaluate the other part in memory (FilteredDataSource).
//
// Known limits of the agreement: text is compared without case by the engine's collation
// (memory folds letters), the engine does not trim blanks around text values (memory does),
// a text argument compared with a number column is converted by the engine (memory orders
// text after numbers), and a boolean column compared with a number holds 1 for true in most
// engines (memory holds -1).
//
// Dialect objects hold no state; every operation is a pure function of its arguments and may
// be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// A select-list item: kind 1 an expression written unchanged (it comes from the model's own
// settings, not from event data), kind 2 the count of a column ("" for all rows).
struct SelectItem {
  std::int32_t kind = 1;
  std::wstring text;
};

struct OrderItem {
  std::wstring name;
  bool ascending = true;
};

struct SelectQuery {
  std::wstring table;
  std::vector<std::wstring> columns;     // empty: all columns ("*")
  std::vector<SelectItem> selectItems;   // empty, or one item per column (the column is its alias)
  EventFilterClausePtr filter;           // empty: no WHERE clause
  bool distinct = false;
  std::int32_t rowLimit = 0;             // above 0: at most that many rows, after ordering
  std::vector<OrderItem> orderBy;
};

// Thrown by whereClause and selectStatement for a filter that canExpress refuses.
class SqlFilterNotExpressible : public std::runtime_error {
 public:
  SqlFilterNotExpressible()
      : std::runtime_error(
            "The filter cannot be written as SQL for this database; it must be evaluated in "
            "memory") {}
};

class AdoProviderSyntax {
 public:
  virtual ~AdoProviderSyntax() = default;

  // The name quoted and escaped as an identifier of the dialect.
  virtual std::wstring quoteIdentifier(const std::wstring& name) const = 0;
  // The value as a literal: NULL; numbers with '.' (doubles in their shortest exact form);
  // booleans as the engine stores them; dates per dialect; any other type as a quoted text (its
  // automation text), quotes (and MySQL backslashes) escaped. A text with a NUL character
  // throws std::invalid_argument; a value without a text form throws ComError.
  virtual std::wstring valueLiteral(const Variant& value) const;
  // Kind 1: the text; kind 2: count(quoted column) or count(*); anything else: "".
  virtual std::wstring selectItem(const SelectItem& item) const;
  // The condition text of a filter (without "where"); SqlFilterNotExpressible when
  // canExpress(filter) is false.
  virtual std::wstring whereClause(const EventFilterClause& filter) const;
  // The whole statement. Items shorter than the columns throw std::invalid_argument.
  virtual std::wstring selectStatement(const SelectQuery& query) const = 0;

  // True when the database evaluates the condition exactly as memory does. Never for a
  // condition on a later event of a sequence (offset above 0), a value of a type without a
  // literal (arrays, objects, errors, infinite or NaN numbers), a text with a NUL character or
  // an ordering ("<", "<=", ">", ">=") against a boolean (memory orders true below false);
  // dialects refuse more (see each).
  virtual bool canExpress(const FilterConditionRef& condition) const;
  // True when every condition of the tree can be expressed.
  bool canExpress(const EventFilterClause& filter) const;

  class FilterVisitor;

 protected:
  virtual std::wstring booleanLiteral(bool value) const;  // 1 / 0
  virtual std::wstring textLiteral(const std::wstring& text) const;  // '...' with ' doubled
  virtual std::wstring dateLiteral(double oleDate) const = 0;
  // "select [distinct]" + optional top + select list + from + where + order by.
  std::wstring selectCore(const SelectQuery& query, const std::wstring& top, bool aliasAs) const;
  std::wstring orderByClause(const SelectQuery& query) const;
};

// SQL Server (kind 0) and Access/Jet (kind 1): [name] identifiers.
class MSSqlSyntax : public AdoProviderSyntax {
 public:
  std::wstring quoteIdentifier(const std::wstring& name) const override;
  std::wstring selectStatement(const SelectQuery& query) const override;

 protected:
  explicit MSSqlSyntax(std::int32_t kind) : kind_(kind) {}
  std::int32_t kind_;
};

// SQL Server: "]" doubled inside [name]; dates as '2009-12-31T22:05:03' (ISO, read the same
// under every language and date format); texts with characters beyond ASCII as N'...'; LIKE
// patterns with "[" are left to memory (the engine's sets follow its collation).
class MSSqlServerSyntax final : public MSSqlSyntax {
 public:
  MSSqlServerSyntax() : MSSqlSyntax(0) {}
  using AdoProviderSyntax::canExpress;
  bool canExpress(const FilterConditionRef& condition) const override;

 protected:
  std::wstring textLiteral(const std::wstring& text) const override;
  std::wstring dateLiteral(double oleDate) const override;
};

// Access, CSV and W3C sources, read by the SQLite-backed Jet back end: a name holding "]" cannot
// be quoted; dates are the stored automation date number; booleans -1 / 0. The back end's LIKE
// is the in-memory matcher, so every pattern is expressible.
class MSAccessSyntax final : public MSSqlSyntax {
 public:
  MSAccessSyntax() : MSSqlSyntax(1) {}
  using AdoProviderSyntax::canExpress;
  std::wstring quoteIdentifier(const std::wstring& name) const override;
  bool canExpress(const FilterConditionRef& condition) const override;

 protected:
  std::wstring booleanLiteral(bool value) const override;
  std::wstring dateLiteral(double oleDate) const override;
};

// Oracle: "name" with '"' doubled (quoted names are case-sensitive: give them as stored); dates
// as to_date / to_timestamp with an explicit format; the row limit applies after DISTINCT and
// ORDER BY (a subquery). Text comparisons and LIKE are case-sensitive in Oracle and '' is NULL
// there, so conditions on texts are left to memory.
class OracleSyntax final : public AdoProviderSyntax {
 public:
  using AdoProviderSyntax::canExpress;
  std::wstring quoteIdentifier(const std::wstring& name) const override;
  std::wstring selectStatement(const SelectQuery& query) const override;
  bool canExpress(const FilterConditionRef& condition) const override;

 protected:
  std::wstring dateLiteral(double oleDate) const override;
};

// MySQL: `name` with '`' doubled; texts with ' and \ escaped; dates as
// CAST('2009-12-31 22:05:03' AS DATETIME); LIKE patterns with "[" (no sets) or "\" (MySQL's
// escape character) are left to memory.
class MySQLSyntax final : public AdoProviderSyntax {
 public:
  using AdoProviderSyntax::canExpress;
  std::wstring quoteIdentifier(const std::wstring& name) const override;
  std::wstring selectStatement(const SelectQuery& query) const override;
  bool canExpress(const FilterConditionRef& condition) const override;

 protected:
  std::wstring textLiteral(const std::wstring& text) const override;
  std::wstring dateLiteral(double oleDate) const override;
};

// The dialect of a connection kind: 0 SQL Server; 1 Access, 3 CSV, 9 W3C (Jet); 2 Oracle;
// 4 MySQL. Other kinds throw std::invalid_argument.
std::unique_ptr<AdoProviderSyntax> syntaxForConnectionKind(std::int32_t kind);

// Appends one order item per name, in order, each with the given direction.
void appendOrderByColumns(std::vector<OrderItem>& orderBy, const std::vector<std::wstring>& names,
                          bool ascending);

// A filter divided between the database and memory: rows pass when both parts hold (an empty
// part holds for every row).
struct SqlFilterSplit {
  EventFilterClausePtr database;
  EventFilterClausePtr memory;
};

// The whole filter goes to the database when the dialect can express it; otherwise, for an
// AND group (not negated), the children it can express go to the database and the others to
// memory; any other filter goes to memory whole.
SqlFilterSplit splitFilterForSql(const EventFilterClausePtr& filter, const AdoProviderSyntax& syntax);

}  // namespace orvane
