/*
 * Implements CModel's members and the two argument checks that the text and folder setters share.
 * Setters check their Variant before touching any state. setName opens the family once, to copy
 * its columns and training settings. dataSource, copyClassifiedData and the trained-data members
 * work from name_ and modelFolder_ afresh on each call. copyClassifiedData calls tokenizeData by
 * name on this object for each row, and hands each row to the classification target.
 */
#include "automation/model_object.h"

#include <stdexcept>

#include "analysis/store/cluster_training_publication.h"
#include "analysis/store/settings_paths.h"
#include "automation/classification_target.h"
#include "automation/data_source_object.h"
#include "automation/dictionary_tables.h"
#include "automation/model_family_access.h"
#include "automation/trained_cluster_data.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/script/ado_objects.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"

namespace orvane {

std::wstring requiredText(const Variant& value) {
  // Deref first, so an argument passed by reference is checked for the value it points to.
  const Variant& v = value.deref();
  if (v.isEmptyOrNull() || v.isNullText()) throw ComError(E_INVALIDARG);
  // A non-text value goes through toText, and a conversion that yields "" is refused just like an
  // empty text.
  std::wstring text = v.vt() == VT_BSTR ? v.bstr() : toText(v);
  if (text.empty()) throw ComError(E_INVALIDARG);
  return text;
}

std::wstring requiredModelsFolderPath(const Variant& value) {
  std::wstring path = requiredText(value);
  if (!isInModelsFolder(path))
    throw ComError(E_INVALIDARG,
                   L"'" + path + L"' is not inside the models folder: model folders and databases are kept there only.");
  return path;
}

Variant CModel::tokenizeData(const Variant& ds, const Variant& jetTarget) {
  ComPtr<Dispatch> source = dispatchOf(ds);
  if (!source) throw ComError(E_INVALIDARG);
  const ComPtr<ado::Connection> connection = connectionBehind(dispatchOf(jetTarget));
  // A DataSource of this process is read directly; any other object by name.
  CDataSource* own = getInProcInstance(source.get());
  DataSource* stream = own ? own->source().get() : nullptr;
  const std::vector<float> tokens = tokenizeRow(
      columns_,
      [&](const std::wstring& column) {
        try {
          return stream ? stream->getValue(column) : callMethod(*source, L"getValue", {Variant(column)});
        } catch (const ComError& e) {
          throw ComError(e.hr());  // the source has had its say; no second message
        }
      },
      connection.get());
  // One VT_R4 element per token from index 0, so an empty token list gives an empty array.
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(tokens.size()), VT_R4);
  for (std::size_t i = 0; i < tokens.size(); ++i) array.data()[i] = Variant(tokens[i]);
  return Variant::fromArray(std::move(array));
}

void CModel::setName(const Variant& value) {
  const std::wstring text = requiredText(value);
  // name_ is assigned last, so a failed lookup or load leaves the previous name in place.
  auto family = findModelFamily(text, modelFolder_);
  family->loadModelColumns(columns_);
  family->loadTrainingSettings(settings_);
  name_ = text;
}

Variant CModel::namedParameter(const Variant&) const { return Variant(); }

Variant CModel::dataSource(const Variant& clusterGuid, std::int32_t, std::int32_t) {
  auto family = findModelFamily(name_, modelFolder_);
  const Variant& key = clusterGuid.deref();
  std::optional<std::wstring> cluster;
  // VT_ERROR is how an omitted optional argument arrives in automation, so it counts like null or
  // EMPTY and selects the whole source.
  if (!key.isEmptyOrNull() && !key.isNullText() && key.vt() != VT_ERROR) cluster = toText(key);
  std::shared_ptr<DataSource> source = family->openTrainingSource(cluster);
  if (!source) return Variant::fromDispatch(nullptr);
  return Variant::fromDispatch(ComPtr<Unknown>(makeCom<CDataSource>(std::move(source))));
}

void CModel::copyClassifiedData(const Variant& ds, const Variant& target, std::int32_t updateDictionaries) {
  // The source is held for the whole loop; the rows are read and advanced through it, while ds
  // itself is passed on to tokenizeData and the target.
  const HeldDataSource held(ds);
  DataSource& source = *held;
  CClassificationTarget& into = resolveClassificationTargetArgument(target);
  const ComPtr<ado::Connection> connection = into.storeConnection();
  // The tables exist before the first row, so each row's tokenizing can count into them.
  createDictionaryTables(columns_, connection.get());
  // tokenizeData is reached through dispatch and takes its target as a script object, so the
  // store's connection is wrapped once, outside the loop.
  const Variant scriptConnection = Variant::fromDispatch(ComPtr<Unknown>(scriptableConnection(connection)));
  while (!source.atEof()) {
    // A copy of a large training source is long native work: it ends when its caller's run stops.
    throwIfInterruptionRequested();
    Variant tokens;
    if (updateDictionaries != 0) {
      try {
        // Called by name with the caller's own ds, so tokenizeData reads the current row of the
        // same source that the loop advances.
        tokens = callMethod(*this, L"tokenizeData", {ds, scriptConnection});
      } catch (const ComError&) {
        tokens = Variant();  // the row goes on without tokens; the failure was reported
      }
    }
    // tokens stays EMPTY when updateDictionaries is 0 or tokenizing failed.
    into.startNewSequence(ds, tokens);
    source.moveNext(false);
  }
}

void CModel::saveTrainedClusterData(const std::wstring& clusterKey, const std::wstring& dataVariety,
                                    const Variant& rsData) {
  // During a training the data waits beside the cluster's, to be published with its new model.
  const std::wstring path =
      trainedDataWritePath(trainedClusterDataPath(modelFolder_, name_, clusterKey, dataVariety), clusterKey);
  // Checked before anything is written, so a wrong argument leaves the existing file untouched.
  const ComPtr<ado::Recordset> recordset = recordsetBehind(dispatchOf(rsData));
  if (!recordset) throw ComError(E_POINTER);
  recordset->save(path, ado::adPersistXML);
}

Variant CModel::loadTrainedClusterData(const std::wstring& clusterKey, const std::wstring& dataVariety) {
  // The read path is chosen the same way as the write path, so data saved during a publication is
  // found by load and has.
  const std::wstring path =
      trainedDataReadPath(trainedClusterDataPath(modelFolder_, name_, clusterKey, dataVariety), clusterKey);
  // Checked before any ADO object is made; the runtime_error reaches the caller as E_FAIL.
  if (!fileExists(path)) throw std::runtime_error("Data file is missing");
  ComPtr<Dispatch> recordset = createAdoObject(L"ADODB.Recordset");
  // The MSPersist provider reads the persisted XML file back into a keyset cursor with
  // batch-optimistic locking.
  callMethod(*recordset, L"Open",
             {Variant(path), Variant(L"Provider=MSPersist;"), Variant(std::int32_t{ado::adOpenKeyset}),
              Variant(std::int32_t{ado::adLockBatchOptimistic}), Variant(std::int32_t{-1})});
  return Variant::fromDispatch(ComPtr<Unknown>(recordset));
}

std::int32_t CModel::hasTrainedClusterData(const std::wstring& clusterKey, const std::wstring& dataVariety) {
  // -1 and 0 are the automation forms of true and false.
  return fileExists(trainedDataReadPath(trainedClusterDataPath(modelFolder_, name_, clusterKey, dataVariety), clusterKey))
             ? -1
             : 0;
}

// A refused path throws before the assignment, so modelFolder_ keeps its old value.
void CModel::setModelFolder(const Variant& value) { modelFolder_ = requiredModelsFolderPath(value); }

}  // namespace orvane
