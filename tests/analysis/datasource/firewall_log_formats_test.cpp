/*
 * Checks the table returned by firewallLogFormats(). Each of its four entries must be found by its
 * own source-variety code and its own table-format code. No code, page kind or page item may be
 * shared between entries. Codes that name no entry must give nullptr from the find lookups and
 * std::invalid_argument from the throwing ones.
 */
#include "analysis/datasource/firewall_log_formats.h"

#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "analysis/datasource/data_source_description.h"

namespace orvane {
namespace {

TEST(FirewallLogFormatsTest, EachFormatIsFoundByItsOwnCodesOnly) {
  std::set<std::int32_t> varieties, tableFormats;
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    // The lookups are compared by address, so they must return pointers into the very table being
    // iterated, not copies of its entries.
    EXPECT_EQ(findLogFormatOfSource(format.sourceVariety), &format);
    EXPECT_EQ(findLogFormatOfTable(format.tableFormat), &format);
    EXPECT_TRUE(varieties.insert(format.sourceVariety).second) << format.sourceVariety;
    EXPECT_TRUE(tableFormats.insert(format.tableFormat).second) << format.tableFormat;
    // No format may use kSourceDatabase, which lets the unknown-code test below use it as a code
    // that must find nothing.
    EXPECT_NE(format.sourceVariety, kSourceDatabase);
  }
  EXPECT_EQ(firewallLogFormats().size(), 4u);
}

// The data-source page offers each format as a kind of its own, with three items of its own.
TEST(FirewallLogFormatsTest, EachFormatHasItsOwnKindAndItemsOnTheDataSourcePage) {
  std::set<std::int32_t> kinds, items;
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    EXPECT_TRUE(kinds.insert(format.page.kind).second) << format.page.kind;
    for (std::int32_t id : {format.page.fileItem, format.page.namesItem, format.page.trustedItem}) {
      EXPECT_TRUE(items.insert(id).second) << id;
      EXPECT_LT(id, 64) << id;
    }
  }
}

TEST(FirewallLogFormatsTest, AnUnknownCodeIsAnErrorNamingIt) {
  for (std::int32_t code : {0, kSourceDatabase, 6, 77}) {
    EXPECT_EQ(findLogFormatOfSource(code), nullptr) << code;
    try {
      logFormatOfSource(code);
      ADD_FAILURE() << "source variety " << code << " named a format";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(std::to_string(code)), std::string::npos) << error.what();
    }
  }
  for (std::int32_t code : {0, 5, 77}) {
    EXPECT_EQ(findLogFormatOfTable(code), nullptr) << code;
    EXPECT_THROW(logFormatOfTable(code), std::invalid_argument) << code;
  }
}

}  // namespace
}  // namespace orvane
