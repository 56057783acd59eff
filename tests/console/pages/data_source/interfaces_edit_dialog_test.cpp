// The trusted-interface dialogs: the two address lists edited row by row and written back on
// OK only, one entry entered or changed with its checks, and the page's trusted popup saving
// the family's lists.
#include "console/pages/data_source/interfaces_edit_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <deque>

#include "analysis/datasource/ipv4_address.h"
#include "console/pages/data_source/add_interface_dialog.h"
#include "console/pages/common/distinct_values_loader.h"
#include "console/pages/common/ip_address_edit.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"
#include "tests/modal_dialog_script.h"

namespace orvane {
namespace {

using testing_qt::whenOpen;

// The screenshots folder is made next to the executable, and a grab that cannot be saved fails the
// test.
void saveScreenshot(QWidget& widget, const char* name) {
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  EXPECT_TRUE(widget.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") +
                                 QString::fromLatin1(name)));
}

// Always available; records each column it is asked for and answers eth1 then eth0 in that order.
class InterfaceNamesLoader : public DistinctValuesLoader {
 public:
  bool available() override { return true; }
  DistinctValues load(const std::wstring& column) override {
    columns.push_back(column);
    return {{L"eth1", L"eth0"}, true, false};
  }
  std::vector<std::wstring> columns;
};

// Answers the entry dialog with the queued entries (an empty queue cancels) and keeps what
// each call was offered.
struct ScriptedEntries {
  // Consumed from the front, one per call; offered and presets gain one element per call, answered
  // or cancelled.
  std::deque<InterfaceEntry> answers;
  std::vector<InterfaceEntryOptions> offered;
  std::vector<InterfaceEntry> presets;
  InterfaceEntryEditor editor() {
    return [this](InterfaceEntry& entry, const InterfaceEntryOptions& options, QWidget*) {
      offered.push_back(options);
      presets.push_back(entry);
      // A cancelled call returns false and leaves the entry as it was passed in.
      if (answers.empty()) return false;
      entry = answers.front();
      answers.pop_front();
      return true;
    };
  }
};

// Packs four octets with the first one highest: ip(10, 0, 0, 1) is 0x0A000001.
constexpr std::uint32_t ip(int a, int b, int c, int d) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
         (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}

// Trusted holds one range, one mask and one name read from InternalInterface; excluded holds a
// one-address range and a name.
CInterfaceChecker sampleChecker() {
  CInterfaceChecker checker;
  checker.trusted.ipEntries = {{ip(10, 0, 0, 1), ip(10, 0, 0, 9)}};
  checker.trusted.ipWithMaskEntries = {{ip(192, 168, 0, 0), ip(255, 255, 0, 0)}};
  checker.trusted.dnsNameEntries = {{L"eth0"}};
  checker.trusted.dnsNameEntryColumnName = L"InternalInterface";
  checker.excluded.ipEntries = {{ip(10, 0, 0, 5), ip(10, 0, 0, 5)}};
  checker.excluded.dnsNameEntries = {{L"dmz"}};
  return checker;
}

// Reads the first two columns of each top-level row, top to bottom.
std::vector<std::pair<std::string, std::string>> rowsOf(QTreeWidget* list) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    rows.emplace_back(list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toStdString());
  return rows;
}

class TrustedDialogs : public ::testing::Test {
 protected:
  ScriptedDialogs dialogs;
  // Declared after dialogs, so it is built after and destroyed before the dialogs object it takes.
  ScopedUserDialogs scope{dialogs};
  InterfaceNamesLoader loader;
  ScriptedEntries entries;
};

// Rows follow the list's kinds in order, ranges, masks, names, and a name row leaves its second
// column empty.
TEST_F(TrustedDialogs, ShowsEachListsEntriesInTheirOrder) {
  CInterfaceChecker checker = sampleChecker();
  CInterfacesEditDlg dialog(checker, loader, nullptr, entries.editor());
  EXPECT_EQ(rowsOf(dialog.trustedList()),
            (std::vector<std::pair<std::string, std::string>>{
                {"10.0.0.1", "10.0.0.9"}, {"192.168.0.0", "255.255.0.0"}, {"eth0", ""}}));
  EXPECT_EQ(rowsOf(dialog.excludedList()),
            (std::vector<std::pair<std::string, std::string>>{{"10.0.0.5", "10.0.0.5"}, {"dmz", ""}}));
  EXPECT_EQ(dialog.trustedGroup()->title(), QStringLiteral("Trusted IP Addresses"));
  for (QTreeWidget* list : {dialog.trustedList(), dialog.excludedList()}) {
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("IP Address/Name"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("IP Address/Net Mask"));
  }
  dialog.resize(dialog.sizeHint());
  saveScreenshot(dialog, "internal_interfaces_dialog.png");
}

