// The data-source page's table of items and its kinds: what a new firewall log format's row
// must fit into.
#include <gtest/gtest.h>

#include <set>

#include "console/pages/data_source/data_source_items.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/common/module_strings.h"

namespace orvane {
namespace {

TEST(DataSourceItemsTest, EveryItemHasAnIdOfItsOwnBelowTheBaselineSettingsItems) {
  // The set is seeded with the purpose and kind ids, so any details item reusing either of them
  // fails the insert as well as any duplicate among the items.
  std::set<std::int32_t> ids{kItemPurpose, kItemKind};
  for (const DetailsItem& item : detailsItems()) {
    EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    EXPECT_LT(item.id, 64) << item.id;
    // The lookup must return the table's own element, not a copy with the same id.
    EXPECT_EQ(findDetailsItem(item.id), &item);
  }
  // The kind item lives outside the details table, and id 64 is just past the range every item
  // must stay under.
  EXPECT_EQ(findDetailsItem(kItemKind), nullptr);
  EXPECT_EQ(findDetailsItem(64), nullptr);
}

TEST(DataSourceItemsTest, EachLogFormatsItemsBelongToItsKind) {
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    const SourceKind kind = logKindOfFormat(format);
    // Mapping a format to its kind and back must land on the very same table entry.
    EXPECT_EQ(findLogFormatOfKind(kind), &format);
    for (const auto& [id, role] : {std::pair{format.page.fileItem, ItemRole::File},
                                   std::pair{format.page.namesItem, ItemRole::Names},
                                   std::pair{format.page.trustedItem, ItemRole::Trusted}}) {
      const DetailsItem* item = findDetailsItem(id);
      ASSERT_NE(item, nullptr) << id;
      EXPECT_EQ(item->kind, kind) << id;
      EXPECT_EQ(item->role, role) << id;
    }
    // A log kind has no table item: its data comes from the file item, not a table.
    EXPECT_EQ(tableItemOfKind(kind), 0);
  }
  for (const auto& [kind, table] : {std::pair{SourceKind::SqlServer, kItemSqlTable},
                                    std::pair{SourceKind::Access, kItemAccessTable},
                                    std::pair{SourceKind::Oracle, kItemOracleTable},
                                    std::pair{SourceKind::MySql, kItemMySqlTable}})
    EXPECT_EQ(tableItemOfKind(kind), table);
  // CSV has no table item either, just as the log kinds have none.
  EXPECT_EQ(tableItemOfKind(SourceKind::Csv), 0);
}

// The full "Data located in" list stands in the order of the kind codes, each log format's
// text at its kind's position, and a family with a stored log keeps the first five and its log.
TEST(DataSourceKindsTest, TheKindListPutsEachKindAtItsCode) {
  const std::vector<std::wstring> all = sourceKindChoices(0);
  // Six fixed kinds plus one entry for each firewall log format.
  ASSERT_EQ(all.size(), 6 + firewallLogFormats().size());
  EXPECT_EQ(all[static_cast<std::size_t>(SourceKind::Csv)], L"CSV file");
  EXPECT_EQ(all[static_cast<std::size_t>(SourceKind::W3C)], L"W3C Log");
  // Each source variety code leads, through its format, to the kind named for it.
  for (const auto& [kind, variety] :
       {std::pair{SourceKind::Cisco, kSourceCiscoPix}, std::pair{SourceKind::CheckPoint, kSourceCheckPoint},
        std::pair{SourceKind::NetScreen, kSourceNetScreen}, std::pair{SourceKind::Isa, kSourceIsaServer}})
    EXPECT_EQ(logKindOfFormat(logFormatOfSource(variety)), kind);
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    const SourceKind kind = logKindOfFormat(format);
    EXPECT_EQ(all.at(static_cast<std::size_t>(kind)), pageText(format.page.kindText));
    // With format 0 the choice position and the kind code round-trip through each other.
    EXPECT_EQ(sourceKindOfChoice(choiceOfSourceKind(kind, 0), 0), kind);

    // Given a stored log's table format, the list is the full list's first five entries followed
    // by that log's own text. Its kind therefore sits at choice 5 rather than at its code.
    const std::vector<std::wstring> kept = sourceKindChoices(format.tableFormat);
    EXPECT_EQ(std::vector<std::wstring>(kept.begin(), kept.end() - 1), std::vector<std::wstring>(all.begin(), all.begin() + 5));
    EXPECT_EQ(kept.back(), pageText(format.page.kindText));
    EXPECT_EQ(choiceOfSourceKind(kind, format.tableFormat), 5);
    EXPECT_EQ(sourceKindOfChoice(5, format.tableFormat), kind);
  }
}

// Every text a log format's row names is in the page's string table.
TEST(DataSourceKindsTest, EachLogFormatsTextsAreInThePagesTable) {
  struct Expected {
    std::int32_t variety;
    const wchar_t *kind, *names, *trusted, *invalidCaption;
  };
  for (const Expected& e : {
           Expected{kSourceCiscoPix, L"Cisco Syslog", L"Internal and External Interface Names",
                    L"Trusted IP networks", L"Invalid format of Cisco syslog file"},
           Expected{kSourceCheckPoint, L"Check Point log", L"Internal and External addresses",
                    L"Trusted Interfaces", L"Invalid format of Check Point log file"},
           Expected{kSourceNetScreen, L"NetScreen log", L"Internal and External Interface Names",
                    L"Trusted Interfaces", L"Invalid format of NetScreen log file"},
           Expected{kSourceIsaServer, L"ISA Server log", L"Internal and External Interface Names",
                    L"Trusted IP networks", L"Invalid format of ISA Server log file"},
       }) {
    const FirewallLogPageEntry& page = logFormatOfSource(e.variety).page;
    EXPECT_EQ(pageText(page.kindText), e.kind);
    EXPECT_EQ(pageText(page.pathText), L"Data Source path");
    // Filter text in the pipe-separated pattern form: the description, then the pattern, ended by
    // a doubled pipe.
    EXPECT_EQ(pageText(page.filtersText), L"All Files (*.*)|*.*||");
    EXPECT_EQ(pageText(page.namesText), e.names);
    EXPECT_EQ(pageText(page.trustedText), e.trusted);
    EXPECT_EQ(pageText(page.invalidCaption), e.invalidCaption);
    // Only the start of the invalid-file text is checked; %1 is the place where the file name
    // goes.
    EXPECT_NE(pageText(page.invalidText).find(L"'%1' does not appear to be a valid"), std::wstring::npos);
  }
}

}  // namespace
}  // namespace orvane
