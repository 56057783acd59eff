// Reading a results database back as the result views do: the rows of one statement on a
// connection of its own, the named columns of each.
#pragma once

#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"

namespace orvane::testing {

inline std::vector<std::vector<Variant>> queryResults(const std::wstring& databasePath, const std::wstring& sql,
                                                      const std::vector<std::wstring>& names) {
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(databasePath));
  auto rs = connection->execute(sql);
  std::vector<std::vector<Variant>> out;
  while (rs && !rs->eof()) {
    std::vector<Variant> row;
    for (const auto& n : names) row.push_back(rs->value(n));
    out.push_back(row);
    rs->moveNext();
  }
  return out;
}

}  // namespace orvane::testing