TEST_F(TrustedDialogs, OkRebuildsBothListsFromTheRowsInOrder) {
  CInterfaceChecker checker = sampleChecker();
  CInterfacesEditDlg dialog(checker, loader, nullptr, entries.editor());
  // Used in this order: a name for the trusted list, a range for the excluded list, then the new
  // range for the edited trusted row.
  entries.answers = {{kEntryName, 0, 0, L"eth1"}, {kEntryRange, ip(172, 16, 0, 1), ip(172, 16, 0, 20), {}},
                     {kEntryRange, ip(10, 0, 0, 2), ip(10, 0, 0, 3), {}}};
  dialog.addEntry(0);
  dialog.addEntry(1);
  dialog.trustedList()->topLevelItem(0)->setSelected(true);
  // Editing opens with the row's own entry as its preset and with changeMode set.
  dialog.editEntry(0);
  EXPECT_EQ(entries.presets.back().first, ip(10, 0, 0, 1));
  EXPECT_TRUE(entries.offered.back().changeMode);
  dialog.excludedList()->topLevelItem(1)->setSelected(true);
  dialog.removeEntry(1);
  // Only accept writes the rows back, rebuilding every vector from the rows so the new name comes
  // after eth0.
  dialog.accept();

  EXPECT_EQ(checker.trusted.ipEntries, (std::vector<IPv4Pair>{{ip(10, 0, 0, 2), ip(10, 0, 0, 3)}}));
  EXPECT_EQ(checker.trusted.ipWithMaskEntries, sampleChecker().trusted.ipWithMaskEntries);
  EXPECT_EQ(checker.trusted.dnsNameEntries, (std::vector<DnsNameEntry>{{L"eth0"}, {L"eth1"}}));
  EXPECT_EQ(checker.excluded.ipEntries,
            (std::vector<IPv4Pair>{{ip(10, 0, 0, 5), ip(10, 0, 0, 5)}, {ip(172, 16, 0, 1), ip(172, 16, 0, 20)}}));
  EXPECT_TRUE(checker.excluded.dnsNameEntries.empty());
  // The names column was read once for all the entries that offered names.
  EXPECT_EQ(loader.columns, std::vector<std::wstring>{L"InternalInterface"});
  EXPECT_EQ(entries.offered.front().offeredNames, (std::vector<std::wstring>{L"eth1", L"eth0"}));
}

TEST_F(TrustedDialogs, EditAndRemoveActOnTheFirstSelectedRowInListOrder) {
  CInterfaceChecker checker = sampleChecker();
  CInterfacesEditDlg dialog(checker, loader, nullptr, entries.editor());
  // Rows 2 and 1 are selected; edit and remove both take row 1, the mask, the lower index.
  dialog.trustedList()->topLevelItem(2)->setSelected(true);
  dialog.trustedList()->topLevelItem(1)->setSelected(true);
  dialog.editEntry(0);
  ASSERT_EQ(entries.presets.size(), 1u);
  EXPECT_EQ(entries.presets[0].kind, kEntryMask);
  EXPECT_EQ(entries.presets[0].first, ip(192, 168, 0, 0));
  dialog.removeEntry(0);
  EXPECT_EQ(rowsOf(dialog.trustedList()),
            (std::vector<std::pair<std::string, std::string>>{{"10.0.0.1", "10.0.0.9"}, {"eth0", ""}}));
}

TEST_F(TrustedDialogs, CancelLeavesTheCheckerAsItWas) {
  CInterfaceChecker checker = sampleChecker();
  entries.answers = {{kEntryName, 0, 0, L"eth9"}};
  // The work runs while exec shows the dialog: an add and a remove, then reject.
  whenOpen([](QDialog& dialog) {
    auto& edit = static_cast<CInterfacesEditDlg&>(dialog);
    edit.addEntry(0);
    edit.excludedList()->topLevelItem(0)->setSelected(true);
    edit.removeEntry(1);
    dialog.reject();
  });
  CInterfaceChecker edited = checker;
  CInterfacesEditDlg dialog(edited, loader, nullptr, entries.editor());
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  // The copy given to the dialog is unchanged after reject, so edits stay in the rows until OK.
  EXPECT_EQ(edited.trusted, checker.trusted);
  EXPECT_EQ(edited.excluded, checker.excluded);
}

