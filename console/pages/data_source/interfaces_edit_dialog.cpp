/*
 * Builds and runs the dialog that edits an interface checker's trusted and excluded address lists.
 * The constructor makes two tree views, each with Add, Edit and Remove buttons bound to that
 * list's index, and fills their rows from the checker. Each row holds its entry's text in two
 * columns and its kind in the first column's user-role data. The commands change only rows,
 * through the injected entry editor. accept rebuilds both match lists from the rows, and
 * editInterfaces runs the dialog on a copy, so Cancel leaves the caller's checker as it was.
 */
#include "console/pages/data_source/interfaces_edit_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analysis/datasource/ipv4_address.h"
#include "console/pages/common/distinct_values_loader.h"
#include "console/pages/common/ip_address_edit.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/whole_title.h"

namespace orvane {
namespace {

// Role under which each row keeps its entry kind (range, mask or name), read back by entryOfRow
// and set by writeRow.
constexpr int kKindRole = Qt::UserRole;

// With several rows selected, the commands act on the first in the list, not on the one selected
// first.
QTreeWidgetItem* firstSelectedRow(const QTreeWidget& list) {
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    if (list.topLevelItem(i)->isSelected()) return list.topLevelItem(i);
  return nullptr;
}

// Turns a row back into an entry: a name row reads column 0 as its host name, while range and mask
// rows parse both columns as IPv4.
InterfaceEntry entryOfRow(const QTreeWidgetItem& row) {
  InterfaceEntry entry;
  entry.kind = row.data(0, kKindRole).toInt();
  const std::wstring first = fromQString(row.text(0));
  if (entry.kind == kEntryName) {
    entry.hostName = first;
  } else {
    // Rows hold addresses the page wrote itself; anything else reads as no address.
    entry.first = parseWholeIPv4(first).value_or(0);
    entry.second = parseWholeIPv4(fromQString(row.text(1))).value_or(0);
  }
  return entry;
}

}  // namespace

CInterfacesEditDlg::CInterfacesEditDlg(CInterfaceChecker& checker, DistinctValuesLoader& names, QWidget* parent,
                                           InterfaceEntryEditor editor, const std::wstring& title)
    : QDialog(parent), checker_(checker), names_(names), editor_(std::move(editor)) {
  // Named as the row the user pressed, so that "Trusted IP networks" does not open a window of
  // another name.
  setWindowTitle(title.empty() ? QStringLiteral("Internal Interfaces") : toQString(title));
  auto* layout = new QVBoxLayout(this);
  const IPMatchList& trusted = checker_.trusted;
  // True when the trusted list takes names only: its names entry has a display name and neither
  // address form is enabled. The group is then titled from that name, so "Host" gives "Trusted
  // Hosts".
  const bool namesOnly = !trusted.dnsNameEntryName.empty() && !trusted.ipEntryEnabled && !trusted.ipWithMaskEntryEnabled;
  for (int list = 0; list < 2; ++list) {
    auto* group = new QGroupBox(list == 0 ? (namesOnly ? plainOneLine(L"Trusted " + trusted.dnsNameEntryName + L"s")
                                                       : QStringLiteral("Trusted IP Addresses"))
                                          : QStringLiteral("Excluded IP Addresses"));
    if (list == 0) trustedGroup_ = group;
    auto* row = new QHBoxLayout(group);
    auto* view = new QTreeWidget;
    // The index into lists_ is the loop's list, 0 trusted and 1 excluded, the same numbering
    // matchList and the buttons' lambdas use.
    lists_[list] = view;
    view->setAccessibleName(group->title());
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setAllColumnsShowFocus(true);
    showItemsOnOneLine(*view);  // a stored name is whatever the family file holds
    view->setColumnCount(2);
    // The excluded list edits ranges only, yet shows whatever its stored entries are, as the
    // trusted one does.
    if (list == 0 && namesOnly)
      view->setHeaderLabels({plainOneLine(trusted.dnsNameEntryName), QString()});
    else
      view->setHeaderLabels({QStringLiteral("IP Address/Name"), QStringLiteral("IP Address/Net Mask")});
    view->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The minimum width is 44 average character widths, so it scales with the font rather than
    // being fixed in pixels.
    view->setMinimumWidth(fontMetrics().averageCharWidth() * 44);
    row->addWidget(view);
    auto* buttons = new QVBoxLayout;
    for (auto [text, command] : {std::pair{"Add", &CInterfacesEditDlg::addEntry},
                                 std::pair{"Edit", &CInterfacesEditDlg::editEntry},
                                 std::pair{"Remove", &CInterfacesEditDlg::removeEntry}}) {
      auto* button = new QPushButton(QString::fromLatin1(text));
      // Without auto-default, a focused button does not become the dialog's default, so Enter does
      // not add, edit or remove a row.
      button->setAutoDefault(false);
      // list is captured by value along with the member pointer, so each button runs its command
      // on its own list.
      connect(button, &QPushButton::clicked, this, [this, list, command] { (this->*command)(list); });
      buttons->addWidget(button);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addWidget(group);

    const IPMatchList& entries = matchList(list);
    // Rows go in stored order: ranges, then masked addresses, then names. accept sorts them back
    // by kind, so the order within each kind is kept.
    for (const IPv4Pair& range : entries.ipEntries) appendRow(list, {kEntryRange, range.first, range.second, {}});
    for (const IPv4Pair& masked : entries.ipWithMaskEntries)
      appendRow(list, {kEntryMask, masked.first, masked.second, {}});
    for (const DnsNameEntry& name : entries.dnsNameEntries) appendRow(list, {kEntryName, 0, 0, name.name});
  }
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  keepTitleWhole(*this);
}

// Overwrites both columns and the kind data of an existing row; a name row gets an empty second
// column.
void CInterfacesEditDlg::writeRow(int list, int row, const InterfaceEntry& entry) {
  QTreeWidgetItem* item = lists_[list]->topLevelItem(row);
  if (entry.kind == kEntryName) {
    item->setText(0, toQString(entry.hostName));
    item->setText(1, QString());
  } else {
    item->setText(0, toQString(formatIPv4(entry.first)));
    item->setText(1, toQString(formatIPv4(entry.second)));
  }
  item->setData(0, kKindRole, entry.kind);
}

void CInterfacesEditDlg::appendRow(int list, const InterfaceEntry& entry) {
  lists_[list]->addTopLevelItem(new QTreeWidgetItem);
  writeRow(list, lists_[list]->topLevelItemCount() - 1, entry);
}

// Options for the entry editor come from the list's stored settings; changeMode tells it that an
// existing entry is being edited. The names column's distinct values are loaded only when names
// are enabled and a column is named, then kept in nameCache_. An empty result is loaded again next
// time, since the cache check is emptiness.
InterfaceEntryOptions CInterfacesEditDlg::optionsFor(int list, bool changeMode) {
  const IPMatchList& entries = matchList(list);
  InterfaceEntryOptions options;
  options.changeMode = changeMode;
  options.enabled = {entries.ipEntryEnabled != 0, entries.ipWithMaskEntryEnabled != 0,
                     entries.dnsNameEntryEnabled != 0};
  options.displayNames = {entries.ipEntryName, entries.ipWithMaskEntryName, entries.dnsNameEntryName};
  if (options.enabled[kEntryName] && !entries.dnsNameEntryColumnName.empty()) {
    if (nameCache_.empty()) nameCache_ = names_.load(entries.dnsNameEntryColumnName).values;
    options.offeredNames = nameCache_;
  }
  return options;
}

void CInterfacesEditDlg::addEntry(int list) {
  const IPMatchList& entries = matchList(list);
  // With no entry form enabled there is nothing to add, so the editor never opens.
  if (!entries.ipEntryEnabled && !entries.ipWithMaskEntryEnabled && !entries.dnsNameEntryEnabled) return;
  InterfaceEntry entry;
  if (editor_(entry, optionsFor(list, false), this)) appendRow(list, entry);
}

void CInterfacesEditDlg::editEntry(int list) {
  QTreeWidgetItem* row = firstSelectedRow(*lists_[list]);
  if (!row) return;
  InterfaceEntry entry = entryOfRow(*row);
  // The excluded list edits ranges only; selecting any other row there gives a warning titled with
  // the dialog's window title.
  if (list == 1 && entry.kind != kEntryRange) {
    userDialogs().showMessage(this, MessageIcon::Warning, fromQString(windowTitle()), L"Invalid Entry!");
    return;
  }
  // The kind is kept and restored around the editor, so an edit never changes a row's kind: a mask
  // row stays a mask even if the editor returns a range.
  const std::int32_t kind = entry.kind;
  if (!editor_(entry, optionsFor(list, true), this)) return;
  entry.kind = kind;
  writeRow(list, lists_[list]->indexOfTopLevelItem(row), entry);
}

void CInterfacesEditDlg::removeEntry(int list) {
  // Removes the first selected row only. Deleting a QTreeWidgetItem takes it out of its tree, and
  // with nothing selected the null delete does nothing.
  delete firstSelectedRow(*lists_[list]);
}

void CInterfacesEditDlg::accept() {
  for (int list = 0; list < 2; ++list) {
    IPMatchList& entries = list == 0 ? checker_.trusted : checker_.excluded;
    // Stored entries are cleared and rebuilt from the rows, so rows removed in the dialog
    // disappear; any kind other than range or mask is stored as a name.
    entries.clearEntries();
    for (int i = 0; i < lists_[list]->topLevelItemCount(); ++i) {
      const InterfaceEntry entry = entryOfRow(*lists_[list]->topLevelItem(i));
      if (entry.kind == kEntryRange) entries.ipEntries.push_back({entry.first, entry.second});
      else if (entry.kind == kEntryMask) entries.ipWithMaskEntries.push_back({entry.first, entry.second});
      else entries.dnsNameEntries.push_back({entry.hostName});
    }
  }
  // The base accept runs only after both lists are written, so the dialog closes with the checker
  // matching its rows.
  QDialog::accept();
}

bool editInterfaces(CInterfaceChecker& checker, ModelFamilyConfig& config, const Classification* report,
                    QWidget* owner, const std::wstring& title) {
  SourceDistinctValuesLoader names(config, report, owner);
  // The dialog edits this copy; the caller's checker is replaced only on Accepted, so Cancel or
  // closing the window changes nothing.
  CInterfaceChecker edited = checker;
  CInterfacesEditDlg dialog(edited, names, owner, editInterfaceEntry, title);
  if (dialog.exec() != QDialog::Accepted) return false;
  checker = edited;
  return true;
}

}  // namespace orvane
