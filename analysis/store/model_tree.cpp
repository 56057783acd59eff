/*
 * Implements the model tree: a ConcreteModel pairs a cluster's names, definition and family
 * back-pointer with a serializer that answers every training query, ModelFamily keeps ordered
 * cluster models and a name-keyed map of classifications, and SimpleModelTree keeps families keyed
 * by name. Name lookups and free-name checks ignore case throughout. Renames erase an entry and
 * reinsert it under the new key after renaming the object, so the key and the object's own name
 * stay equal. ModelFamilyConfig picks a data source through a fixed fallback order and reports
 * which one was used.
 */
#include "analysis/store/model_tree.h"

#include <stdexcept>

#include "analysis/store/family_config.h"
#include "analysis/store/run_outcome_record.h"
#include "analysis/store/store_names.h"
#include "platform/oleaut/assertion.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

ConcreteModel::ConcreteModel(std::wstring displayName, std::wstring clusterGUID, ModelFamily* family,
                             SingleClusterPtr definition, SerializerPtr serializer)
    : displayName_(std::move(displayName)),
      clusterGUID_(std::move(clusterGUID)),
      family_(family),
      definition_(std::move(definition)),
      serializer_(std::move(serializer)) {
  // The ordering text comes from the definition's display name when there is a definition, else
  // from the given display name; ClusterOrder sorts on it.
  orderingText_ = definition_ ? definition_->displayName(displayName_, -1) : displayName_;
}

void ConcreteModel::setDisplayName(std::wstring name) {
  displayName_ = std::move(name);
  // With a non-empty definition the ordering text keeps the definition's text, so renaming does
  // not move the cluster in sorted order.
  if (isEmptyDefinition(definition_)) orderingText_ = displayName_;
}

// Every training query below goes through here, so a model without a serializer throws logic_error
// rather than dereferencing null.
Serializer& ConcreteModel::serializer() const {
  if (!serializer_) throw std::logic_error("The cluster model has no serializer");
  return *serializer_;
}

bool ConcreteModel::isTrained() const { return serializer().hasLearningResults(); }

// Stops at the first source that allows classifying: learning results, then any enabled rule, then
// any precedent. Columns are loaded first because rule loading takes them; no raw columns are
// passed.
bool ConcreteModel::canClassify() const {
  if (isTrained()) return true;
  ModelColumns columns;
  serializer().loadModelColumns(columns);
  EventRuleList rules;
  serializer().loadTrainingRules(rules, columns, nullptr);
  if (rules.hasEnabledRule()) return true;
  PrecedentSet precedents;
  serializer().loadPrecedents(precedents);
  return !precedents.empty();
}

void ConcreteModel::resetTraining() {
  // A family gets to handle the reset; this family's handler just calls clearTraining, as does the
  // branch without a family.
  if (family_)
    family_->resetClusterTraining(*this);
  else
    clearTraining();
}

void ConcreteModel::clearTraining() {
  // The outcome of the last training tells of the baseline about to go: it goes first, so that a
  // cut anywhere below leaves no record speaking of what is gone.
  if (family_) removeRunOutcome(family_->folderPath(), *this);
  // Classification results for this cluster go next, and the learning results are cleared last,
  // with commit making the clear reach the store.
  removeFromClassifications();
  serializer().clearLearningResults();
  serializer().commit();
}

void ConcreteModel::removeFromClassifications() {
  if (!family_) return;
  for (auto it = family_->classificationsBegin(); it != family_->classificationsEnd(); ++it)
    it->second->deleteClusterResults(*this, false);
}

bool ClusterOrder::operator()(const ConcreteModelPtr& a, const ConcreteModelPtr& b) const {
  // Misc clusters sort after all others: a misc, b not gives false; a not, b misc gives true; both
  // misc gives false, so they count as equal.
  if (a->isMiscCluster() || b->isMiscCluster()) return !a->isMiscCluster() && b->isMiscCluster();
  return compareNoCase(a->orderingText(), b->orderingText()) < 0;
}

void ModelFamily::resetTraining() {
  // Clears each model directly rather than through resetClusterTraining.
  for (const ConcreteModelPtr& model : models_) model->clearTraining();
}

void ModelFamily::resetClusterTraining(ConcreteModel& model) { model.clearTraining(); }

bool ModelFamily::renameClassification(ClassificationIterator position, const std::wstring& newName) {
  const std::wstring oldName = position->first;
  // A change only in case skips the free check, so "Weekly" can become "WEEKLY"; any other name
  // held by another classification returns false.
  if (!equalNoCase(oldName, newName) && !isClassificationNameFree(newName)) return false;
  moveClassification(position, newName);
  return true;
}

ModelFamily::ClassificationIterator ModelFamily::moveClassification(ClassificationIterator position,
                                                                    const std::wstring& newName) {
  // The pointer is copied out before erase, since erase invalidates position and would drop the
  // map's reference.
  ClassificationPtr report = position->second;
  classifications_.erase(position);
  report->setName(newName);
  return classifications_.insert_or_assign(newName, std::move(report)).first;
}

std::wstring ModelFamily::uniqueClassificationName(const std::wstring& prefix) const {
  return firstFreeNumberedName(prefix, [this](const std::wstring& n) { return isClassificationNameFree(n); });
}

std::wstring ModelFamily::clusterName(const SingleClusterPtr& definition) const {
  // Without a definition the cluster takes the family name alone.
  return definition ? definition->displayName(name(), 12) : name();
}

