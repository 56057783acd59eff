/*
 * Implements the list editor dialog and the per-kind value prompt it uses. The dialog reads the
 * list file once when it is built and decides whether the list is read-only: outside the models
 * folder, not the user's own regular file, or there but unreadable. After that, add, edit, remove,
 * import and reset change only the on-screen list. Typed values go through the asker with the
 * other entries as taken values. The file is written only on OK and only if it exists, and a
 * failed write keeps the dialog open.
 */
#include "console/pages/baseline/list_file_editor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "console/pages/baseline/list_import.h"
#include "console/pages/baseline/list_value_dialog.h"
#include "console/pages/baseline/training_strings.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/plain_text.h"

namespace orvane {

std::optional<std::wstring> askListValue(QWidget* parent, const ListFileEditing& list, const std::wstring& initial,
                                         const std::vector<std::wstring>& taken) {
  const auto ask = [&](ListValueDialog& dialog) {
    dialog.setTakenValues(taken, list.kind);
    return askValue(dialog);
  };
  switch (list.kind) {
    case ListKind::Ports: {
      // A port list kept as a column's values offers them, and still takes ports only.
      if (!list.choices.empty()) {
        CEditStrDlg dialog(list.choices, initial, parent, ListKind::Ports);
        return ask(dialog);
      }
      CEditNumDlg dialog(initial, parent);
      return ask(dialog);
    }
    case ListKind::Addresses: {
      CEditIPDlg dialog(initial, parent);
      return ask(dialog);
    }
    default: {
      CEditStrDlg dialog(list.choices, initial, parent);
      return ask(dialog);
    }
  }
}

CSchemaEditDlg::CSchemaEditDlg(ListFileEditing list, QWidget* owner, ListValueAsker ask)
    : QDialog(owner), editing_(std::move(list)), ask_(std::move(ask)) {
  setWindowTitle(toQString(editing_.title));
  std::error_code ignored;
  // Read-only reasons are looked up only for an existing file. A missing file stays editable, but
  // accept never creates it.
  if (std::filesystem::exists(toUtf8(editing_.path), ignored)) readOnlyBecause_ = whyListFileIsReadOnly(editing_.path);
  // A list that is there but cannot be read is never replaced by what the editor shows.
  std::wstring unreadable;
  const std::optional<ListFile> file = readListFile(editing_.path, &unreadable);
  // A location or ownership reason found first takes precedence over the read error.
  if (!readOnly() && !unreadable.empty()) readOnlyBecause_ = unreadable;
  auto* outer = new QVBoxLayout(this);
  if (readOnly()) {
    readOnlyNote_ = newPlainLabel(
        toQString(training_text::kListReadOnly).arg(plainOneLine(editing_.path), plainOneLine(readOnlyBecause_)), this);
    readOnlyNote_->setWordWrap(true);
    outer->addWidget(readOnlyNote_);
  }
  auto* layout = new QHBoxLayout;
  outer->addLayout(layout, 1);
  list_ = new QListWidget(this);
  showItemsOnOneLine(*list_);  // a list file is anybody's; its values stay as they are
  layout->addWidget(list_, 1);
  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  // Every button is disabled when read-only, and each handler also returns early, which covers the
  // double-click path too.
  auto button = [&](const wchar_t* text, void (CSchemaEditDlg::*act)()) {
    auto* b = new QPushButton(toQString(text), this);
    b->setAutoDefault(false);
    b->setEnabled(!readOnly());
    connect(b, &QPushButton::clicked, this, [this, act] { (this->*act)(); });
    side->addWidget(b);
  };
  button(training_text::kAdd, &CSchemaEditDlg::add);
  button(training_text::kEdit, &CSchemaEditDlg::editSelected);
  button(training_text::kRemove, &CSchemaEditDlg::removeSelected);
  // A gap of one text line separates the edit buttons from import and reset.
  side->addSpacing(fontMetrics().height());
  button(training_text::kImport, &CSchemaEditDlg::importFile);
  button(training_text::kReset, &CSchemaEditDlg::reset);
  side->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSchemaEditDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  side->addWidget(buttons);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { editSelected(); });
  resize(fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 20);
  // With no readable file the list starts empty, and header_ is set only here.
  if (file) {
    header_ = file->header;
    show(file->values);
  }
}

