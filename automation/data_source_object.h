// CDataSource: a library row stream (analysis/datasource/data_source.h) for scripts and for
// the other automation objects of the process.
//
// Scripts walk it (atEof, moveNext, getValue), list its columns (fieldDescriptors) and may open
// it over a database themselves (Open). Other objects receiving a DataSource object as an
// argument reach the stream inside through resolveDataSourceArgument. The object owns its
// stream; close() closes it but keeps it, Open closes and replaces it.
//
// While another object reads the stream in a call (HeldDataSource), Open is refused with
// E_UNEXPECTED: a handler or dumpEvent that the reader calls must not free the stream under it.
//
// Every member runs under the method guard (automation_object.h): a runtime error of the
// stream (an unknown column name, a reader error) is E_FAIL; database errors keep their code
// and are shown with their description. Members needing a stream on an object that holds none
// (made by ProgID and never opened) fail with E_POINTER and a message saying so.
//
// Single-apartment: the object and its stream belong to the thread that made them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/datasource/data_source.h"
#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CDataSource : public AutomationObject<CDataSource, idl::DataSourceClass> {
 public:
  CDataSource() = default;
  explicit CDataSource(std::shared_ptr<DataSource> source) : source_(std::move(source)) {}

  // The held stream (null when none).
  const std::shared_ptr<DataSource>& source() const noexcept { return source_; }

  // -1 when no row is current, else 0.
  std::int32_t atEof();
  // Moves to the next row: 1 when a row is current afterwards, 0 at the end.
  std::int32_t moveNext();
  Variant getValue(const std::wstring& columnName);
  void close();
  // Refused (E_UNEXPECTED, nothing changes) while a HeldDataSource holds the stream. Else
  // closes and drops the held stream, then holds a new stream over a recordset opened with
  // these arguments as the scriptable Recordset's Open reads them (platform/script/ado_objects.h):
  // source a statement, a table name or a saved recordset file, activeConnection a connection
  // string or a Connection object. After a failure the object holds no stream.
  void open(const Variant& source, const Variant& activeConnection, std::int32_t cursorType,
            std::int32_t lockType);
  // An opaque handle of this object for callers in the same process (handle_table.h).
  std::int32_t inProcClassInstance();
  // One FieldDescriptr object per column in column order, as an array of VT_VARIANT (lower
  // bound 0); an array of no elements for a stream without columns.
  Variant fieldDescriptors();

 private:
  friend class HeldDataSource;
  DataSource& requireSource() const;

  std::shared_ptr<DataSource> source_;
  int readers_ = 0;
};

// The CDataSource object behind a Dispatch object: itself when it is one, else the object that
// its impl_getInProcClassInstance names when it answers the DataSource interface; null when
// neither (or that call fails).
CDataSource* getInProcInstance(Dispatch* object);

// The stream inside a DataSource argument; a bare ComError E_INVALIDARG (nothing is shown)
// when the argument is no DataSource object or holds no stream.
DataSource& resolveDataSourceArgument(Dispatch* object);
DataSource& resolveDataSourceArgument(const Variant& argument);

// The stream inside a DataSource argument, held for the call that reads it: the object and the
// stream stay alive, and Open on the object is refused, until the holder goes. Fails as
// resolveDataSourceArgument does.
class HeldDataSource {
 public:
  explicit HeldDataSource(Dispatch* object);
  explicit HeldDataSource(const Variant& argument);
  ~HeldDataSource();
  HeldDataSource(const HeldDataSource&) = delete;
  HeldDataSource& operator=(const HeldDataSource&) = delete;

  DataSource& operator*() const noexcept { return *stream_; }
  DataSource* operator->() const noexcept { return stream_.get(); }

 private:
  ComPtr<CDataSource> owner_;
  std::shared_ptr<DataSource> stream_;
};

}  // namespace orvane
