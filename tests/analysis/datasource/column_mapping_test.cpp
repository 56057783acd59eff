/*
 * Checks that ColumnMapping treats names as equal ignoring case, that MappingSimple keeps its own
 * copy of mapping data behind the IMappingTool interface, and that a copied DataSourceDescription
 * shares no state with its original. Each test builds a value, changes the original after handing
 * it over or copying it, and then reads back through the public calls.
 */
#include "analysis/datasource/column_mapping.h"

#include <gtest/gtest.h>

#include "analysis/datasource/data_source_description.h"

namespace orvane {
namespace {

TEST(ColumnMapping, NamesAreUniqueIgnoringCase) {
  ColumnMapping mapping;
  mapping.add({L"srcip", L"source"});
  // "SrcIP" equals "srcip" ignoring case, so this pair is not added and the first mapping, to
  // "source", is kept. That is why the size below is 2.
  mapping.add({L"SrcIP", L"src"});
  mapping.add({L"dstip", L"destination"});
  ASSERT_EQ(mapping.size(), 2u);
  EXPECT_EQ(mapping.at(0), (ColumnMappingPair{L"srcip", L"source"}));
  EXPECT_EQ(mapping.mapName(L"SRCIP"), L"source");
  EXPECT_EQ(mapping.mapName(L"Port"), L"Port") << "an unmapped name maps to itself";
  // dstip is the second pair kept, so its index is 1; a name not held gives -1.
  EXPECT_EQ(mapping.indexOf(L"DSTIP"), 1);
  EXPECT_EQ(mapping.indexOf(L"dst"), -1);
  EXPECT_THROW(mapping.at(2), std::out_of_range);
  mapping.clear();
  EXPECT_EQ(mapping.size(), 0u);
}

TEST(MappingSimple, HoldsACopyAndOffersNothingBetter) {
  ColumnMappingData data;
  data.first.add({L"a", L"b"});
  data.second.add({L"c", L"d"});
  MappingSimple tool;
  IMappingTool& asTool = tool;
  asTool.setMappingData(data);
  // Clearing data.first after setMappingData shows the tool holds a copy, because getMappingData
  // still yields a→b.
  data.first.clear();
  ColumnMappingData out;
  asTool.getMappingData(out);
  EXPECT_EQ(out.first.mapName(L"A"), L"b") << "the tool keeps its own copy";
  EXPECT_EQ(out.second.mapName(L"c"), L"d");
  // MappingSimple's editMapping returns false.
  EXPECT_FALSE(asTool.editMapping());
}

TEST(DataSourceDescription, CopiesAreIndependent) {
  DataSourceDescription d;
  EXPECT_EQ(d.connection, nullptr);
  EXPECT_TRUE(d.tableOrView.empty());
  EXPECT_TRUE(d.interfaceNames.first.empty());
  EXPECT_FALSE(d.interfaceChecker.hasTrustedEntries());
  d.variety = kSourceIsaServer;
  d.tableOrView = L"/logs/isa.log";
  d.interfaceNames.first.add(Variant(L"inside"));
  d.columnMapping.first.add({L"x", L"y"});
  // The copy is taken after one interface name and the x→y pair; the later changes to d must not
  // reach it.
  DataSourceDescription copy = d;
  d.interfaceNames.first.add(Variant(L"dmz"));
  d.columnMapping.first.clear();
  EXPECT_EQ(copy.interfaceNames.first.size(), 1);
  EXPECT_EQ(copy.columnMapping.first.mapName(L"x"), L"y");
  EXPECT_EQ(copy.variety, kSourceIsaServer);
}

}  // namespace
}  // namespace orvane
