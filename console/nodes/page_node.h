// PageNode: the base of a scope node whose result view is one page: a new control of one class
// each time the node is selected, filled by the page's controller once the console has made it.
// A page that reads its family's training source shows only when the family has one; otherwise
// the node warns and the console shows its default list. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "analysis/store/model_tree.h"
#include "console/shell/delegation_base.h"
#include "platform/com/guid.h"

namespace orvane {

// For a node's GetResultViewType: the class id of viewClass, for a new control each time, and
// S_OK; but when sourceFamily is given and has no training source (neither its training-only
// entry nor the shared one), the task-modal warning "The Data Source for the Model is not
// defined" and S_FALSE, the console's default list; the same when its configuration cannot be
// read, a failure that is shown too. Throws nothing.
HRESULT pageViewType(const Guid& viewClass, ModelFamily* sourceFamily, std::wstring& viewType, long& options);

template <class Controller>
class PageNode : public DelegationBase {
 public:
  HRESULT GetResultViewType(std::wstring& viewType, long& options) override {
    return pageViewType(viewClass_, sourceFamily_.get(), viewType, options);
  }
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override {
    controller_->Populate(control);
    return S_OK;
  }

  const std::shared_ptr<Controller>& pageController() const noexcept { return controller_; }

 protected:
  // sourceFamily: the family whose training source the page reads; null for a page that always
  // shows.
  PageNode(std::shared_ptr<Controller> controller, const Guid& viewClass, ModelFamilyPtr sourceFamily = nullptr)
      : controller_(std::move(controller)), viewClass_(viewClass), sourceFamily_(std::move(sourceFamily)) {}

 private:
  std::shared_ptr<Controller> controller_;
  Guid viewClass_;
  ModelFamilyPtr sourceFamily_;
};

}  // namespace orvane
