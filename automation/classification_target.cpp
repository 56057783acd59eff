/*
 * Builds and manages the per-cluster classified-events store behind a ClassificationTarget.
 * store() and startNewSequence set it up lazily through prepareJetTarget. That routine reads the
 * columns and sequence settings either from the whole-model document or from the cluster's model
 * family, and for a cluster points the store at an UnfinishedResults file. releaseStore closes the
 * store before publishing or dropping that file; clearUp, setRawJetTarget and the destructor all
 * go through it. jetTarget_ points at the owned store or at a lent one, and it alone tells whether
 * a store is set up.
 */
#include "automation/classification_target.h"

#include <stdexcept>

#include "analysis/base/diagnostic_log.h"

#include "analysis/store/results_database_lock.h"
#include "analysis/store/store_loan.h"
#include "analysis/store/unfinished_results.h"
#include "analysis/store/xml_serializer.h"
#include "automation/data_source_object.h"
#include "automation/model_family_access.h"
#include "automation/model_object.h"
#include "automation/schema_sql_statements.h"
#include "platform/com/call_by_name.h"
#include "platform/com/handle_table.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array_vector.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/ado_objects.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

// Prefix of every set-up failure message and of the destructor's log line.
constexpr wchar_t kSource[] = L"OrvaneAutomation.ClassificationTarget: ";

// Exact, case-sensitive comparison; any other spelling is treated as a cluster key.
bool isWholeModel(const std::wstring& clusterGuid) { return clusterGuid == kWholeModelKey; }

std::wstring wholeModelPath(const std::wstring& modelFolder, const std::wstring& modelName, const wchar_t* suffix) {
  return concatPath(modelFolder, checkResultName(modelName)) + suffix;
}

// EMPTY, NULL, the null text and VT_ERROR (an omitted argument) all give empty text; other values
// are converted to text.
std::wstring optionalText(const Variant& value) {
  const Variant& v = value.deref();
  if (v.isEmptyOrNull() || v.isNullText() || v.vt() == VT_ERROR) return {};
  return v.vt() == VT_BSTR ? v.bstr() : toText(v);
}

// A std::runtime_error, which the method guard turns into E_FAIL; the wide message is carried as
// UTF-8 because the exception holds a narrow string.
void fail(const wchar_t* what) { throw std::runtime_error(toUtf8(std::wstring(kSource) + what)); }

}  // namespace

// Publishes whatever an owned store wrote. Failures are only logged, because an exception leaving
// a destructor would terminate the process.
CClassificationTarget::~CClassificationTarget() {
  try {
    releaseStore(true);
  } catch (const std::exception& e) {
    // A script that never released its target has no one to tell: the previous results stay.
    debugLogText(std::wstring(kSource) + L"the results were not published: " + fromUtf8(e.what()));
  }
}

void CClassificationTarget::releaseStore(bool publish) {
  // The store first: its connection must be closed before its file is published or removed.
  ownedStore_.reset();
  // Cleared for a lent store too, which this object never deletes.
  jetTarget_ = nullptr;
  // Moved to a local so the member is cleared even if publish throws; an unpublished file is
  // dropped when the local goes out of scope.
  const std::unique_ptr<UnfinishedResults> unfinished = std::move(unfinished_);
  if (unfinished && publish) unfinished->publish();
}

