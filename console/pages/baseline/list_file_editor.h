// The editor of one list file of the analysis configuration: a list of its values with Add,
// Edit (neither takes a value the list holds already), Remove, Import (the values of another
// file that the list's value dialog would take, each once, the others listed in a message; the
// header stays; a file that is no text file or holds no such value changes nothing and says
// so) and Reset (the default values). OK writes the
// file back, atomically; a file that does not exist is never created, and a write that fails is
// shown while the editor stays open with the user's values. A file that may not be written
// (whyListFileIsReadOnly: outside the models folder, a link, another user's) is shown
// read-only, saying why: its values can be read, and nothing changes them or the file.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/pages/baseline/list_file.h"

class QLabel;
class QListWidget;

namespace orvane {

struct ListFileEditing {
  std::wstring path;
  ListKind kind = ListKind::Ports;
  std::wstring title;
  std::vector<std::wstring> choices;   // offered for services, and for ports kept as a column's values
  std::vector<std::wstring> defaults;  // what Reset puts back
};

// Asks for one value of a kind, starting from initial ("" for a new one), refusing the values
// taken (those the list holds besides the one edited); nothing on Cancel.
using ListValueAsker = std::function<std::optional<std::wstring>(
    QWidget* parent, const ListFileEditing& list, const std::wstring& initial, const std::vector<std::wstring>& taken)>;

// The value dialog of the list's kind (list_value_dialog.h): CEditNumDlg for ports, CEditIPDlg
// for addresses, CEditStrDlg for services and for ports offered as a column's values (it then
// takes ports only).
std::optional<std::wstring> askListValue(QWidget* parent, const ListFileEditing& list, const std::wstring& initial,
                                         const std::vector<std::wstring>& taken = {});

class CSchemaEditDlg final : public QDialog {
 public:
  CSchemaEditDlg(ListFileEditing list, QWidget* owner, ListValueAsker ask = askListValue);

  void add();
  void editSelected();
  void removeSelected();
  void importFile();
  void reset();
  void accept() override;

  std::vector<std::wstring> values() const;
  QListWidget* list() const { return list_; }
  bool readOnly() const { return !readOnlyBecause_.empty(); }
  // The line above the list that says why the file is shown read-only; null when it is not.
  QLabel* readOnlyNote() const { return readOnlyNote_; }

 private:
  void show(const std::vector<std::wstring>& values);

  ListFileEditing editing_;
  ListValueAsker ask_;
  std::wstring header_;
  std::wstring readOnlyBecause_;
  QListWidget* list_ = nullptr;
  QLabel* readOnlyNote_ = nullptr;
};

// Runs the editor; true when the user closed it with OK.
bool editListFile(const ListFileEditing& list, QWidget* owner);

}  // namespace orvane
