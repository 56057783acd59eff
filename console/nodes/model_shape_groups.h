// The two grouping nodes of a custom model (a family without a type name): "Advanced" under
// "Baseline Settings", holding "Data Structure", "Data Compiler" and "Algorithm", and "Priors"
// under the family, holding "Reclassified Events" and "Rules". Neither has a page, a menu or a
// verb of its own. GUI thread only.
#pragma once

#include "analysis/store/model_tree.h"
#include "console/nodes/model_family_nodes.h"

namespace orvane {

// "Advanced": the model's training configuration pages.
class AdvancedTrainingGroup : public PlainFamilyChildNode {
 public:
  explicit AdvancedTrainingGroup(const ModelFamilyPtr& family);
};

// "Priors": what the analysis knows before its kernel, the reclassified events and the rules.
class RefinedClassificationNode : public PlainFamilyChildNode {
 public:
  explicit RefinedClassificationNode(const ModelFamilyPtr& family);
};

}  // namespace orvane