void CClassificationTarget::prepareJetTarget() {
  if (modelName_.empty()) fail(L"Model Name has not been specified (see [modelName] property)");
  if (clusterGuid_.empty()) fail(L"Cluster GUID has not been specified (see [clusterGUID] property)");
  if (futureFields_.empty()) fail(L"Future DataSource has not been specified (see [setupSelfFor] method)");

  // Held by pointer so the columns keep their address when ownership moves to storeColumns_ after
  // the store, which refers to them, is built.
  auto columns = std::make_unique<ModelColumns>();
  SequenceSettings sequence;
  std::wstring databasePath, mainTable;
  if (isWholeModel(clusterGuid_)) {
    XmlSerializer document(wholeModelPath(modelFolder_, modelName_, L".sdmm.xml"), false, false);
    document.loadModelColumns(*columns);
    document.loadSequenceSettings(sequence);
    databasePath = wholeModelPath(modelFolder_, modelName_, L".mdb");
    mainTable = modelName_;
  } else {
    auto family = findModelFamily(modelName_, modelFolder_);
    ClusterModelInfo cluster = findClusterModel(*family, clusterGuid_);
    databasePath = clusterDatabasePath(targetFolder_, *cluster.model);
    mainTable = clusterMainTableName(*cluster.model);
    *columns = std::move(cluster.columns);
    sequence = cluster.sequence;
  }
  // Sequences that cannot hold more than one event omit rows: with a maxLength of 1, omitRows is
  // true.
  const bool singleEvents = sequence.isTrivial || sequence.maxLength < 2;
  rawColumns_ = std::make_unique<RawColumnSet>(futureFields_, *columns);
  // A cluster's results are built beside the previous ones, in a file of this target's own, and
  // put over them when the target is released, as a console run's are: a console's run (or
  // another target) publishing meanwhile never pulls the file from under the script, and the
  // results of whichever publishes last stand whole.
  if (!isWholeModel(clusterGuid_))
    unfinished_ = std::make_unique<UnfinishedResults>(databasePath, UnfinishedFile::OfItsOwn);
  ownedStore_ = std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{
      .databasePath = unfinished_ ? unfinished_->path() : databasePath,
      .mainTable = mainTable,
      .columns = *columns,
      .omitRows = singleEvents,
      .rawColumns = rawColumns_.get(),
      .sourceFields = futureFields_,
      .unfinished = unfinished_ != nullptr,
      .names = topmostNames_});
  storeColumns_ = std::move(columns);
  jetTarget_ = ownedStore_.get();
}

ClassifiedEventsInJetDB& CClassificationTarget::store() {
  if (!jetTarget_) prepareJetTarget();
  return *jetTarget_;
}

Variant CClassificationTarget::connection() {
  return Variant::fromDispatch(ComPtr<Unknown>(scriptableConnection(storeConnection())));
}

void CClassificationTarget::startNewSequence(const Variant& ds, const Variant& tokenizedData) {
  // Without a store, the columns are first taken from ds. A failure there is swallowed so that
  // prepareJetTarget's message about the missing DataSource reports it instead.
  if (!jetTarget_) {
    if (futureFields_.empty()) {
      try {
        setupSelfFor(ds);
      } catch (...) {
        // set-up below names what is missing
      }
    }
    prepareJetTarget();
  }
  DataSource& source = resolveDataSourceArgument(ds);
  // An omitted argument becomes EMPTY, which attaches as an empty array and passes zero tokens.
  Variant tokens = tokenizedData.deref().vt() == VT_ERROR ? Variant() : tokenizedData;  // omitted: no tokens
  const SafeArrayVector values = SafeArrayVector::attach(tokens, VT_R4);
  std::vector<float> numbers(static_cast<std::size_t>(values.size()));
  for (std::int64_t i = 0; i < values.size(); ++i) numbers[static_cast<std::size_t>(i)] = values.at(i).r4();
  std::vector<std::wstring> names;
  // The recorded column names are passed in setupSelfFor's order on every call.
  for (const FieldDescriptor& field : futureFields_) names.push_back(field.name);
  jetTarget_->startNewSequence(source, names, numbers.data(), static_cast<std::int32_t>(numbers.size()));
}

// requiredText rejects empty text before assigning, so the old value stays.
void CClassificationTarget::setModelName(const Variant& value) { modelName_ = requiredText(value); }
void CClassificationTarget::setClusterGuid(const Variant& value) { clusterGuid_ = requiredText(value); }
void CClassificationTarget::setModelFolder(const Variant& value) { modelFolder_ = requiredModelsFolderPath(value); }
void CClassificationTarget::setTargetFolder(const Variant& value) { targetFolder_ = requiredModelsFolderPath(value); }

