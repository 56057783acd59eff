// The cursor methods every virtual table module of ours shares: a cursor is a struct of its
// own whose first member is SQLite's sqlite3_vtab_cursor `base`, made by xOpen and deleted by
// xClose. Stateless; any thread that owns the connection.
#pragma once

#include <sqlite3.h>

#include <new>

namespace orvane::ado {

template <class Cursor>
int openVirtualTableCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* cursor = new (std::nothrow) Cursor;
  if (cursor == nullptr) return SQLITE_NOMEM;
  *out = &cursor->base;
  return SQLITE_OK;
}

template <class Cursor>
int closeVirtualTableCursor(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

}  // namespace orvane::ado
