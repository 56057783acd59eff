/*
 * Implements the Field accessors over a RecordsetState shared with the recordset, and the Fields
 * collection, which builds one Field per column and a name index. Column metadata is read straight
 * from columns[index_] with no state check. value and setValue first check open (and, for
 * setValue, updatable), then hasRow, and call state_->settle before touching current. setValue
 * also records the column in changed and moves the edit state out of None. The index's hash and
 * equality both fold ASCII letters only, so names differing in ASCII case meet on one key.
 */
#include "platform/ado/field.h"

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_date.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {
// Lowers only A to Z and leaves every other character as it is, which keeps the hash in step with
// equalsAsciiNoCase: equal keys must hash alike.
wchar_t fold(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }
}  // namespace

void Field::requireOpen() const {
  if (!state_->open)
    throw ComError(adErrObjectClosed, L"Operation is not allowed when the recordset is closed.",
                   kAdoErrorSource);
}

const std::wstring& Field::name() const { return state_->columns[index_].name; }
std::int32_t Field::type() const { return state_->columns[index_].type; }
std::int32_t Field::definedSize() const { return state_->columns[index_].definedSize; }
std::uint8_t Field::precision() const { return state_->columns[index_].precision; }
std::uint8_t Field::numericScale() const { return state_->columns[index_].scale; }

// A nullable column gets both null flags. adFldUpdatable needs an updatable recordset and a column
// that is not autoIncrement, so an identity column never reports it.
std::int32_t Field::attributes() const {
  const ColumnInfo& c = state_->columns[index_];
  std::int32_t a = 0;
  if (c.nullable) a |= adFldIsNullable | adFldMayBeNull;
  if (state_->updatable && !c.autoIncrement) a |= adFldUpdatable;
  return a;
}

const Variant& Field::value() const {
  requireOpen();
  if (!state_->hasRow)
    throw ComError(adErrNoCurrentRecord,
                   L"Either BOF or EOF is True, or the current record has been deleted.",
                   kAdoErrorSource);
  // The value is settled for this column before the reference into current is handed out.
  state_->settle(index_);
  return state_->current[index_];
}

void Field::setValue(const Variant& value) {
  requireOpen();
  if (!state_->updatable)
    throw ComError(adErrFeatureNotAvailable,
                   L"The recordset cannot be changed: it was opened read-only or not on a table.",
                   kAdoErrorSource);
  if (!state_->hasRow)
    throw ComError(adErrNoCurrentRecord,
                   L"Either BOF or EOF is True, or the current record has been deleted.",
                   kAdoErrorSource);
  state_->settle(-1);
  // Only None becomes Editing; a recordset already in Adding stays in Adding, so writing a field
  // during an add does not turn it into an edit.
  if (state_->edit == RecordsetState::Edit::None) state_->edit = RecordsetState::Edit::Editing;
  Variant v = value.deref();
  double date = 0;
  // Only text that parseJetDate accepts, put into a date column, is converted; "12/31/2004" is
  // stored as a date, while text it rejects is stored as the text itself.
  if (isDateType(type()) && v.vt() == VT_BSTR && parseJetDate(v.bstr(), date)) v = Variant::fromDate(date);
  state_->current[index_] = std::move(v);
  // changed marks this column, so it is among the columns written since the last Update.
  state_->changed[index_] = true;
}

std::size_t Fields::FoldedHash::operator()(const std::wstring& s) const noexcept {
  std::size_t h = 1469598103934665603ull;
  // FNV-1a over the folded characters, so "Name" and "NAME" give the same hash.
  for (wchar_t c : s) h = (h ^ static_cast<std::size_t>(fold(c))) * 1099511628211ull;
  return h;
}

bool Fields::FoldedEqual::operator()(const std::wstring& a, const std::wstring& b) const noexcept {
  return equalsAsciiNoCase(a, b);
}

Fields::Fields(std::shared_ptr<RecordsetState> state) : state_(std::move(state)) {
  const auto n = static_cast<std::int32_t>(state_->columns.size());
  for (std::int32_t i = 0; i < n; ++i) {
    fields_.push_back(makeCom<Field>(state_, i));
    // emplace keeps an existing key, so among names equal up to ASCII case, item(name) returns the
    // lowest index; the later field is still reachable through item(index).
    byName_.emplace(state_->columns[i].name, i);  // the first of equal names wins
  }
}

std::int32_t Fields::count() const { return static_cast<std::int32_t>(fields_.size()); }

ComPtr<Field> Fields::item(std::int32_t index) const {
  // Valid indexes are 0 to count()-1; a negative index or count() itself is refused.
  if (index < 0 || index >= count())
    throw ComError(adErrItemNotFound,
                   L"Item cannot be found in the collection corresponding to the requested "
                   L"name or ordinal (" + std::to_wstring(index) + L").",
                   kAdoErrorSource);
  return fields_[index];
}

ComPtr<Field> Fields::item(const std::wstring& name) const {
  const auto it = byName_.find(name);
  if (it == byName_.end())
    throw ComError(adErrItemNotFound,
                   L"Item cannot be found in the collection corresponding to the requested "
                   L"name or ordinal ('" + name + L"').",
                   kAdoErrorSource);
  return fields_[it->second];
}

std::int32_t Fields::indexOf(const std::wstring& name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

}  // namespace orvane::ado