void CClassificationTarget::setStandardTopmostNames(const Variant& basis, const Variant& typical,
                                                    const Variant& reclassified, const Variant& byRule,
                                                    const Variant& impossible) {
  topmostNames_ = {optionalText(basis), optionalText(typical), optionalText(reclassified), optionalText(byRule),
                   optionalText(impossible)};
}

void CClassificationTarget::setupSelfFor(const Variant& ds) {
  // Only an in-process DataSource object with an open source is accepted. The fields replace the
  // old ones only after they have been read in full.
  CDataSource* object = getInProcInstance(dispatchOf(ds).get());
  if (!object || !object->source()) throw ComError(E_INVALIDARG);
  FieldDescriptors fields;
  object->source()->fieldDescriptors(fields);
  futureFields_ = std::move(fields);
}

void CClassificationTarget::clearUp(std::int32_t deleteMdb) {
  // A failure of the last writing is the script's to see, before anything is published.
  if (ownedStore_ && deleteMdb == 0) ownedStore_->finish();
  releaseStore(deleteMdb == 0);
  if (deleteMdb == 0) return;
  std::wstring path;
  // The path is recomputed from the current properties, not taken from the released store.
  if (isWholeModel(clusterGuid_)) {
    path = wholeModelPath(modelFolder_, modelName_, L".mdb");
  } else {
    auto family = findModelFamily(modelName_, modelFolder_);
    path = clusterDatabasePath(targetFolder_, *findClusterModel(*family, clusterGuid_).model);
  }
  // The journal goes with the file, or the next results at its name would get it.
  removeResultsDatabase(path);
}

void CClassificationTarget::runSqlStatements(const std::wstring& wscPath, const Variant& idPrefix,
                                             const Variant& preprocessor) {
  // store() is passed as a callback, so set-up happens only when, and if, the callee asks for the
  // store.
  runSchemaSqlStatements(wscPath, optionalText(idPrefix), dispatchOf(preprocessor), [this]() -> ClassifiedEventsInJetDB& {
    return store();
  });
}

Variant CClassificationTarget::mainTableName() const {
  // Reads without setting a store up.
  return jetTarget_ ? Variant(jetTarget_->mainTableName()) : Variant::nullText();
}

void CClassificationTarget::setMainTableName(const Variant&) { throw ComError(E_NOTIMPL); }

// The handle is narrowed to 32 bits for the script.
std::int32_t CClassificationTarget::inProcClassInstance() { return static_cast<std::int32_t>(handleOf(*this)); }

void CClassificationTarget::setRawJetTarget(std::int64_t loanHandle) {
  ClassifiedEventsInJetDB* lent = nullptr;
  // The handle is resolved before anything is released, so an unknown handle gives E_INVALIDARG
  // and keeps the current store.
  try {
    lent = &lentStoreOfHandle(loanHandle);
  } catch (const std::invalid_argument&) {
    throw ComError(E_INVALIDARG);
  }
  // An owned store is published and closed before the lent one takes its place.
  releaseStore(true);
  jetTarget_ = lent;
}

CClassificationTarget& resolveClassificationTargetArgument(const Variant& argument) {
  const Variant& value = argument.deref();
  if (value.vt() != VT_DISPATCH && value.vt() != VT_UNKNOWN) throw ComError(E_INVALIDARG);
  ComPtr<Dispatch> object = dispatchOf(value);
  if (!object) throw ComError(E_INVALIDARG);
  // An object of this module is used directly. A foreign object must answer the interface, or the
  // call fails with E_NOINTERFACE; it is then asked for its handle by name.
  if (auto* own = dynamic_cast<CClassificationTarget*>(object.get())) return *own;
  if (!object->answers(idl::ClassificationTargetClass::iid)) throw ComError(E_NOINTERFACE);
  const Variant handle = callMethod(*object, L"impl_getInProcClassInstance");
  return objectOfHandle<CClassificationTarget>(toInt64(handle));
}

}  // namespace orvane
