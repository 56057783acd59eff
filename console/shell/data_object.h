// DataObject: how the console names a node of this snap-in to the snap-in. It answers the
// display name, the node type (binary and as text), the snap-in's class id, and the private
// format: the snap-in instance and the node's cookie, 16 bytes, never an address.
// nodeFromDataObject turns it back into the live node, nullptr for a data object of another
// snap-in or a node that is gone. GUI thread only.
#pragma once

#include "console/shell/delegation_base.h"

namespace orvane {

class DataObject : public IDataObject {
 public:
  DataObject(std::uint64_t snapInInstance, DelegationBase& node, DataObjectType type)
      : instance_(snapInInstance), cookie_(node.ownCookie()), type_(type) {}

  HRESULT GetDataHere(std::wstring_view format, std::vector<std::byte>& out) override;
  DataObjectType type() const noexcept { return type_; }

 private:
  std::uint64_t instance_;
  Cookie cookie_;
  DataObjectType type_;
};

// The node a data object of the snap-in instance carries, nullptr when none.
DelegationBase* nodeFromDataObject(IDataObject* data, std::uint64_t snapInInstance) noexcept;

}  // namespace orvane
