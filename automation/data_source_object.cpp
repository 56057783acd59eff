/*
 * Backs the DataSource automation object. Its script methods reach the held stream through
 * requireSource, and open replaces that stream with one over a new ADO recordset. The free
 * functions find the CDataSource behind any argument, either directly or through its in-process
 * handle. HeldDataSource pins an object for a reading call by raising readers_, which open checks
 * before it touches source_; it also keeps its own shared_ptr to the stream.
 */
#include "automation/data_source_object.h"

#include "analysis/base/rows_read_progress.h"
#include "analysis/datasource/ado_db_source.h"
#include "automation/field_descriptor_object.h"
#include "platform/script/ado_objects.h"
#include "platform/com/call_by_name.h"
#include "platform/com/handle_table.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

DataSource& CDataSource::requireSource() const {
  if (!source_)
    throw ComError(E_POINTER, L"The DataSource object has no data: open it first.", L"OrvaneAutomation.DataSource");
  return *source_;
}

// -1 is the automation truth value, so a script sees True at the end of the stream.
std::int32_t CDataSource::atEof() { return requireSource().atEof() ? -1 : 0; }

std::int32_t CDataSource::moveNext() { return requireSource().moveNext(false) ? 1 : 0; }

Variant CDataSource::getValue(const std::wstring& columnName) { return requireSource().getValue(columnName); }

void CDataSource::close() { requireSource().close(); }

void CDataSource::open(const Variant& source, const Variant& activeConnection, std::int32_t cursorType,
                       std::int32_t lockType) {
  if (readers_ > 0)
    throw ComError(E_UNEXPECTED, L"The DataSource object cannot be reopened while an analyser is reading it.",
                   L"OrvaneAutomation.DataSource");
  // The stream is moved out before it is closed, so source_ is already null if close or the new
  // Open throws, and the object then holds no stream.
  if (source_) {
    std::shared_ptr<DataSource> old = std::move(source_);
    old->close();
  }
  // The database objects scripts use read every form of the arguments: a statement, a table
  // or a saved recordset file; a connection string or a connection object.
  ComPtr<Dispatch> recordset = createAdoObject(L"ADODB.Recordset");
  callMethod(*recordset, L"Open",
             {source, activeConnection, Variant(cursorType), Variant(lockType), Variant(std::int32_t{-1})});
  source_ = std::make_shared<AdoDbSource>(recordsetBehind(recordset));
  // A stream a script opens is a pass over its rows, told to the user of a long run.
  countPassStarted();
  // Opening counts the first row as read; an empty result ends the pass at once.
  if (source_->atEof())
    countPassEnded();
  else
    countRowRead();
}

std::int32_t CDataSource::inProcClassInstance() { return static_cast<std::int32_t>(handleOf(*this)); }

Variant CDataSource::fieldDescriptors() {
  FieldDescriptors columns;
  requireSource().fieldDescriptors(columns);
  // The array is sized before filling, so an empty column list yields an array of no elements.
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(columns.size()), VT_VARIANT);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    auto descriptor = makeCom<CFieldDescriptr>();
    descriptor->setName(columns[i].name);
    descriptor->setAdoType(columns[i].type.adoType);
    array.data()[i] = Variant::fromDispatch(ComPtr<Unknown>(descriptor));
  }
  return Variant::fromArray(std::move(array));
}

CDataSource* getInProcInstance(Dispatch* object) {
  if (!object) return nullptr;
  if (auto* own = dynamic_cast<CDataSource*>(object)) return own;
  // Only objects answering the DataSource interface are asked for a handle; a failed call or
  // lookup means no instance.
  if (!object->answers(idl::DataSourceClass::iid)) return nullptr;
  try {
    const Variant handle = callMethod(*object, L"impl_getInProcClassInstance");
    return &objectOfHandle<CDataSource>(toInt64(handle));
  } catch (const ComError&) {
    return nullptr;
  }
}

DataSource& resolveDataSourceArgument(Dispatch* object) {
  CDataSource* dataSource = getInProcInstance(object);
  if (!dataSource || !dataSource->source()) throw ComError(E_INVALIDARG);
  return *dataSource->source();
}

namespace {

Dispatch* dispatchOfArgument(const Variant& argument) {
  const Variant& value = argument.deref();
  // deref looks through a by-reference argument, so an object passed by reference is accepted; any
  // non-object value is E_INVALIDARG.
  if (value.vt() != VT_DISPATCH && value.vt() != VT_UNKNOWN) throw ComError(E_INVALIDARG);
  return dynamic_cast<Dispatch*>(value.object());
}

}  // namespace

DataSource& resolveDataSourceArgument(const Variant& argument) {
  return resolveDataSourceArgument(dispatchOfArgument(argument));
}

HeldDataSource::HeldDataSource(Dispatch* object) : owner_(getInProcInstance(object)) {
  if (!owner_ || !owner_->source()) throw ComError(E_INVALIDARG);
  stream_ = owner_->source();
  // readers_ rises only after both checks pass, so a constructor that throws leaves the count as
  // it was (the destructor does not run then).
  ++owner_->readers_;
}

HeldDataSource::HeldDataSource(const Variant& argument) : HeldDataSource(dispatchOfArgument(argument)) {}

HeldDataSource::~HeldDataSource() { --owner_->readers_; }

}  // namespace orvane
