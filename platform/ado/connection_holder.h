// ConnectionHolder: what an object that stands for a Connection (the script-facing connection
// object) offers, so that objects receiving it as an argument use the same open session
// rather than a connection of their own.
#pragma once

#include "platform/ado/connection.h"

namespace orvane::ado {

class ConnectionHolder {
 public:
  // The open connection the object stands for; null when it has none.
  virtual ComPtr<Connection> heldConnection() const = 0;

 protected:
  ~ConnectionHolder() = default;
};

}  // namespace orvane::ado
