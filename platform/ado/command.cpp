/*
 * Runs the command by copying each parameter's value, in order, into a list and handing the text
 * and that list to the connection's parameterized execute, which binds them.
 */
#include "platform/ado/command.h"

#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {

ComPtr<Recordset> Command::execute(Variant* recordsAffected, std::int32_t) {
  if (!connection_ || !connection_->isOpen())
    throw ComError(adErrObjectClosed, L"The command has no open active connection.", kAdoErrorSource);
  std::vector<Variant> values;
  values.reserve(parameters_.size());
  for (const Parameter& p : parameters_) values.push_back(p.value);
  return connection_->execute(text_, values, recordsAffected);
}

}  // namespace orvane::ado
