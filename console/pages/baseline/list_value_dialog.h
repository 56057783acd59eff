// The dialogs that ask for one value of a list file (list_file_editor.h): CEditNumDlg a port
// number, CEditIPDlg an IPv4 address, CEditStrDlg a service chosen among the offered ones or
// typed. Each is one input with OK and Cancel; OK takes the value only when it is valid and not
// in the list already, and otherwise leaves the dialog open (a wrong number, saying why, a
// wrong address and a value the list holds are said in a message box; an empty service is not
// taken without one). The value is taken without surrounding blanks. GUI thread only.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "console/pages/baseline/list_file.h"

class QComboBox;
class QLineEdit;

namespace orvane {

class ListValueDialog : public QDialog {
 public:
  // The value as it stands, without surrounding blanks.
  std::wstring value() const;
  // The values the list holds already (for an edit, without the one edited): OK refuses each,
  // as the list's readers tell them apart ("0443" is 443).
  void setTakenValues(std::vector<std::wstring> taken, ListKind kind);
  // Closes with OK only when the value is valid and not taken.
  void accept() override;

 protected:
  ListValueDialog(QWidget* parent, const wchar_t* title);
  // Puts the input above the OK and Cancel buttons; once, from the constructor.
  void setInput(QWidget* input);

 private:
  virtual QString text() const = 0;
  // Says why a value is refused where the kind of value calls for it.
  virtual bool acceptable(const std::wstring& value) = 0;
  bool notTaken(const std::wstring& value);

  std::vector<std::wstring> taken_;
  ListKind takenKind_ = ListKind::Services;
};

// One line of text that must read as a value of its kind.
class ParsedValueDialog : public ListValueDialog {
 public:
  QLineEdit* edit() const { return edit_; }

 protected:
  // What the user is told of a value that is not taken; "" for one that is.
  using Refusal = std::wstring (*)(const std::wstring& text);
  ParsedValueDialog(QWidget* parent, const wchar_t* title, const std::wstring& initial, int maxLength,
                    Refusal refusal);

 private:
  QString text() const override;
  bool acceptable(const std::wstring& value) override;

  Refusal refusal_;
  QLineEdit* edit_ = nullptr;
};

// "Specify a Number": a port, 1 to 65535.
class CEditNumDlg final : public ParsedValueDialog {
 public:
  CEditNumDlg(const std::wstring& initial, QWidget* parent);
};

// "Specify IP Address": an IPv4 address of four decimal octets.
class CEditIPDlg final : public ParsedValueDialog {
 public:
  CEditIPDlg(const std::wstring& initial, QWidget* parent);
};

// "Specify a Service": the offered services sorted, the initial one first when it is not among
// them. For a port list (kind Ports) it offers the choices that are ports, in numeric order, and
// takes a port only, saying so as CEditNumDlg does.
class CEditStrDlg final : public ListValueDialog {
 public:
  CEditStrDlg(const std::vector<std::wstring>& choices, const std::wstring& initial, QWidget* parent,
              ListKind kind = ListKind::Services);
  QComboBox* combo() const { return combo_; }

 private:
  QString text() const override;
  bool acceptable(const std::wstring& value) override;

  ListKind kind_;
  QComboBox* combo_ = nullptr;
};

// Runs the dialog; its value after OK, nothing after Cancel.
std::optional<std::wstring> askValue(ListValueDialog& dialog);

}  // namespace orvane