std::wstring shownClusterName(const ConcreteModel& model) {
  ModelFamily* family = model.family();
  return family && family->hasTypeName() ? family->name() : model.displayName();
}

bool ModelFamily::isClassificationNameFree(const std::wstring& candidate) const {
  for (const auto& [existing, report] : classifications_)
    if (equalNoCase(existing, candidate)) return false;
  return true;
}

// Checks only the last model, so this relies on a misc cluster always sorting last.
bool ModelFamily::hasMiscCluster() const { return !models_.empty() && (*models_.rbegin())->isMiscCluster(); }

bool ModelFamily::hasClusterWithDefinition(const SingleCluster& definition) const {
  for (const ConcreteModelPtr& model : models_)
    if (!model->isMiscCluster() && model->singleCluster()->equals(definition)) return true;
  return false;
}

ModelFamily::ModelIterator ModelFamily::findClusterForDefinition(const SingleClusterPtr& definition,
                                                                const std::wstring& miscText) const {
  // An empty definition or a non-empty misc text means the misc cluster is wanted, which is the
  // last model or end when there is none.
  if (!isEmptyDefinition(definition) && miscText.empty()) {
    for (auto it = models_.begin(); it != models_.end(); ++it)
      if (!(*it)->isMiscCluster() && (*it)->singleCluster()->equals(*definition)) return it;
    return models_.end();
  }
  return hasMiscCluster() ? std::prev(models_.end()) : models_.end();
}

// Matches the text against each cluster's GUID, ignoring case, not against its display name.
ModelFamily::ModelIterator ModelFamily::findClusterByName(const std::wstring& text) const {
  for (auto it = models_.begin(); it != models_.end(); ++it)
    if (equalNoCase((*it)->clusterGUID(), text)) return it;
  return models_.end();
}

ModelFamily::ClassificationIterator ModelFamily::findClassification(const std::wstring& wanted) {
  for (auto it = classifications_.begin(); it != classifications_.end(); ++it)
    if (equalNoCase(it->first, wanted)) return it;
  return classifications_.end();
}

EventFilterClausePtr ModelFamily::buildMiscClusterFilter() const {
  EventFilterClausePtr group = makeGroupingClause(kFilterNotOr);
  auto* children = dynamic_cast<EventFilterGroupingBase*>(group.get());
  for (const ConcreteModelPtr& model : models_)
    if (!model->isMiscCluster())
      if (EventFilterClausePtr filter = model->singleCluster()->buildFilter()) children->add(std::move(filter));
  return group;
}

RenameResult SimpleModelTree::renameModel(FamilyIterator position, const std::wstring& newName) {
  RenameResult verdict = checkRename(position, newName);
  if (verdict.renamed()) moveFamily(position, newName);
  return verdict;
}

RenameResult SimpleModelTree::checkRename(FamilyIterator position, const std::wstring& newName) const {
  using Outcome = RenameResult::Outcome;
  // Checks run in order: empty or identical name is Unchanged, then the store-name rules, then a
  // case-insensitive clash with any existing model.
  if (newName.empty() || newName == position->first) return {Outcome::Unchanged, {}};
  if (std::wstring refusal = newStoreNameRefusal(newName, "model"); !refusal.empty())
    return {Outcome::InvalidName, std::move(refusal)};
  if (!isNameFree(newName))
    return {Outcome::NameTaken, L"Model with the name '" + newName + L"' already exists."};
  return {Outcome::Renamed, {}};
}

SimpleModelTree::FamilyIterator SimpleModelTree::moveFamily(FamilyIterator position, const std::wstring& newName) {
  // Same erase and reinsert as for classifications, so the family's own name and its map key stay
  // equal.
  ORVANE_ASSERT(position != families_.end() && position->second);
  ModelFamilyPtr family = position->second;
  families_.erase(position);
  family->rename(newName);
  return families_.insert_or_assign(newName, std::move(family)).first;
}

std::wstring SimpleModelTree::uniqueModelName(const std::wstring& prefix) const {
  return firstFreeNumberedName(prefix, [this](const std::wstring& n) { return isNameFree(n); });
}

bool SimpleModelTree::isNameFree(const std::wstring& candidate) const {
  for (const auto& [existing, family] : families_)
    if (equalNoCase(existing, candidate)) return false;
  return true;
}

std::pair<bool, std::int32_t> ModelFamilyConfig::loadDataSourceFor(DataSourceDescription& description,
                                                                   bool forTraining, const Classification* report) {
  std::int32_t origin = kSourceOriginNone;
  // Training first tries the training-only source; classification tries the classification-only
  // source.
  bool found = forTraining ? loadDataSource(description, true, false, report)
                           : loadDataSource(description, false, true, report);
  if (found) origin = forTraining ? kSourceOriginTraining : kSourceOriginClassification;
  // Both kinds then fall back to the shared source; only classification falls further to the
  // training source, reported as the training fallback.
  if (!found && (found = loadDataSource(description, true, true, report))) origin = kSourceOriginShared;
  if (!found && !forTraining && (found = loadDataSource(description, true, false, report)))
    origin = kSourceOriginTrainingFallback;
  // Address lists are loaded whether or not a source was found; a miss returns false with the none
  // origin.
  loadAddressLists(description.interfaceChecker);
  return {found, found ? origin : kSourceOriginNone};
}

}  // namespace orvane
