/*
 * Finds the DataSource stream behind an automation argument: holderOf first casts the object to
 * DataSourceHolder directly. Failing that, it asks the object for its in-process handle and casts
 * the object the handle table returns. resolveDataSourceArgument turns any miss into E_INVALIDARG.
 */
#include "automation/data_source_holder.h"

#include "platform/com/call_by_name.h"
#include "platform/com/handle_table.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

DataSourceHolder* holderOf(Dispatch& object) {
  if (auto* holder = dynamic_cast<DataSourceHolder*>(&object)) return holder;
  if (!object.findName(L"impl_getInProcClassInstance")) return nullptr;
  try {
    const ObjectHandle handle = toInt64(callMethod(object, L"impl_getInProcClassInstance"));
    return dynamic_cast<DataSourceHolder*>(&HandleTable::instance().objectOf(handle));
  } catch (const ComError&) {
    return nullptr;
  }
}

}  // namespace

DataSource& resolveDataSourceArgument(Dispatch* object) {
  DataSourceHolder* holder = object ? holderOf(*object) : nullptr;
  DataSource* source = holder ? holder->heldSource() : nullptr;
  if (!source) throw ComError(E_INVALIDARG);
  return *source;
}

ComPtr<Dispatch> optionalObject(const Variant& value) {
  if (value.deref().isEmptyOrNull()) return nullptr;
  return dispatchOf(value);
}

}  // namespace orvane
