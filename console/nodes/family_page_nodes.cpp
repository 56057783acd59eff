/*
 * Builds the three family page nodes. Each pairs a controller made on the family with an Identity
 * giving the display text, node type, result-view control class and whether a training source is
 * needed.
 */
#include "console/nodes/family_page_nodes.h"

#include "console/pages/model_shape/algorithm_page.h"
#include "console/pages/model_shape/data_compiler_page.h"
#include "console/pages/model_shape/data_structure_page.h"
#include "idl/orvane_gui.h"

namespace orvane {
namespace {

constexpr Guid kModelStructureNodeType = guid("967B7AB8-EE1B-45A1-B42F-A5B81D6861E8");
constexpr Guid kDataSettingsNodeType = guid("7A2C8CE0-D587-4E31-BD27-C68F3CBFD50E");
constexpr Guid kTrainingNodeType = guid("CB9E79CA-E4D5-46AE-A0A2-5B6219E163C0");

}  // namespace

// Needs a training source (true), so the family is handed to PageNode for the check; the page is a
// RichSplitter.
ModelStructureNode::ModelStructureNode(ModelFamilyPtr family)
    : FamilyPageNode(family, std::make_shared<ModelStructureController>(family),
                     {kTextDataStructure, kModelStructureNodeType, kRichSplitterClass.clsid, true}) {}

DataSettingsNode::DataSettingsNode(ModelFamilyPtr family)
    : FamilyPageNode(family, std::make_shared<DataCompilingController>(family),
                     {kTextDataCompiler, kDataSettingsNodeType, kPropertyListClass.clsid, true}) {}

// The false flag makes FamilyPageNode pass no family to PageNode, so the Algorithm page shows
// without a training source.
TrainingNode::TrainingNode(ModelFamilyPtr family)
    : FamilyPageNode(family, std::make_shared<AlgorithmCfgController>(family),
                     {kTextAlgorithm, kTrainingNodeType, kPropertyListClass.clsid, false}) {}

}  // namespace orvane
