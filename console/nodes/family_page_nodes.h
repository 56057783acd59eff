// The nodes under a custom model's "Advanced" whose result view is one page of the model
// family: FamilyPageNode, filled by the page's controller when the console has created the
// view's control (a new one every time the node is selected), and its three pages, "Data
// Structure" (ModelStructureNode), "Data Compiler" (DataSettingsNode) and "Algorithm"
// (TrainingNode). A page that reads the training source's columns shows only when the family
// has one; otherwise the node warns and the console shows its default list. GUI thread only.
#pragma once

#include <memory>

#include "analysis/store/model_tree.h"
#include "console/nodes/page_node.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/common/abstract_controller.h"

namespace orvane {

class FamilyPageNode : public PageNode<AbstractController> {
 public:
  struct Identity {
    ShapeText name;
    Guid nodeType;
    Guid control;  // the class of the result view
    bool needsTrainingSource;
  };

  FamilyPageNode(ModelFamilyPtr family, std::shared_ptr<AbstractController> controller, const Identity& identity)
      : PageNode(std::move(controller), identity.control, identity.needsTrainingSource ? std::move(family) : nullptr),
        name_(identity.name),
        nodeType_(identity.nodeType) {}

  std::wstring GetDisplayName(int) override { return shapeText(name_); }
  Guid GetNodeType() const override { return nodeType_; }
  int GetBitmapIndex() const override { return kClosedFolderImage; }

 private:
  ShapeText name_;
  Guid nodeType_;
};

// "Data Structure" (data_structure_page.h): shows the page only when the family has a training
// source.
class ModelStructureNode : public FamilyPageNode {
 public:
  explicit ModelStructureNode(ModelFamilyPtr family);
};

// "Data Compiler" (data_compiler_page.h): shows the page only when the family has a training
// source.
class DataSettingsNode : public FamilyPageNode {
 public:
  explicit DataSettingsNode(ModelFamilyPtr family);
};

// "Algorithm" (algorithm_page.h): always shows the page.
class TrainingNode : public FamilyPageNode {
 public:
  explicit TrainingNode(ModelFamilyPtr family);
};

}  // namespace orvane
