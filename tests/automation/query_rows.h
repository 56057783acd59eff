// The rows of a query on a store's connection as text, "a|b|NULL", for comparing whole results.
#pragma once

#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/conversion.h"

namespace orvane::testing {

inline std::vector<std::wstring> queryRows(ado::Connection& connection, const std::wstring& sql) {
  std::vector<std::wstring> rows;
  auto rs = connection.execute(sql);
  for (; rs && !rs->eof(); rs->moveNext()) {
    std::wstring row;
    for (std::int32_t i = 0; i < rs->fields().count(); ++i) {
      const Variant& value = rs->fields().item(i)->value();
      row += (i ? L"|" : L"") + (value.isNull() ? std::wstring(L"NULL") : toText(value));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace orvane::testing
