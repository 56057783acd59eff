// The analysis configuration of a family made from a built-in model type: its analysis schemas
// (script components of the family's document) switched on and off and set up on the
// "Baseline Settings" page, below the page's own categories. The schemas add their own items
// through setupConfigUI; the page keeps the schemas' saved values in step with the user's
// changes and stores them in the family's document. Every id here is above 2000.
//
// A schema's items must carry the ids the page expects (consecutive from the first free one,
// as many as setupConfigUI reports); an item missing at its id is reported and its id is not
// handed to the schema. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"
#include "console/pages/baseline/list_file_editor.h"
#include "platform/script/object_binding.h"

namespace orvane {

// Binds a schema by its moniker and puts its saved values.
using SchemaBinding = std::function<ComPtr<Dispatch>(const ScriptObjectSettings&)>;



class AnalysisConfigurationController final : public AbstractController, public DataFilterPopupHandler {
 public:
  static constexpr std::int32_t kSequenceCategory = 2001;

  AnalysisConfigurationController(ModelFamilyPtr family, std::wstring modelsFolder, SchemaBinding bind,
                                  std::function<bool(const orvane::ListFileEditing&)> editList);

  void Populate(const ComPtr<Dispatch>&) override {}
  // Adds the categories below the page's own (nothing for a family without a type name).
  void AttachToSplitter(Dispatch& splitter);
  void BuildCategories(Dispatch& categories);

  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override;
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override { return scanItemChanged(item); }
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override { return scanItemChanged(item); }
  bool OnStringChanged(const ComPtr<Dispatch>& item) override { return scanItemChanged(item); }
  bool OnPathChanged(const ComPtr<Dispatch>& item) override;
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) override;

  // The distinct values of a column of the family's training source, offered when a port list
  // is edited as a column's values; the source's loader unless set.
  using ColumnValues = std::function<std::vector<std::wstring>(const std::wstring& column)>;
  void setColumnValues(ColumnValues values);

  std::int32_t knownPortsId() const { return knownPortsId_; }
  std::int32_t localAddressesId() const { return localAddressesId_; }
  std::int32_t publicPortsId() const { return publicPortsId_; }
  std::int32_t firstScriptId() const { return firstScriptId_; }
  std::int32_t scanCategoryId() const { return scanCategoryId_; }
  std::int32_t secondScriptId() const { return secondScriptId_; }

 private:
  CustomSchemaMap loadSchemas() const;
  void saveSchemas(CustomSchemaMap& schemas) const;
  // Stores what the schema says it keeps as the saved values of the entry.
  void keepSchemaValues(Dispatch& schema, std::size_t entry);
  // Calls setupConfigUI and checks the ids of the items it added; the next free id.
  std::int32_t setUpSchemaItems(Dispatch& schema, Dispatch& category, const Variant& flag, std::int32_t first);
  bool scanItemChanged(const ComPtr<Dispatch>& item);
  ComPtr<Dispatch> popupAction();

  ModelFamilyPtr family_;
  std::wstring modelsFolder_;
  SchemaBinding bind_;
  std::function<bool(const orvane::ListFileEditing&)> editList_;
  ColumnValues columnValues_;
  ComPtr<Dispatch> categories_;
  ComPtr<Dispatch> firstSchema_;
  ComPtr<Dispatch> thirdSchema_;
  std::int32_t placeholderId_ = 0;
  std::int32_t internalInterfacesId_ = 0;
  std::int32_t knownPortsId_ = 0;
  std::int32_t localAddressesId_ = 0;
  std::int32_t publicPortsId_ = 0;
  std::int32_t firstScriptId_ = 0;
  std::int32_t scanCategoryId_ = 0;
  std::int32_t secondScriptId_ = 0;
  std::set<std::int32_t> acceptedIds_;
};

}  // namespace orvane