TEST_F(TrustedDialogs, OnlyRangesOfTheExcludedListCanBeEditedAndDisabledListsAddNothing) {
  CInterfaceChecker checker = sampleChecker();
  checker.trusted.ipEntryEnabled = 0;
  checker.trusted.ipWithMaskEntryEnabled = 0;
  checker.trusted.dnsNameEntryEnabled = 0;
  CInterfacesEditDlg dialog(checker, loader, nullptr, entries.editor());
  dialog.excludedList()->topLevelItem(1)->setSelected(true);
  // Row 1 of the excluded list is a name, and editing it only brings this message.
  dialog.editEntry(1);
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{L"Invalid Entry!"});
  // With every trusted kind disabled, adding never calls the entry editor.
  dialog.addEntry(0);
  EXPECT_TRUE(entries.offered.empty());
}

TEST_F(TrustedDialogs, ATrustedListOfNamesOnlyIsTitledByItsDisplayName) {
  CInterfaceChecker checker;
  checker.trusted.ipEntryEnabled = 0;
  checker.trusted.ipWithMaskEntryEnabled = 0;
  // With only names left, the group title and the first header use the names' display text.
  checker.trusted.dnsNameEntryName = L"Interface";
  CInterfacesEditDlg dialog(checker, loader, nullptr, entries.editor());
  EXPECT_EQ(dialog.trustedGroup()->title(), QStringLiteral("Trusted Interfaces"));
  EXPECT_EQ(dialog.trustedList()->headerItem()->text(0), QStringLiteral("Interface"));
}

TEST(IpAddress, OnlyWholeAddressesAndContiguousMasksAreTaken) {
  // Refused: three octets, an octet over 255, a port, empty text, an empty octet and leading
  // zeros.
  const std::vector<std::pair<std::wstring, std::optional<std::uint32_t>>> cases = {
      {L"10.0.0.1", ip(10, 0, 0, 1)}, {L"255.255.255.255", 0xFFFFFFFFu}, {L"0.0.0.0", 0u},
      {L"10.0.0", std::nullopt},      {L"10.0.0.256", std::nullopt},     {L"10.0.0.1:80", std::nullopt},
      {L"", std::nullopt},            {L"1..2.3", std::nullopt},         {L"0010.0.0.1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseWholeIPv4(text), expected) << toUtf8(text);
  // A mask must be ones then zeros; all zeros and all ones count, 0xFF00FF00 and 0x000000FF do
  // not.
  EXPECT_TRUE(isContiguousMask(0xFFFFFF00u));
  EXPECT_TRUE(isContiguousMask(0));
  EXPECT_TRUE(isContiguousMask(0xFFFFFFFFu));
  EXPECT_FALSE(isContiguousMask(0xFF00FF00u));
  EXPECT_FALSE(isContiguousMask(0x000000FFu));
}

class EntryDialog : public ::testing::Test {
 protected:
  // Runs the dialog with work done while it is open; the entry after it.
  template <class Work>
  std::optional<InterfaceEntry> run(InterfaceEntry entry, InterfaceEntryOptions options, Work work) {
    whenOpen([work](QDialog& dialog) { work(static_cast<AddInterfaceDialog&>(dialog)); });
    // A cancelled dialog gives no entry; an accepted one gives the entry as the dialog left it.
    if (!editInterfaceEntry(entry, options, nullptr)) return std::nullopt;
    return entry;
  }
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
};

TEST_F(EntryDialog, ARangeOfOneAddressAndItsRefusals) {
  auto entered = run({}, {}, [](AddInterfaceDialog& d) {
    // OK stays disabled until the first address is filled, and on a new entry it reads Add.
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_EQ(d.okButton()->text(), QStringLiteral("Add"));
    d.firstAddress()->setText(QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(d.okButton()->isEnabled());
    d.accept();
  });
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->kind, kEntryRange);
  EXPECT_EQ(entered->first, ip(10, 0, 0, 7));
  // A range given one address ends where it starts.
  EXPECT_EQ(entered->second, ip(10, 0, 0, 7));

  entered = run({}, {}, [](AddInterfaceDialog& d) {
    d.firstAddress()->setText(QStringLiteral("10.0.0.9"));
    d.secondAddress()->setText(QStringLiteral("10.0.0.1"));
    d.accept();  // refused: the range runs backwards
    d.secondAddress()->setText(QStringLiteral("10.0.0"));
    d.accept();  // refused: no address
    d.reject();
  });
  EXPECT_FALSE(entered);
  // Each refused accept adds one message, in the order tried, and keeps the dialog open for the
  // next try.
  EXPECT_EQ(dialogs.messageTexts(),
            (std::vector<std::wstring>{L"The range ends before it starts.", L"Wrong IP Address"}));
}

TEST_F(EntryDialog, AMaskMustBeContiguousAndANameMadeOfNameCharacters) {
  auto entered = run({}, {}, [](AddInterfaceDialog& d) {
    d.kindButton(kEntryMask)->click();
    d.maskAddress()->setText(QStringLiteral("192.168.1.0"));
    d.mask()->setText(QStringLiteral("255.0.255.0"));
    d.accept();
    d.mask()->setText(QStringLiteral("255.255.255.0"));
    d.accept();
  });
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->kind, kEntryMask);
  EXPECT_EQ(entered->second, ip(255, 255, 255, 0));

  InterfaceEntryOptions options;
  options.offeredNames = {L"eth1", L"eth0"};
  entered = run({kEntryName, 0, 0, {}}, options, [](AddInterfaceDialog& d) {
    // Both offered names fill the name box's list.
    EXPECT_EQ(d.hostName()->count(), 2);
    // A space is not a name character, so "eth 0" is refused while "eth0.1" is accepted.
    d.hostName()->setEditText(QStringLiteral("eth 0"));
    d.accept();
    d.hostName()->setEditText(QStringLiteral("eth0.1"));
    d.resize(d.sizeHint());
    saveScreenshot(d, "specify_ip_or_interface_dialog.png");
    d.accept();
  });
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->hostName, L"eth0.1");
  EXPECT_EQ(dialogs.messageTexts(), (std::vector<std::wstring>{L"The network mask must be ones followed by zeros.",
                                                                L"Invalid host name"}));
}

