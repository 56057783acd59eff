// The distinct values of a family's source column, read behind a progress window: at most the
// cap, with the cut said; nothing without a source; a failing read reported.
#include "console/pages/common/distinct_values_loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/datasource/ado_connection_string.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"

namespace orvane {
namespace {

class DistinctValuesLoading : public testing::DataSourcePageTest {
 protected:
  // A CSV source of the family whose column n holds count distinct values.
  void storeCsv(ModelFamily& family, int count) {
    std::string text = "n,kind\n";
    for (int i = 0; i < count; ++i) text += std::to_string(i) + (i % 2 ? ",odd\n" : ",even\n");
    scratch.write("values.csv", text);
    auto connection = std::make_shared<CsvConnString>();
    connection->folder = scratch.wide();
    connection->hasHeaders = true;
    DataSourceDescription d;
    d.variety = kSourceDatabase;
    d.connection = connection;
    d.tableOrView = L"values#csv";
    family.configuration().saveDataSource(d, true, false);
  }
};

TEST_F(DistinctValuesLoading, ReadsAtMostTheCapAndSaysTheListWasCut) {
  ModelFamily& family = makeFamily({L"n"});
  SourceDistinctValuesLoader loader(family.configuration(), nullptr, nullptr);
  EXPECT_FALSE(loader.available());
  EXPECT_FALSE(loader.load(L"n").loaded);

  storeCsv(family, static_cast<int>(kMaxDistinctValues) + 5);
  EXPECT_TRUE(loader.available());
  const DistinctValues many = loader.load(L"n");
  EXPECT_TRUE(many.loaded);
  EXPECT_TRUE(many.cut);
  EXPECT_EQ(many.values.size(), kMaxDistinctValues);

  DistinctValues kinds = loader.load(L"kind");
  std::sort(kinds.values.begin(), kinds.values.end());
  EXPECT_EQ(kinds.values, (std::vector<std::wstring>{L"even", L"odd"}));
  EXPECT_FALSE(kinds.cut);
  EXPECT_TRUE(dialogs.shown.empty());

  EXPECT_FALSE(loader.load(L"missing").loaded);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Load Distinct Values");
}

// A firewall log source whose file is not chosen yet has nothing to read: no values, and no box
// (a port list's editor opened before a log is chosen opens without them).
TEST_F(DistinctValuesLoading, ALogSourceWithoutItsFileOffersNoValuesAndShowsNoBox) {
  ModelFamily& family = makeFamily({L"n"});
  DataSourceDescription d;
  d.variety = kSourceCiscoPix;
  family.configuration().saveDataSource(d, true, false);
  SourceDistinctValuesLoader loader(family.configuration(), nullptr, nullptr);
  EXPECT_FALSE(loader.available());
  const DistinctValues values = loader.load(L"LaddrPort");
  EXPECT_FALSE(values.loaded);
  EXPECT_TRUE(values.values.empty());
  EXPECT_TRUE(dialogs.shown.empty()) << toUtf8(dialogs.shown.empty() ? L"" : dialogs.shown[0].text);
}

}  // namespace
}  // namespace orvane
