// A column without a declared type (an aggregate, a correlated subquery's, a compound select's)
// hands each value over as what SQLite stores it as, whatever the rows before it held: an
// integer after a NULL is a number, not its digits as text. The Field's type holds every value
// read from it: a forward-only recordset's widens as its rows come, a static one's holds all its
// rows at once; on text tables and on stored databases alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ado/recordset.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class ComputedColumnTypes : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    // e.id 1 matches no f record; 2 matches 1003 and 3 matches 1002.
    write("e.csv", "id,k\n1,a\n2,c\n3,b\n");
    write("f.csv", "id,k\n1002,b\n1003,c\n");
    text = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder() +
           L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
    ComPtr<Connection> db = newDatabase("stored.mdb");
    db->execute(L"create table e (id int, k varchar(10))");
    db->execute(L"create table f (id int, k varchar(10))");
    db->execute(L"insert into e values (1, 'a')");
    db->execute(L"insert into e values (2, 'c')");
    db->execute(L"insert into e values (3, 'b')");
    db->execute(L"insert into f values (1002, 'b')");
    db->execute(L"insert into f values (1003, 'c')");
    stored = jet("stored.mdb");
  }

  std::wstring text;
  std::wstring stored;
};

std::wstring withTables(std::wstring sql, bool textTables) {
  for (const std::wstring name : {L"{e}", L"{f}"}) {
    const std::wstring table = textTables ? L"[" + name.substr(1, 1) + L"#csv]" : name.substr(1, 1);
    for (std::size_t at = sql.find(name); at != std::wstring::npos; at = sql.find(name))
      sql.replace(at, name.size(), table);
  }
  return sql;
}

// "NULL", or the value's Variant type and text: what SQLite stores, an INTEGER as VT_I4.
std::string described(const Variant& v) {
  return v.isNull() ? "NULL" : std::to_string(v.vt()) + ":" + toUtf8(toText(v));
}

TEST_F(ComputedColumnTypes, EachValueComesAsStoredAndTheFieldTypeAgrees) {
  const struct {
    const char* name;
    const wchar_t* sql;
    std::vector<std::string> second;  // the second column of each row
    std::int32_t type;                // the Field's type once every row was read
  } cases[] = {
      {"an aggregate of a LEFT join, NULL first",
       L"select e.id, max(f.id) from {e} e left join {f} f on f.k = e.k group by e.id order by e.id",
       {"NULL", "3:1003", "3:1002"}, adInteger},
      {"a correlated min, NULL first", L"select e.id, (select min(f.id) from {f} f where f.k = e.k) from {e} e order by e.id",
       {"NULL", "3:1003", "3:1002"}, adInteger},
      {"a compound select, NULL first", L"select 0, null union all select 1, 5 union all select 2, id from {f}",
       {"NULL", "3:5", "3:1002", "3:1003"}, adInteger},
      {"a compound select of a number and texts",
       L"select 0, 7 union all select 1, 'x' union all select 2, 2.5 union all select 3, null",
       {"3:7", "8:x", "5:2.5", "NULL"}, adVarWChar},
      {"a compound select of an integer and a double", L"select 0, 1 union all select 1, 2.5",
       {"3:1", "5:2.5"}, adDouble},
      {"a declared integer column, then a double", L"select 0, id from {e} union all select 1, 2.5",
       {"3:1", "3:2", "3:3", "5:2.5"}, adDouble},
      {"a declared text column, then a number", L"select 0, k from {e} union all select 1, 5",
       {"8:a", "8:c", "8:b", "3:5"}, adVarWChar},
      {"parts declaring the same type", L"select 0, id from {e} union all select 1, id from {f}",
       {"3:1", "3:2", "3:3", "3:1002", "3:1003"}, adInteger},
  };
  for (const auto& c : cases)
    for (const bool textTables : {true, false})
      for (const std::int32_t cursor : {adOpenForwardOnly, adOpenStatic}) {
        SCOPED_TRACE(std::string(c.name) + (textTables ? ", text tables" : ", stored tables") +
                     (cursor == adOpenStatic ? ", static" : ", forward-only"));
        auto rs = makeCom<Recordset>();
        rs->open(withTables(c.sql, textTables), textTables ? text : stored, cursor, adLockReadOnly);
        std::vector<std::string> seen;
        for (; !rs->eof(); rs->moveNext()) {
          const Variant& value = rs->value(1);
          seen.push_back(described(value));
          // A forward-only recordset's type read agrees with the first value that is not NULL.
          const auto nulls = static_cast<std::size_t>(std::count(seen.begin(), seen.end(), std::string("NULL")));
          if (cursor == adOpenForwardOnly && !value.isNull() && seen.size() == nulls + 1) {
            EXPECT_EQ(rs->fields().item(1)->type(), value.vt() == VT_BSTR ? adVarWChar : adInteger);
          }
        }
        EXPECT_EQ(seen, c.second);
        EXPECT_EQ(rs->fields().item(1)->type(), c.type);
        if (cursor == adOpenStatic) {
          rs->moveFirst();
          EXPECT_EQ(rs->fields().item(1)->type(), c.type) << "a static recordset knows its rows at once";
        }
      }
}

}  // namespace
}  // namespace orvane::ado