TEST_F(EntryDialog, ChangeModeKeepsTheKindAndANewEntryMovesOffADisabledKind) {
  InterfaceEntryOptions change;
  change.changeMode = true;
  run({kEntryMask, ip(10, 0, 0, 0), ip(255, 0, 0, 0), {}}, change, [](AddInterfaceDialog& d) {
    // In change mode the button reads Change, the entry's own kind stays checked and other kinds
    // are disabled.
    EXPECT_EQ(d.okButton()->text(), QStringLiteral("Change"));
    EXPECT_TRUE(d.okButton()->isEnabled());
    EXPECT_FALSE(d.kindButton(kEntryRange)->isEnabled());
    EXPECT_TRUE(d.kindButton(kEntryMask)->isChecked());
    EXPECT_EQ(d.mask()->text(), QStringLiteral("255.0.0.0"));
    d.reject();
  });
  InterfaceEntryOptions namesOnly;
  // Only the third kind, names, is enabled, so a new entry starts on it rather than on the
  // disabled range kind.
  namesOnly.enabled = {false, false, true};
  run({}, namesOnly, [](AddInterfaceDialog& d) {
    EXPECT_TRUE(d.kindButton(kEntryName)->isChecked());
    EXPECT_FALSE(d.kindButton(kEntryRange)->isEnabled());
    d.reject();
  });
}

// Entries at 0.0.0.0 (the whole address space, or a zero mask) are entries like any other: they
// open filled in and are changed as they stand.
TEST_F(EntryDialog, EntriesAtZeroOpenFilledInAndAreAccepted) {
  InterfaceEntryOptions change;
  change.changeMode = true;
  const std::vector<InterfaceEntry> stored = {{kEntryRange, 0, ip(0, 0, 0, 255), {}},
                                              {kEntryRange, 0, 0, {}},
                                              {kEntryMask, 0, 0, {}},
                                              {kEntryMask, 0, ip(255, 0, 0, 0), {}}};
  for (const InterfaceEntry& entry : stored) {
    const auto changed = run(entry, change, [&entry](AddInterfaceDialog& d) {
      IpAddressEdit* first = entry.kind == kEntryRange ? d.firstAddress() : d.maskAddress();
      IpAddressEdit* second = entry.kind == kEntryRange ? d.secondAddress() : d.mask();
      EXPECT_EQ(first->text(), QStringLiteral("0.0.0.0"));
      EXPECT_EQ(fromQString(second->text()), formatIPv4(entry.second));
      d.accept();
      // If accept was refused the dialog is still visible; rejecting it makes run return no entry,
      // which the assertion below catches.
      if (d.isVisible()) d.reject();  // refused
    });
    ASSERT_TRUE(changed) << entry.kind << " " << entry.second;
    EXPECT_EQ(changed->first, entry.first);
    EXPECT_EQ(changed->second, entry.second);
    EXPECT_TRUE(dialogs.messageTexts().empty());
  }
  // A new entry still starts blank.
  run({}, {}, [](AddInterfaceDialog& d) {
    // A new entry's first address starts blank, not 0.0.0.0.
    EXPECT_TRUE(d.firstAddress()->isBlank());
    d.reject();
  });
}

