// Rows built in memory on one thread and copied into a database file on another by whole
// records: the thread that owns the file then only copies records SQLite has already built,
// instead of building each record from its values.
//
//   staging side (any thread)                      file side (the file's own thread)
//   openStagingCopy(file, tables)  once            StagedRowsCopier copier(file, slots)  once, outside a transaction
//   restartStaging(...)                            copier.load(slot, image)
//   ... rows appended to the copy's tables ...     copier.copyAll(slot, table) / copyWhere(...)
//   image = takeStagingImage(copy)
//
// Images are loaded into slots, attached in-memory databases: a transaction of the file reads a
// slot's tables and keeps reading them until it ends, so each slot takes at most one image per
// transaction of the file.
//
// The copy's tables are made by the file's own statements (their column types, collations and
// indexes), so SQLite copies a staged table into a file table of the same name record by
// record (its transfer of whole records) when the file table has no index that the copy lacks
// and, for a table without an INTEGER PRIMARY KEY, no index at all or no rows yet; otherwise the
// copy goes through SQLite's ordinary INSERT ... SELECT, which stores the same values.
//
// Thread rules: each connection one thread at a time, as always; an image may move between
// threads. Failures are ComError with the engine's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/sqlite_backend.h"

namespace orvane::ado {

// A new in-memory database with empty tables made as `tables` of file are (same statements,
// their indexes too, the same page size). file must be an SQLite connection.
ComPtr<Connection> openStagingCopy(Connection& file, const std::vector<std::wstring>& tables);

// What the AUTOINCREMENT key of file's table gives next: one past the largest it ever gave or
// holds.
std::int64_t nextAutoincrementKey(Connection& file, const std::wstring& table);

// Empties the copy's tables and makes keyedTable's next AUTOINCREMENT key nextKey; begins the
// copy's transaction of the next image.
void restartStaging(Connection& copy, const std::vector<std::wstring>& tables, const std::wstring& keyedTable,
                    std::int64_t nextKey);

// Commits the copy's transaction and returns the copy, whole.
DatabaseImage takeStagingImage(Connection& copy);

class StagedRowsCopier {
 public:
  // Attaches the slots the images are loaded into: outside a transaction.
  StagedRowsCopier(Connection& file, std::size_t slotCount);
  StagedRowsCopier(const StagedRowsCopier&) = delete;
  StagedRowsCopier& operator=(const StagedRowsCopier&) = delete;

  std::size_t slotCount() const noexcept { return slotCount_; }
  // The image's tables in place of the slot's last image: not in a transaction that read the
  // slot.
  void load(std::size_t slot, DatabaseImage image);
  // Every row of the slot's table into the file's table of that name, in their order.
  void copyAll(std::size_t slot, const std::wstring& table);
  // The rows of the slot's table whose column equals value, in their order.
  void copyWhere(std::size_t slot, const std::wstring& table, const std::wstring& column, std::int64_t value);

 private:
  SqliteBackend& backend_;
  std::size_t slotCount_;
};

}  // namespace orvane::ado
