/*
 * Implements the two forwarding serializers: each DisconnectedXmlSerializer call builds a fresh
 * XmlSerializer on the kept path with the kept flags, runs one section call on it inside saving()
 * or loading(), and lets it go. Every public save or load is a one-line lambda handed to one of
 * these two helpers, so opening, committing and locking live only there. CompoundXMLSerializer
 * needs only its constructor here, which checks the family serializer after both members have been
 * built.
 */
#include "analysis/store/forwarding_serializers.h"

#include <stdexcept>

#include "analysis/store/xml_serializer.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/path.h"

namespace orvane {

// Each call opens its own document, so two saves in a row mean two openings and two commits, with
// nothing shared between them.
template <typename Save>
void DisconnectedXmlSerializer::saving(Save save) {
  // The same create and failIfExists flags are passed on every opening, not just the first, so
  // they govern each call alike.
  XmlSerializer document(path_, create_, failIfExists_);
  save(document);
  // Reached only when save returned normally; if it throws, the exception leaves before commit and
  // the opened document is dropped uncommitted.
  document.commit();
}

// The return type is deduced from the lambda, so void loads give void and value loads such as the
// publication mark or stamp come back unchanged; no commit is ever called here.
template <typename Load>
auto DisconnectedXmlSerializer::loading(Load load) {
  // The side files of the version read stay until the load is done (XmlDocument::save).
  const FolderLock reading(parentFolder(path_), FolderLock::Mode::Shared);
  // Declared after the lock, so the document is destroyed first and the shared lock is held until
  // it is fully gone.
  XmlSerializer document(path_, create_, failIfExists_);
  return load(document);
}

void DisconnectedXmlSerializer::saveModelColumns(const ModelColumns& c) {
  saving([&](XmlSerializer& d) { d.saveModelColumns(c); });
}
void DisconnectedXmlSerializer::saveSequenceSettings(const SequenceSettings& s) {
  saving([&](XmlSerializer& d) { d.saveSequenceSettings(s); });
}
void DisconnectedXmlSerializer::saveTrainingSettings(const TrainingSettings& s) {
  saving([&](XmlSerializer& d) { d.saveTrainingSettings(s); });
}
void DisconnectedXmlSerializer::saveTrainingFilters(EventFilterClausePtr f) {
  saving([&](XmlSerializer& d) { d.saveTrainingFilters(f); });
}
void DisconnectedXmlSerializer::saveModelStatistics(const ModelStatistics& s) {
  saving([&](XmlSerializer& d) { d.saveModelStatistics(s); });
}
void DisconnectedXmlSerializer::saveBasisEventsList(const LearningResults& results,
                                                    const CompiledEventList& basisEvents,
                                                    const ModelStatistics& statistics, const std::vector<float>& x,
                                                    const std::vector<float>& y, const std::vector<float>& z) {
  // All six arguments go to one XmlSerializer call, so results, basis events, statistics and the
  // three weight lists land in a single commit.
  saving([&](XmlSerializer& d) { d.saveBasisEventsList(results, basisEvents, statistics, x, y, z); });
}
void DisconnectedXmlSerializer::saveTrainingRules(const EventRuleList& r) {
  saving([&](XmlSerializer& d) { d.saveTrainingRules(r); });
}
void DisconnectedXmlSerializer::savePrecedents(const PrecedentSet& p) {
  saving([&](XmlSerializer& d) { d.savePrecedents(p); });
}
void DisconnectedXmlSerializer::saveTraining(const ModelStatistics& statistics, const LearningResults& results,
                                             const CompiledEventList& basisEvents, const PrecedentSet& precedents,
                                             const std::wstring& publication, const TrainingStamp& stamp) {
  // Maps to saveTrainedSections, writing every trained section and the stamp (an empty stamp when
  // the caller omits it) in one opening and one commit.
  saving([&](XmlSerializer& d) {
    d.saveTrainedSections(statistics, results, basisEvents, precedents, publication, stamp);
  });
}
void DisconnectedXmlSerializer::saveTrainingPublication(const std::wstring& mark) {
  saving([&](XmlSerializer& d) { d.saveTrainingPublication(mark); });
}
void DisconnectedXmlSerializer::saveTrainingStamp(const TrainingStamp& stamp) {
  saving([&](XmlSerializer& d) { d.saveTrainingStamp(stamp); });
}
void DisconnectedXmlSerializer::saveProperties3D(std::int32_t chart, const Properties3D& v) {
  saving([&](XmlSerializer& d) { d.saveProperties3D(chart, v); });
}
void DisconnectedXmlSerializer::saveCustomSchemas(const std::wstring& folder, const CustomSchemaMap& s) {
  saving([&](XmlSerializer& d) { d.saveCustomSchemas(folder, s); });
}
void DisconnectedXmlSerializer::clearLearningResults() {
  // Goes through saving, not loading, because clearing changes the document and must be committed.
  saving([&](XmlSerializer& d) { d.clearLearningResults(); });
}

void DisconnectedXmlSerializer::loadModelColumns(ModelColumns& c) {
  loading([&](XmlSerializer& d) { d.loadModelColumns(c); });
}
void DisconnectedXmlSerializer::loadSequenceSettings(SequenceSettings& s) {
  loading([&](XmlSerializer& d) { d.loadSequenceSettings(s); });
}
void DisconnectedXmlSerializer::loadTrainingSettings(TrainingSettings& s) {
  loading([&](XmlSerializer& d) { d.loadTrainingSettings(s); });
}
void DisconnectedXmlSerializer::loadTrainingFilters(EventFilterClausePtr& f, const ModelColumns& c,
                                                    const RawColumnSet* r) {
  loading([&](XmlSerializer& d) { d.loadTrainingFilters(f, c, r); });
}
void DisconnectedXmlSerializer::loadModelStatistics(const ModelColumns& c, ModelStatistics& s, bool trainingRun) {
  loading([&](XmlSerializer& d) { d.loadModelStatistics(c, s, trainingRun); });
}
void DisconnectedXmlSerializer::loadBasisEventsList(const ModelStatistics& s, LearningResults& r,
                                                    CompiledEventList& b) {
  loading([&](XmlSerializer& d) { d.loadBasisEventsList(s, r, b); });
}
void DisconnectedXmlSerializer::loadCoordinateWeights(std::vector<float>& x, std::vector<float>& y,
                                                      std::vector<float>& z) {
  loading([&](XmlSerializer& d) { d.loadCoordinateWeights(x, y, z); });
}
// Statistics, results and basis events are read from one opening under one lock, so they come from
// the same version of the file rather than from three separate reads.
void DisconnectedXmlSerializer::loadTraining(const ModelColumns& c, ModelStatistics& s, LearningResults& r,
                                             CompiledEventList& b) {
  loading([&](XmlSerializer& d) { d.loadTraining(c, s, r, b); });
}
void DisconnectedXmlSerializer::loadTrainingRules(EventRuleList& r, const ModelColumns& c, const RawColumnSet* raw) {
  loading([&](XmlSerializer& d) { d.loadTrainingRules(r, c, raw); });
}
void DisconnectedXmlSerializer::loadPrecedents(PrecedentSet& p) {
  loading([&](XmlSerializer& d) { d.loadPrecedents(p); });
}
void DisconnectedXmlSerializer::loadProperties3D(std::int32_t chart, Properties3D& v) {
  loading([&](XmlSerializer& d) { d.loadProperties3D(chart, v); });
}
void DisconnectedXmlSerializer::loadCustomSchemas(const std::wstring& folder, CustomSchemaMap& s) {
  loading([&](XmlSerializer& d) { d.loadCustomSchemas(folder, s); });
}
std::wstring DisconnectedXmlSerializer::loadTrainingPublication() {
  // The lambda captures nothing and returns the value, which loading passes back to the caller.
  return loading([](XmlSerializer& d) { return d.loadTrainingPublication(); });
}
TrainingStamp DisconnectedXmlSerializer::loadTrainingStamp() {
  return loading([](XmlSerializer& d) { return d.loadTrainingStamp(); });
}
bool DisconnectedXmlSerializer::hasLearningResults() {
  return loading([](XmlSerializer& d) { return d.hasLearningResults(); });
}

// Uses the caller's flags, not the kept ones, and takes no folder lock; the caller owns the
// document and its saving.
std::shared_ptr<XmlDocument> DisconnectedXmlSerializer::openDocument(bool create, bool failIfExists) const {
  return std::make_shared<XmlSerializer>(path_, create, failIfExists);
}

// The cluster part is always opened with create and failIfExists both false, whatever flags the
// family serializer was built with.
CompoundXMLSerializer::CompoundXMLSerializer(SerializerPtr familySerializer, std::wstring clusterDocumentPath)
    : family_(std::move(familySerializer)), cluster_(std::move(clusterDocumentPath), false, false) {
  // The members are initialized before this check, so the cluster path has already been moved when
  // the exception is thrown.
  if (!family_) throw std::invalid_argument("A cluster serializer needs the family serializer");
}

}  // namespace orvane