TEST_F(EntryDialog, TheNamesLabelSaysNameOnce) {
  // A display name that already ends in name, whatever its case, is used as it stands; an empty
  // one or "Name" gives "Host Name: ".
  const std::vector<std::pair<std::wstring, QString>> cases = {{L"", QStringLiteral("Host Name: ")},
                                                                {L"Name", QStringLiteral("Host Name: ")},
                                                                {L"Interface", QStringLiteral("Interface Name: ")},
                                                                {L"Host name", QStringLiteral("Host name: ")}};
  for (const auto& [display, label] : cases) {
    InterfaceEntryOptions options;
    options.displayNames[kEntryName] = display;
    run({}, options, [label = label](AddInterfaceDialog& d) {
      QString shown;
      // The label is found as the one whose buddy is the host name box.
      for (QLabel* each : d.findChildren<QLabel*>())
        if (each->buddy() == d.hostName()) shown = each->text();
      EXPECT_EQ(shown, label);
      d.reject();
    });
  }
}

class TrustedPopup : public testing::DataSourcePageTest {};

TEST_F(TrustedPopup, OkSavesTheFamilysListsAndCancelSavesNothing) {
  ModelFamily& family = makeFamily({L"Protocol"}, 1);
  family.configuration().saveAddressLists(sampleChecker());
  open(family);
  // Item 26 is the trusted popup; its action's onClick opens the dialog and returns the cell's new
  // text.
  ComPtr<Dispatch> popup = dispatchOf(callMethod(*details(), L"findPopupEditProperty", {Variant(std::int32_t{26})}));
  ComPtr<Dispatch> action = dispatchOf(getProperty(*popup, L"action"));
  ASSERT_TRUE(action);

  // The cell shows the trusted entries from the start and after the dialog, whichever way it
  // closed: it never stays empty over a list that holds entries.
  const auto cell = [&popup] { return toText(getProperty(*popup, L"value")); };
  // Trusted entries joined by "; ": a range as first-last, a mask as address/mask, a name alone.
  const std::wstring all = L"10.0.0.1-10.0.0.9; 192.168.0.0/255.255.0.0; eth0";
  EXPECT_EQ(cell(), all);
  const auto before = modelFiles();
  whenOpen([](QDialog& dialog) { dialog.reject(); });
  // The cancelled dialog still returns the full text and changes no model file.
  EXPECT_EQ(toText(callMethod(*action, L"onClick", {Variant(std::wstring()), Variant(std::int32_t{26})})), all);
  EXPECT_EQ(modelFiles(), before);

  whenOpen([](QDialog& dialog) {
    auto& edit = static_cast<CInterfacesEditDlg&>(dialog);
    edit.trustedList()->topLevelItem(0)->setSelected(true);
    edit.removeEntry(0);
    dialog.accept();
  });
  // Accepting after removing the first trusted row saves the lists; the cell drops the range and
  // keeps the others.
  EXPECT_EQ(toText(callMethod(*action, L"onClick", {Variant(std::wstring()), Variant(std::int32_t{26})})),
            L"192.168.0.0/255.255.0.0; eth0");
  CInterfaceChecker saved;
  family.configuration().loadAddressLists(saved);
  EXPECT_TRUE(saved.trusted.ipEntries.empty());
  EXPECT_EQ(saved.trusted.dnsNameEntries, sampleChecker().trusted.dnsNameEntries);
  EXPECT_EQ(saved.excluded.ipEntries, sampleChecker().excluded.ipEntries);
  // Reopened after saving, so the screenshot shows the cell built from the stored lists.
  open(family);
  saveScreenshot("data_source_page_trusted_cell.png");
}

}  // namespace
}  // namespace orvane
