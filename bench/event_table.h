// A temporary SQLite database holding one table "ev" of generated rows, for the benchmarks that
// read tables. Each call makes a new folder under /tmp; fill sets the parameters of row i.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/catalog.h"
#include "platform/ado/command.h"
#include "platform/oleaut/utf8.h"

namespace orvane::bench {

struct EventTable {
  std::string folder;
  std::wstring connection;  // a Jet connection string to the database
};

inline EventTable makeEventTable(const std::wstring& columns, int columnCount, std::int64_t rows,
                                 const std::function<void(std::int64_t, std::vector<ado::Parameter>&)>& fill) {
  char pattern[] = "/tmp/orvane-bench-XXXXXX";
  EventTable t;
  t.folder = mkdtemp(pattern);
  t.connection = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fromUtf8(t.folder + "/events.mdb");
  ado::Catalog::create(t.connection);
  auto c = makeCom<ado::Connection>();
  c->open(t.connection);
  c->execute(L"create table ev (" + columns + L")");
  c->execute(L"begin");
  auto cmd = makeCom<ado::Command>();
  cmd->setActiveConnection(c);
  std::wstring marks;
  for (int i = 0; i < columnCount; ++i) {
    marks += i ? L", ?" : L"?";
    cmd->appendParameter({});
  }
  cmd->setCommandText(L"insert into ev values (" + marks + L")");
  for (std::int64_t i = 0; i < rows; ++i) {
    fill(i, cmd->parameters());
    cmd->execute();
  }
  c->execute(L"commit");
  return t;
}

}  // namespace orvane::bench
