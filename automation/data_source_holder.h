// How the analysers find the library row stream behind a DataSource automation object handed
// to them (as a script hands its DataSource objects over, or as their handle).
//
// The DataSource object of this module implements DataSourceHolder. An object that is not one
// but offers impl_getInProcClassInstance is asked for that handle (handle_table.h) and the
// object of the handle is used. Thread rules: those of the objects (one thread).
#pragma once

#include "analysis/datasource/data_source.h"
#include "platform/com/dispatch.h"

namespace orvane {

class DataSourceHolder {
 public:
  // The open source the object holds, or null when it holds none.
  virtual DataSource* heldSource() noexcept = 0;

 protected:
  ~DataSourceHolder() = default;
};

// The held source of a DataSource object. A null object, an object that is not a DataSource of
// this module (directly or by its handle) or one that holds no source throws ComError
// E_INVALIDARG without a description (so no error box is shown).
DataSource& resolveDataSourceArgument(Dispatch* object);

// The object an automation argument holds: null for EMPTY, NULL or a null object, which
// scripts use for "nothing"; anything else but an object throws ComError DISP_E_TYPEMISMATCH.
ComPtr<Dispatch> optionalObject(const Variant& value);

}  // namespace orvane
