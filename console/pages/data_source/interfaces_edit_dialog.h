// The trusted-interface dialog ("Internal Interfaces", or the caption of the page's row that
// opened it, such as "Trusted IP networks"): edits the trusted and the excluded address lists of
// an interface checker. Each list shows its entries in order (ranges, then addresses with masks, then
// names) and has Add, Edit and Remove; the excluded list edits only its ranges. On OK both
// lists are rebuilt from the rows in row order; Cancel leaves the checker as it was.
//
// Names offered in the entry dialog are the distinct values of a list's names column, read
// once through the loader. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "analysis/datasource/interface_checker.h"
#include "console/pages/data_source/add_interface_dialog.h"

class QGroupBox;
class QTreeWidget;

namespace orvane {

class Classification;
class DistinctValuesLoader;
class ModelFamilyConfig;

// Edits one entry; true on OK. The dialogs' default runs AddInterfaceDialog; tests put their
// own answers in place.
using InterfaceEntryEditor = std::function<bool(InterfaceEntry&, const InterfaceEntryOptions&, QWidget*)>;

class CInterfacesEditDlg : public QDialog {
  Q_OBJECT
 public:
  // title: the caption of the row the user opened the lists from; empty for "Internal Interfaces".
  CInterfacesEditDlg(CInterfaceChecker& checker, DistinctValuesLoader& names, QWidget* parent = nullptr,
                       InterfaceEntryEditor editor = editInterfaceEntry, const std::wstring& title = {});

  QTreeWidget* trustedList() const { return lists_[0]; }
  QTreeWidget* excludedList() const { return lists_[1]; }
  QGroupBox* trustedGroup() const { return trustedGroup_; }

  // The buttons' commands, for the list 0 (trusted) or 1 (excluded).
  void addEntry(int list);
  void editEntry(int list);
  void removeEntry(int list);

  void accept() override;

 private:
  const IPMatchList& matchList(int list) const { return list == 0 ? checker_.trusted : checker_.excluded; }
  InterfaceEntryOptions optionsFor(int list, bool changeMode);
  void appendRow(int list, const InterfaceEntry& entry);
  void writeRow(int list, int row, const InterfaceEntry& entry);

  CInterfaceChecker& checker_;
  DistinctValuesLoader& names_;
  InterfaceEntryEditor editor_;
  std::vector<std::wstring> nameCache_;
  QTreeWidget* lists_[2] = {nullptr, nullptr};
  QGroupBox* trustedGroup_ = nullptr;
};

// Runs the dialog over checker with the names of the family's source (report null: the training
// source), titled as the row it was opened from (title; empty: "Internal Interfaces"); true
// (checker changed) on OK.
bool editInterfaces(CInterfaceChecker& checker, ModelFamilyConfig& config, const Classification* report,
                    QWidget* owner, const std::wstring& title = {});

}  // namespace orvane
