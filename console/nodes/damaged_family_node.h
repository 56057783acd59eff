// DamagedFamilyNode: a family of a model type whose files could not be opened. It shows the
// family's name marked as damaged under the red cross, has no children and no pages, offers
// no command, and enables only the delete verb, so that the user can see the family and get
// rid of it but nothing reads or writes it. Why it is damaged is a line of the console's
// problems list. GUI thread only.
#pragma once

#include <string>

#include "analysis/store/model_tree.h"
#include "console/shell/delegation_base.h"

namespace orvane {

class DamagedFamilyNode : public DelegationBase {
 public:
  explicit DamagedFamilyNode(DamagedFamily family) : family_(std::move(family)) {}

  const DamagedFamily& family() const noexcept { return family_; }

  // "<name> (damaged)"
  std::wstring GetDisplayName(int column) override;
  int GetBitmapIndex() const override { return kDamagedImage; }
  // Enables the delete verb only.
  HRESULT OnSelect(IConsole2* console, bool scope, bool select) override;
  // Asks first, naming the file and why it could not be read; on Yes deletes the family's
  // files through the group's tree and removes this node (which its caller still holds).
  HRESULT OnDelete(IConsole2* console) override;

 private:
  DamagedFamily family_;
};

}  // namespace orvane