void CSchemaEditDlg::show(const std::vector<std::wstring>& values) {
  list_->clear();
  for (const std::wstring& value : values) list_->addItem(toQString(value));
}

std::vector<std::wstring> CSchemaEditDlg::values() const {
  std::vector<std::wstring> values;
  // The on-screen rows are where the values live, so each ask and save collects them afresh.
  for (int i = 0; i < list_->count(); ++i) values.push_back(fromQString(list_->item(i)->text()));
  return values;
}

void CSchemaEditDlg::add() {
  if (readOnly()) return;
  // The new value gets all current entries as taken values, and the added row becomes selected.
  if (const std::optional<std::wstring> value = ask_(this, editing_, L"", values())) {
    list_->addItem(toQString(*value));
    list_->setCurrentRow(list_->count() - 1);
  }
}

void CSchemaEditDlg::editSelected() {
  if (readOnly()) return;
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  std::vector<std::wstring> others = values();
  // The edited entry is left out of the taken values, so the value being edited does not count
  // against itself.
  others.erase(others.begin() + list_->row(item));
  if (const std::optional<std::wstring> value = ask_(this, editing_, fromQString(item->text()), others))
    item->setText(toQString(*value));
}

void CSchemaEditDlg::removeSelected() {
  if (readOnly()) return;
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  const QString question = toQString(training_text::kDeleteItemQuestion).arg(plainOneLine(item->text()));
  if (userDialogs().ask(this, MessageIcon::Question, training_text::kDeleteItemCaption, fromQString(question),
                        QuestionButtons::YesNo) == Answer::Yes)
    delete item;
}

void CSchemaEditDlg::importFile() {
  if (readOnly()) return;
  // The chooser opens at the list's own path.
  const std::optional<std::wstring> path = userDialogs().chooseOpenFile(this, training_text::kImportChooserCaption,
                                                                         editing_.path, training_text::kImportFilter);
  if (!path) return;
  std::wstring why;
  const std::optional<ListFile> file = readListFile(*path, &why);
  if (!file) {
    const QString told =
        why.empty() ? toQString(training_text::kImportUnreadable).arg(plainOneLine(*path))
                    : toQString(training_text::kImportUnreadableBecause).arg(plainOneLine(*path), toQString(why));
    userDialogs().showMessage(this, MessageIcon::Warning, training_text::kImportCaption, fromQString(told));
    return;
  }
  // Imported lines pass the check a typed value passes: the list never holds what its dialog
  // would refuse. A file that gives no value (an empty one, a binary one, another kind of list)
  // was chosen by mistake: the list is kept, never emptied by it.
  const ImportedListLines lines = importListLines(*file, editing_.kind);
  if (lines.values.empty()) {
    userDialogs().showMessage(this, MessageIcon::Warning, training_text::kImportCaption,
                              nothingImportedText(*path, lines, editing_.kind));
    return;
  }
  // Imported values replace the whole list instead of being appended.
  show(lines.values);
  if (!lines.refused.empty())
    userDialogs().showMessage(this, MessageIcon::Warning, training_text::kImportCaption,
                              refusedImportText(*path, lines.values.size(), lines.refused, editing_.kind));
}

void CSchemaEditDlg::reset() {
  if (readOnly()) return;
  std::vector<std::wstring> values;
  // Defaults are unquoted the same way a line read from the file would be.
  for (const std::wstring& value : editing_.defaults) values.push_back(unquoteListValue(value));
  show(values);
}

void CSchemaEditDlg::accept() {
  std::error_code ignored;
  // Only an existing file is written, so for a missing one OK closes without saving.
  if (!readOnly() && std::filesystem::exists(toUtf8(editing_.path), ignored)) {
    try {
      writeListFile(editing_.path, ListFile{header_, values()}, editing_.kind);
    } catch (...) {
      // Returning without accepting keeps the dialog and its edits open, so the user can retry or
      // cancel.
      reportError(this, training_text::kCannotSaveCaption, std::current_exception());
      return;
    }
  }
  QDialog::accept();
}

bool editListFile(const ListFileEditing& list, QWidget* owner) {
  CSchemaEditDlg editor(list, owner);
  return editor.exec() == QDialog::Accepted;
}

}  // namespace orvane
