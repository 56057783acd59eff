#include "platform/ado/sqlite_pragma_rules.h"

#include <sqlite3.h>

namespace orvane::ado {
namespace {

enum class PragmaUse { ReadAndSet, ReadOnly };

// name is matched against the whole name that is asked about, never a prefix of it.
struct PragmaRule {
  const char* name;
  PragmaUse use;
};

// Why each setting that is refused is refused: sqlite_pragma_rules.h.
constexpr PragmaRule kPragmas[] = {
    {"analysis_limit", PragmaUse::ReadAndSet},
    {"application_id", PragmaUse::ReadAndSet},
    {"auto_vacuum", PragmaUse::ReadAndSet},
    {"automatic_index", PragmaUse::ReadAndSet},
    {"busy_timeout", PragmaUse::ReadOnly},
    {"cache_size", PragmaUse::ReadAndSet},
    {"cache_spill", PragmaUse::ReadAndSet},
    {"case_sensitive_like", PragmaUse::ReadOnly},
    {"cell_size_check", PragmaUse::ReadAndSet},
    {"checkpoint_fullfsync", PragmaUse::ReadAndSet},
    {"collation_list", PragmaUse::ReadAndSet},
    {"compile_options", PragmaUse::ReadAndSet},
    {"count_changes", PragmaUse::ReadOnly},
    {"data_version", PragmaUse::ReadAndSet},
    {"database_list", PragmaUse::ReadAndSet},
    {"default_cache_size", PragmaUse::ReadAndSet},
    {"defer_foreign_keys", PragmaUse::ReadOnly},
    {"empty_result_callbacks", PragmaUse::ReadOnly},
    {"encoding", PragmaUse::ReadAndSet},
    {"foreign_key_check", PragmaUse::ReadAndSet},
    {"foreign_key_list", PragmaUse::ReadAndSet},
    {"foreign_keys", PragmaUse::ReadOnly},
    {"freelist_count", PragmaUse::ReadAndSet},
    {"full_column_names", PragmaUse::ReadOnly},
    {"fullfsync", PragmaUse::ReadAndSet},
    {"function_list", PragmaUse::ReadAndSet},
    {"hard_heap_limit", PragmaUse::ReadOnly},
    {"ignore_check_constraints", PragmaUse::ReadOnly},
    {"incremental_vacuum", PragmaUse::ReadAndSet},
    {"index_info", PragmaUse::ReadAndSet},
    {"index_list", PragmaUse::ReadAndSet},
    {"index_xinfo", PragmaUse::ReadAndSet},
    {"integrity_check", PragmaUse::ReadAndSet},
    {"journal_mode", PragmaUse::ReadOnly},
    {"journal_size_limit", PragmaUse::ReadAndSet},
    {"legacy_alter_table", PragmaUse::ReadOnly},
    {"legacy_file_format", PragmaUse::ReadOnly},
    {"locking_mode", PragmaUse::ReadOnly},
    {"max_page_count", PragmaUse::ReadAndSet},
    {"mmap_size", PragmaUse::ReadOnly},
    {"module_list", PragmaUse::ReadAndSet},
    {"optimize", PragmaUse::ReadAndSet},
    {"page_count", PragmaUse::ReadAndSet},
    {"page_size", PragmaUse::ReadAndSet},
    {"pragma_list", PragmaUse::ReadAndSet},
    {"query_only", PragmaUse::ReadOnly},
    {"quick_check", PragmaUse::ReadAndSet},
    {"read_uncommitted", PragmaUse::ReadOnly},
    {"recursive_triggers", PragmaUse::ReadOnly},
    {"reverse_unordered_selects", PragmaUse::ReadAndSet},
    {"schema_version", PragmaUse::ReadOnly},
    {"secure_delete", PragmaUse::ReadAndSet},
    {"short_column_names", PragmaUse::ReadOnly},
    {"shrink_memory", PragmaUse::ReadAndSet},
    {"soft_heap_limit", PragmaUse::ReadOnly},
    {"stats", PragmaUse::ReadAndSet},
    {"synchronous", PragmaUse::ReadAndSet},
    {"table_info", PragmaUse::ReadAndSet},
    {"table_list", PragmaUse::ReadAndSet},
    {"table_xinfo", PragmaUse::ReadAndSet},
    {"temp_store", PragmaUse::ReadAndSet},
    {"threads", PragmaUse::ReadAndSet},
    {"trusted_schema", PragmaUse::ReadOnly},
    {"user_version", PragmaUse::ReadAndSet},
    {"wal_autocheckpoint", PragmaUse::ReadAndSet},
    {"wal_checkpoint", PragmaUse::ReadAndSet},
    {"writable_schema", PragmaUse::ReadOnly},
};

}  // namespace

// Walks the list in order until a name matches. A null name and any unlisted name give false;
// otherwise reading is always allowed and setting only for ReadAndSet: "JOURNAL_MODE" reads but
// cannot be set, "synchronous" can be set too, and "main.cache_size" matches no entry, so it is
// refused.
bool isPragmaAllowed(const char* name, bool setting) noexcept {
  if (name == nullptr) return false;
  for (const PragmaRule& rule : kPragmas)
    if (sqlite3_stricmp(name, rule.name) == 0) return !setting || rule.use == PragmaUse::ReadAndSet;
  return false;
}

}  // namespace orvane::ado
