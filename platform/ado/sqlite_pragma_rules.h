// Which pragmas a statement on an SQLite connection may run. Statements come from data and
// scripts, so a pragma is judged by what it could change: one that changes the rules the
// database's schema holds its data to, or what keeps the connection and the process safe, may be
// read but never set. Each connection's authorizer asks here (sqlite_backend.cpp), for a PRAGMA
// statement and for the table-valued pragma functions (pragma_table_info(...)) alike.
//
//   may be read and set (a name or a setting of storage and speed only): page_size, cache_size,
//   synchronous, temp_store, auto_vacuum, incremental_vacuum, encoding, user_version,
//   application_id, cell_size_check (it only adds checks), the questions about the schema and
//   the file (table_info, index_list, integrity_check, foreign_key_check ...) and others of that
//   kind, listed in the .cpp;
//   may only be read, as a setting would:
//     writable_schema             let a statement edit the schema itself (a virtual table or a
//                                 trigger written into sqlite_master, past every other refusal)
//     trusted_schema              let the schema's views and triggers call functions with side
//                                 effects
//     ignore_check_constraints,   change the rules the schema declares (CHECKs, foreign keys,
//     foreign_keys,               what a key's deletion cascades to, how triggers fire, how a
//     defer_foreign_keys,         rename rewrites references)
//     recursive_triggers,
//     legacy_alter_table
//     schema_version              written, it damages the database
//     journal_mode, locking_mode  take away crash safety, leave files beside the database or keep
//                                 other processes out for the connection's life
//     busy_timeout                a wait for a lock that no Stop ends
//     mmap_size                   a file another process shortens ends this one (SIGBUS)
//     soft_heap_limit,            limits of the whole process: every other connection would fail
//     hard_heap_limit
//     case_sensitive_like         replaces the system's LIKE, which SQL and the in-memory filters
//                                 share, with SQLite's own
//     query_only, read_uncommitted, count_changes, empty_result_callbacks, full_column_names,
//     short_column_names, legacy_file_format
//   any other pragma (temp_store_directory and data_store_directory, which name folders; one a
//   newer SQLite adds) is refused whole, until it is judged and listed.
//
// Stateless; thread-safe.
#pragma once

namespace orvane::ado {

// Whether the pragma named name (any case) may run: read (setting false, no argument) or with an
// argument (setting true: a value, or a name as table_info's).
bool isPragmaAllowed(const char* name, bool setting) noexcept;

}  // namespace orvane::ado
