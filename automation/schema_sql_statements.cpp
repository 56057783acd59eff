/*
 * Runs a schema's SQL resources inside a savepoint on the store's connection. The store is flushed
 * before the savepoint is set and again after it is released. StatementGroup's destructor rolls
 * back to the savepoint whenever the loop exits by exception, and complete releases it after the
 * last statement. Resource ids are selected by a prefix comparison that folds only ASCII a-z.
 */
#include "automation/schema_sql_statements.h"

#include "analysis/base/diagnostic_log.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/script/wsc_file.h"

namespace orvane {
namespace {

constexpr wchar_t kSavepoint[] = L"orvane_schema_statements";

// Only a-z are folded, e.g. 'a' (0x61) minus 32 is 'A' (0x41); every other character must match
// exactly.
wchar_t foldAsciiLetter(wchar_t c) noexcept { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// Undoes the statements of the call unless it completed.
class StatementGroup {
 public:
  explicit StatementGroup(ado::Connection& connection) : connection_(connection) {
    connection_.execute(std::wstring(L"SAVEPOINT ") + kSavepoint);
  }
  ~StatementGroup() {
    if (done_) return;
    try {
      // ROLLBACK TO undoes the statements but keeps the savepoint, so RELEASE follows to remove
      // it.
      connection_.execute(std::wstring(L"ROLLBACK TO ") + kSavepoint);
      connection_.execute(std::wstring(L"RELEASE ") + kSavepoint);
    } catch (...) {
      // the failure being reported matters more than this one
    }
  }
  void complete() {
    connection_.execute(std::wstring(L"RELEASE ") + kSavepoint);
    done_ = true;
  }

 private:
  ado::Connection& connection_;
  bool done_ = false;
};

}  // namespace

bool resourceIdSelected(const std::wstring& id, const std::wstring& prefix) noexcept {
  // An id shorter than the prefix cannot begin with it: with prefix "init", "INIT_tables" is
  // selected and "in" is not.
  if (id.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (foldAsciiLetter(id[i]) != foldAsciiLetter(prefix[i])) return false;
  return true;
}

void runSchemaSqlStatements(const std::wstring& wscPath, const std::wstring& idPrefix,
                            const ComPtr<Dispatch>& preprocessor,
                            const std::function<ClassifiedEventsInJetDB&()>& store) {
  const ComponentFile file = readComponentFile(wscPath);
  ClassifiedEventsInJetDB& target = store();
  // Checked only after the file is read and the store is obtained, so a bad file or store fails
  // first.
  if (!preprocessor) throw ComError(E_INVALIDARG);
  const NamedMember preprocessSql(preprocessor, L"preprocessSql");
  ado::Connection& connection = *target.connection;

  // Flushed before the savepoint, so rows the store wrote earlier are outside the group and
  // survive a rollback.
  target.flush();
  StatementGroup group(connection);
  for (const auto& [id, text] : file.resources) {
    if (!resourceIdSelected(id, idPrefix)) continue;
    try {
      const std::wstring statement = toText(preprocessSql.call({Variant(text)}));
      if (statement.empty()) continue;
      debugLog(L"Executing %s", statement);
      connection.execute(statement);
    } catch (const ComError& e) {
      // Keeps the HRESULT and source and adds the resource id to the description; unwinding then
      // runs the group's rollback.
      throw ComError(e.hr(), L"The SQL resource '" + id + L"' failed: " + e.description(), e.source());
    }
  }
  group.complete();
  target.flush();
}

}  // namespace orvane
