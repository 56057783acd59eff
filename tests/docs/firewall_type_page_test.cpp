// What the firewall type's page says of the type holds for the type as shipped: the columns it
// names as the type's (which a family of another firewall's log lacks) are the model columns of
// the built-in type's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/docs/whole_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The names in backticks of the first "Its columns (...)" of the page.
std::set<std::string> columnsThePageNames(const std::string& page) {
  const std::size_t start = page.find("Its columns (");
  if (start == std::string::npos) return {};
  const std::string list = page.substr(start, page.find(')', start) - start);
  std::set<std::string> names;
  const std::regex quoted("`([^`]+)`");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

std::set<std::string> modelColumnsOfTheType(const std::string& typeFile) {
  const std::size_t start = typeFile.find("<ModelColumns>");
  const std::string columns = typeFile.substr(start, typeFile.find("</ModelColumns>") - start);
  std::set<std::string> names;
  const std::regex definition("<ColumnDefinition[^>]* name=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(columns.begin(), columns.end(), definition); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

TEST(FirewallTypePage, NamesTheColumnsOfTheTypeAsShipped) {
  const fs::path source(ORVANE_SOURCE_DIR);
  const std::set<std::string> named = columnsThePageNames(docs_testing::readWhole(source / "docs" / "firewall-type.md"));
  const std::set<std::string> shipped =
      modelColumnsOfTheType(docs_testing::readWhole(source / "resources" / "BuiltinModelTypes" / "FirewallTraffic.xml"));
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(named, shipped);
}

}  // namespace
}  // namespace orvane
