// DataSourceController: the data-source page of a model family (its training events, on the
// "Baseline Settings" node) or of a report (the events it classifies). The upper pane of the
// page's splitter is a PropertyList with the kind of source and its details, the lower pane a
// DotfieldView listing the columns of the chosen table or file.
//
// There is no apply step: each accepted choice of a table or file, each change of the CSV
// header flag and of the clock a firewall log's device keeps ("Device clock", shown with the log
// kinds and with every kind of a family whose log is kept in a table), is written at once into the family configuration as the entry of the page's
// purpose. A table or file that lacks a column the model needs, a log the reader cannot parse,
// or a path (typed or chosen) that names no file, is refused with a message, the item returns to
// its previous value and nothing is written; a stopped W3C conversion leaves the item naming
// the copy the stored source reads. Passwords reach the family configuration, which keeps them in the credentials file
// only; the page shows them masked.
//
// The items and their ids are listed in data_source_items.h.
//
// Owned by a shared pointer (the observers hold weak references). The family must outlive the
// controller. Handlers let database and reader errors pass, for the observer to show; what was
// saved before stays saved. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/interface_checker.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"
#include "console/pages/data_source/data_source_items.h"
#include "console/pages/data_source/data_source_kinds.h"

class QWidget;

namespace orvane {

class DataSourceController : public AbstractController, public DataFilterPopupHandler {
 public:
  // report: the report whose source the page shows, none for the family's training source.
  DataSourceController(ModelFamily& family, ClassificationPtr report, bool forTraining);

  // control: the page's RichSplitter. Fills both panes from the stored source.
  void Populate(const ComPtr<Dispatch>& control) override;
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnPathChanged(const ComPtr<Dispatch>& item) override;
  // The server, database and table lists; refusals raise std::runtime_error with the page's text.
  Variant OnDropdownRequest(const ComPtr<Dispatch>& item) override;
  // The trusted popups run the trusted-interface dialog and save the family's address lists on
  // OK; the text stays as it was.
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) override;

  // The lower pane of splitter becomes the structure list, its first column widthId wide.
  void SetupTableStructureView(Dispatch& splitter, std::uint32_t widthId);
  // The lower pane shows something else (a report's results), which no change of the source
  // touches, until SetupTableStructureView makes it the structure list again.
  void DetachStructureView();
  // Loads the stored source again and lists its columns.
  void ShowTableStructure();

  // The columns the model needs, by name.
  const std::map<std::wstring, FieldType>& modelColumnTypes() const noexcept { return modelColumnTypes_; }
  std::int32_t storedLogFormat() const noexcept { return storedLogFormat_; }
  const ComPtr<Dispatch>& propertyList() const noexcept { return propertyList_; }
  const ComPtr<Dispatch>& structureView() const noexcept { return structureView_; }

 private:
  // building (data_source_building.cpp); stored: the stored source, null when none was found
  void BuildPage(Dispatch& categories);
  void addDatabaseItems(Dispatch& details, const DataSourceDescription* stored);
  // kind: CSV or W3C.
  void addTextFileItems(Dispatch& details, SourceKind kind, const DataSourceDescription* stored);
  void addFirewallLogItems(Dispatch& details, const DataSourceDescription* stored);
  // The clock of a firewall log's device, the stored one chosen.
  void addDeviceClockItem(Dispatch& details, const DataSourceDescription* stored);
  // Whether a source of the kind is read as a firewall log, whose device keeps a clock.
  bool readsDeviceClock(SourceKind kind) const;
  // Switches on the items of the kind (and a trusted popup the family's stored log offers), the
  // others off.
  void showItemsOfKind(Dispatch& details, SourceKind kind);

  // loading and saving (data_source_controller.cpp)
  bool loadStoredSource(DataSourceDescription& description);
  void loadModelColumnTypes();
  void showStoredStructure(const DataSourceDescription& description);
  void SaveDatabaseSource(std::shared_ptr<AdoConnectionString> connection, const std::wstring& table);
  void SaveLogSource(const std::wstring& path, std::int32_t variety);
  void saveDescription(DataSourceDescription& description);
  QWidget* listWindow() const;
  void warn(const std::wstring& caption, const std::wstring& text) const;

  // changes (data_source_changes.cpp)
  bool changeKind(Dispatch& details, SourceKind kind);
  bool changeTable(const ComPtr<Dispatch>& item);
  bool changeCsvHeader(Dispatch& details, bool header);
  // Keeps the chosen clock for the log, and saves the stored source with it at once.
  bool changeDeviceClock(const ComPtr<Dispatch>& item);
  bool acceptFields(const FieldDescriptors& fields, const std::wstring& name, const ComPtr<Dispatch>& item);
  bool acceptTextFile(Dispatch& details, const ComPtr<Dispatch>& item, const std::wstring& file,
                      std::shared_ptr<TextConnString> connection, std::int32_t headerId);
  bool acceptLogFile(Dispatch& details, const ComPtr<Dispatch>& item, const FirewallLogFormat& format,
                     const std::wstring& path);
  void refusePath(const ComPtr<Dispatch>& item);
  bool hasStructure() const;
  // The columns of the chosen table or file in the structure list, or none; nothing while the
  // list is detached.
  void showStructureRows(FieldDescriptors fields);
  void clearStructureRows();
  // The copy of a W3C log the stored source reads; none when it reads no such copy.
  std::optional<std::wstring> storedW3CCopy();

  // discovery (data_source_discovery.cpp)
  std::vector<std::wstring> sqlServerChoices(Dispatch& details, std::int32_t id, std::int32_t& select);
  std::vector<std::wstring> tableChoices(Dispatch& details, std::int32_t id);

  ModelFamily& family_;
  ClassificationPtr report_;
  bool forTraining_;
  bool purposeVisible_ = false;
  std::map<std::wstring, FieldType> modelColumnTypes_;
  ComPtr<Dispatch> propertyList_;
  ComPtr<Dispatch> structureView_;
  bool structureDetached_ = false;
  // Internal and external interface names of each log kind.
  struct InterfaceNames {
    std::vector<std::wstring> internal, external;
  };
  std::map<SourceKind, InterfaceNames> interfaceNames_;
  CInterfaceChecker interfaceChecker_;
  std::int32_t storedLogFormat_ = 0;
  ColumnMappingData columnMapping_;
  // The clock of the log's device in its stored form, saved with every log source the page saves.
  std::wstring deviceClock_;
  // The last accepted value of each path and table item, which a refused change returns to.
  std::map<std::int32_t, std::wstring> acceptedValues_;
};

// The connection of a database kind as the details category shows it; null for any other kind.
std::shared_ptr<AdoConnectionString> connectionFromPage(Dispatch& details, SourceKind kind);
// The category of a page item.
ComPtr<Dispatch> parentCategory(Dispatch& item);
// Each name followed by ";".
std::wstring joinNames(const std::vector<std::wstring>& names);
// What an address-list cell shows: the entries in the dialog's order, "; " between them
// ("10.0.0.1-10.0.0.9; 192.168.0.0/255.255.0.0; Inside"); "" for none.
std::wstring addressListText(const IPMatchList& list);
// The message listing every column the model needs (string 399).
std::wstring incompatibleStructureText(const std::wstring& table, const std::map<std::wstring, FieldType>& columns);

}  // namespace orvane
