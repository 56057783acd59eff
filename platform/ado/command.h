// Command: a statement with '?' parameters, run on a connection.
//
// Parameters are bound in order, never spliced into the text, so values cannot change the
// statement. The same parameters serve each execute until they are changed.
// Failures: no active connection -> ComError adErrObjectClosed; the engine's error otherwise.
// Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/unknown.h"

namespace orvane::ado {

class Recordset;

struct Parameter {
  std::int32_t type = adVariant;  // accepted as given: the value's own type is bound
  std::int32_t direction = adParamInput;
  Variant value;
};

class Command : public Unknown {
 public:
  void setActiveConnection(ComPtr<Connection> connection) { connection_ = std::move(connection); }
  ComPtr<Connection> activeConnection() const { return connection_; }
  void setCommandText(std::wstring text) { text_ = std::move(text); }
  const std::wstring& commandText() const noexcept { return text_; }

  void appendParameter(Parameter parameter) { parameters_.push_back(std::move(parameter)); }
  std::vector<Parameter>& parameters() noexcept { return parameters_; }

  // Runs the text; a forward-only read-only recordset when it yields rows, null otherwise.
  // recordsAffected receives the changed row count (VT_I4). options is accepted and ignored
  // (the text is always a statement).
  ComPtr<Recordset> execute(Variant* recordsAffected = nullptr, std::int32_t options = adOptionUnspecified);

 private:
  ComPtr<Connection> connection_;
  std::wstring text_;
  std::vector<Parameter> parameters_;
};

}  // namespace orvane::ado
