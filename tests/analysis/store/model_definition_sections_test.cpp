/*
 * Tests that XmlSerializer writes and reads back the model document's definition sections: column
 * definitions, sequence and training settings, training filters and rules, and custom schemas.
 * Each test works on family.xml in its own scratch folder. Most tests save through one serializer,
 * commit, and reopen the file with a second serializer to check what a later load sees. Loads are
 * expected to replace the caller's container rather than add to it, and a failed load either
 * throws or leaves the target unchanged. Filters and rules are bound to a column list when loaded,
 * and schema scripts are resolved against a model folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace store_testing;

// Each test gets a fresh ScratchFolder, and path() names family.xml inside it as the wide string
// the serializer takes.
struct DefinitionSections : ::testing::Test {
  std::wstring path() const { return folder.wide("family.xml"); }
  testing::ScratchFolder folder;
};

// Names are collected in document order, so comparing the vectors checks both which attributes
// were written and the order they were written in.
std::vector<std::string> attributeNames(const XmlNode& e) {
  std::vector<std::string> names;
  for (auto a : e.attributes()) names.emplace_back(a.name());
  return names;
}

TEST_F(DefinitionSections, ANewDocumentHoldsOnlyTheRootAndCannotBeCreatedTwice) {
  // Committing a serializer that has saved nothing writes only the XML declaration and an empty
  // MiningModel root that carries the dt namespace.
  XmlSerializer(path(), true, true).commit();
  EXPECT_EQ(folder.read("family.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MiningModel xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" />\n");
  // The first serializer created the file, so constructing another one with the same create
  // arguments on that path must throw xml_file_exists.
  EXPECT_THROW(XmlSerializer(path(), true, true), xml_file_exists);
}

TEST_F(DefinitionSections, ColumnsRoundTripWithTheirStringSettingsOnlyWhereUsed) {
  const ModelColumns columns = realisticColumns();
  {
    XmlSerializer s(path(), true, true);
    s.saveModelColumns(columns);
    s.saveModelColumns(columns);  // the section is reused, never doubled
    s.commit();
  }
  // Both flags are false here, so this serializer reads the committed file back instead of
  // creating a new one.
  XmlSerializer loaded(path(), false, false);
  const std::vector<XmlNode> elements = descendantElements(loaded.documentElement(), L"ColumnDefinition");
  // Four elements, one per column, even though the columns were saved twice.
  ASSERT_EQ(elements.size(), 4u);
  // The plain proto column has smart strings off, so none of the string settings appear among its
  // attributes. Only these seven attributes are written, and in this order.
  EXPECT_EQ(attributeNames(elements[1]), (std::vector<std::string>{"type", "name", "weight", "sigmaPower",
                                                                   "discreteAlgorithm", "rangeNumber",
                                                                   "useSmartStrings"}));
  // A weight is written with ten significant digits, enough to read the float back bit-equal: 0.1f
  // becomes 0.1000000015, while 1.0f is written simply as 1.
  EXPECT_STREQ(elements[0].attribute("weight").value(), "0.1000000015");
  EXPECT_STREQ(elements[1].attribute("weight").value(), "1");
  // The four coefficients are written as one space-separated list, and 1.0f/3 becomes
  // 0.3333333433.
  EXPECT_STREQ(elements[0].attribute("stringAlgorithmCoeffs").value(), "1 0 0 0.3333333433");
  ModelColumns back;
  // This stale entry must be gone after the load, which leaves exactly the four stored columns.
  back.push_back(definition(L"stale", MiningDataType::kDiscreteText));
  loaded.loadModelColumns(back);
  ASSERT_EQ(back.size(), 4u);
  for (std::size_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(back[c].type, columns[c].type);
    EXPECT_EQ(back[c].name, columns[c].name);
    EXPECT_EQ(back[c].weight, columns[c].weight);
    EXPECT_EQ(back[c].sigmaPower, columns[c].sigmaPower);
    // kindFactor is compared with the default for the column's type rather than with the saved
    // column.
    EXPECT_EQ(back[c].kindFactor, defaultKindFactor(columns[c].type));
    EXPECT_EQ(back[c].discreteAlgorithm, columns[c].discreteAlgorithm);
    EXPECT_EQ(back[c].rangeNumber, columns[c].rangeNumber);
    EXPECT_EQ(back[c].useSmartStrings, columns[c].useSmartStrings);
    EXPECT_EQ(back[c].stringDelimiters, columns[c].stringDelimiters);
    EXPECT_EQ(back[c].sortedParts, columns[c].sortedParts);
    EXPECT_EQ(back[c].maxLength, columns[c].maxLength);
    EXPECT_EQ(back[c].caseSensitive, columns[c].caseSensitive);
    EXPECT_TRUE(std::equal(back[c].stringAlgorithmCoeffs, back[c].stringAlgorithmCoeffs + 4,
                           columns[c].stringAlgorithmCoeffs));
  }
}

// Every step in this test uses the one uncommitted serializer and its in-memory document.
TEST_F(DefinitionSections, ColumnReadingRulesAndFailures) {
  XmlSerializer s(path(), true, true);
  ModelColumns columns;
  s.loadModelColumns(columns);  // no section: no columns, no error
  EXPECT_TRUE(columns.empty());
  ColumnDefinition smart = definition(L"s", MiningDataType::kDiscreteText);
  smart.useSmartStrings = true;
  // Delimiters given as the quoted text ' ' come back as a single space, so the quotes do not
  // survive a save and load.
  smart.stringDelimiters = L"' '";
  ModelColumns one;
  one.push_back(smart);
  s.saveModelColumns(one);
  s.loadModelColumns(columns);
  EXPECT_EQ(columns[0].stringDelimiters, L" ");
  XmlNode e = descendantElements(s.documentElement(), L"ColumnDefinition")[0];
  // A raw attribute value set directly on the element, here a slash and a backslash, is read back
  // exactly as written.
  e.attribute("stringDelimiters").set_value("/\\");
  s.loadModelColumns(columns);
  EXPECT_EQ(columns[0].stringDelimiters, L"/\\");
  // 300 is not a MiningDataType value, so the load throws runtime_error with exactly this message.
  e.attribute("type").set_value("300");
  try {
    s.loadModelColumns(columns);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid Value 300 for enum MiningDataType");
  }
  EXPECT_EQ(columns.size(), 1u);  // unchanged by the failed load
  // After the type is set back, this smart-strings column lacks its stringAlgorithmWeights
  // attribute, and the load must throw attribute_missing.
  e.attribute("type").set_value("264");
  e.remove_attribute("stringAlgorithmWeights");
  EXPECT_THROW(s.loadModelColumns(columns), attribute_missing);
}

TEST_F(DefinitionSections, SequenceAndTrainingSettingsRoundTrip) {
  XmlSerializer s(path(), true, true);
  SequenceSettings fresh;
  // Unlike the columns section, a missing SequenceSettings section is an error: loading from a new
  // document throws ComError.
  EXPECT_THROW(s.loadSequenceSettings(fresh), ComError);
  SequenceSettings settings;
  settings.isTrivial = false;
  settings.maxLength = 5;
  settings.useDataSorting = true;
  settings.timeColumnName = L"time";
  settings.minimalSecondsBetweenEvents = 2;
  settings.maximalSecondsBetweenEvents = 60;
  settings.maximalRowSpread = 100;
  s.saveSequenceSettings(settings);
  // A Grouping child is written even when there are no grouping columns, and loading that empty
  // child gives an empty list.
  EXPECT_TRUE(childElement(childElement(s.documentElement(), L"SequenceSettings"), L"Grouping"));
  s.loadSequenceSettings(fresh);
  EXPECT_TRUE(fresh.groupingColumns.empty());
  // The second save replaces the section, and after reopening the two names come back in the order
  // they were given.
  settings.groupingColumns = {L"A", L"B"};
  s.saveSequenceSettings(settings);
  s.commit();
  XmlSerializer loaded(path(), false, false);
  SequenceSettings back;
  loaded.loadSequenceSettings(back);
  EXPECT_EQ(back.groupingColumns, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_FALSE(back.isTrivial);
  EXPECT_EQ(back.maxLength, 5);
  EXPECT_TRUE(back.useDataSorting);
  EXPECT_EQ(back.timeColumnName, L"time");
  EXPECT_EQ(back.minimalSecondsBetweenEvents, 2);
  EXPECT_EQ(back.maximalSecondsBetweenEvents, 60);
  EXPECT_EQ(back.maximalRowSpread, 100);

  // The aggregate is positional, so the values follow the field order of TrainingSettings; the
  // fifth and tenth values are not checked below.
  TrainingSettings t{1, 3, 2, 50, 100, 0.001f, 11, 10, 10000, 0.5f, 0.1f};
  // This save and load go through the reading serializer's in-memory document, with no commit.
  loaded.saveTrainingSettings(t);
  TrainingSettings tb;
  loaded.loadTrainingSettings(tb);
  EXPECT_EQ(tb.kernelVariety, 1);
  EXPECT_EQ(tb.kernelAlgorithm, 3);
  EXPECT_EQ(tb.algorithmType, 2);
  EXPECT_EQ(tb.basisEventCount, 50);
  EXPECT_EQ(tb.maxOptimizationPrecision, 0.001f);
  EXPECT_EQ(tb.numericPower, 11);
  EXPECT_EQ(tb.discretePower, 10);
  EXPECT_EQ(tb.maxTrainingEvents, 10000);
  EXPECT_EQ(tb.holdoutPercentage, 0.1f);
  // Once kernelVariety is set to 2, the load throws runtime_error, and tb keeps the value 1 from
  // the previous successful load.
  childElement(loaded.documentElement(), L"TrainingSettings").attribute("kernelVariety").set_value("2");
  EXPECT_THROW(loaded.loadTrainingSettings(tb), std::runtime_error);
  EXPECT_EQ(tb.kernelVariety, 1);
}

TEST_F(DefinitionSections, TrainingFiltersAndRulesBindToTheModelsColumns) {
  const ModelColumns columns = realisticColumns();
  XmlSerializer s(path(), true, true);
  EventFilterClausePtr keep = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"src", Variant(L"x")});
  // Saving a null filter still writes an empty TrainingFilters section.
  s.saveTrainingFilters(nullptr);
  EXPECT_TRUE(childElement(s.documentElement(), L"TrainingFilters"));
  EventFilterClausePtr filter = keep;
  s.loadTrainingFilters(filter, columns, nullptr);
  EXPECT_EQ(filter, keep);  // no filter stored: the caller's stays

  // The condition names PORT in upper case and carries column index 0.
  EventFilterClausePtr portFilter =
      makeConditionClause(kFilterGreater, FilterCondition{false, 0, 0, L"PORT", Variant(std::int32_t{1024})});
  s.saveTrainingFilters(portFilter);
  s.loadTrainingFilters(filter, columns, nullptr);
  ASSERT_TRUE(filter);
  // Loading binds the condition to the port column, which is index 2, so the name matches
  // regardless of case and the stored index is replaced. The text form still shows the name as it
  // was stored.
  EXPECT_EQ(dynamic_cast<const EventFilterConditionBase&>(*filter).condition().columnIndex, 2);
  EXPECT_EQ(filterToText(filter), L"PORT>1024");

  EventRuleList rules;
  EventRule r;
  r.name = L"web";
  r.membership = 0.75f;
  r.filter = portFilter;
  rules.insert(r, 0);
  s.saveTrainingRules(rules);
  s.commit();
  XmlSerializer loaded(path(), false, false);
  EventRuleList back;
  // back already holds a rule before the load, so a load that appended would leave two.
  back.insert(r, 0);
  loaded.loadTrainingRules(back, columns, nullptr);
  ASSERT_EQ(back.size(), 1u);  // replaced, not appended
  EXPECT_EQ(back.at(0).membership, 0.75f);
  ModelColumns withoutPort;
  withoutPort.push_back(columns[0]);
  // Without a port column the rule's filter cannot bind, so the load drops the rule and the list
  // ends up empty.
  loaded.loadTrainingRules(back, withoutPort, nullptr);
  EXPECT_TRUE(back.empty());
  loaded.loadTrainingFilters(filter, withoutPort, nullptr);
  EXPECT_FALSE(filter);  // stored, but not bindable: the empty filter
}

TEST_F(DefinitionSections, SchemaScriptsAreStoredRelativeAndConfinedToTheModelFolder) {
  // The setup has a Web model folder with a Schemas subfolder, a sibling folder whose name begins
  // with Web, a file outside both, and a link in Web that points to that outside file.
  const fs::path models = folder.path() / "Web";
  fs::create_directories(models / "Schemas");
  fs::create_directories(folder.path() / "WebOther");
  folder.write("Web/Schemas/a.wsc", "<component/>");
  folder.write("Web/Schemas/gone.wsc", "<component/>");
  folder.write("WebOther/b.wsc", "<component/>");
  folder.write("outside.wsc", "<component/>");
  fs::create_symlink(folder.path() / "outside.wsc", models / "link.wsc");
  const std::wstring modelFolder = fromUtf8(models.string());
  const std::wstring inside = L"script:" + modelFolder + L"/Schemas/a.wsc";
  CustomSchemaMap schemas;
  // The properties cover three kinds of value: a double, a string and a null.
  schemas[inside] = {{L"threshold", Variant(0.1 + 0.2)}, {L"name", Variant(L"x")}, {L"off", Variant::null()}};
  // The upper-case SCRIPT: prefix is accepted too; this entry is saved as Schemas/gone.wsc.
  schemas[L"SCRIPT:" + modelFolder + L"/Schemas/gone.wsc"] = {};
  schemas[L"script:" + fromUtf8((folder.path() / "WebOther" / "b.wsc").string())] = {};  // a sibling, not inside
  {
    XmlSerializer s(path(), true, true);
    // A script inside the model folder is saved relative to it, while the sibling's script keeps
    // its absolute path.
    s.saveCustomSchemas(modelFolder, schemas);
    // Hostile entries written by hand.
    XmlNode section = childElement(s.documentElement(), L"CustomSchemas");
    // These four progIds either leave the folder or pass through it by a .. step. All four are
    // counted as skipped on load, including the one that resolves back inside.
    for (const char* progId : {"../outside.wsc", "/etc/passwd", "Schemas/../../outside.wsc", "Schemas/../Schemas/a.wsc"})
      section.append_child("CustomSchema").append_attribute("progId") = progId;
    // A link the model's folder holds is its own, as a folder an administrator linked there.
    section.append_child("CustomSchema").append_attribute("progId") = "link.wsc";
    s.commit();
  }
  // The file is removed after the commit, so the load finds gone.wsc's entry but not its script.
  fs::remove(models / "Schemas" / "gone.wsc");
  XmlSerializer loaded(path(), false, false);
  std::vector<std::string> progIds;
  for (const XmlNode& e : descendantElements(loaded.documentElement(), L"CustomSchema"))
    progIds.emplace_back(e.attribute("progId").value());
  EXPECT_EQ(progIds[0].find("Schemas/"), 0u);
  EXPECT_EQ(progIds[2], (folder.path() / "WebOther" / "b.wsc").string());

  CustomSchemaMap back;
  back[L"script:stale"] = {};
  // The load replaces back's contents, so script:stale is not kept.
  loaded.loadCustomSchemas(modelFolder, back);
  // Two schemas are left: a.wsc, and link.wsc, which is accepted even though its target lies
  // outside the model folder.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.count(L"script:" + modelFolder + L"/link.wsc"), 1u);
  ASSERT_EQ(back.count(inside), 1u);
  const SchemaProperties& properties = back.at(inside);
  ASSERT_EQ(properties.size(), 3u);
  // The sum 0.1+0.2 comes back as exactly the same double.
  EXPECT_EQ(properties[0].second.r8(), 0.1 + 0.2);
  EXPECT_TRUE(properties[2].second.isNull());
  EXPECT_EQ(loaded.skippedSchemas().size(), 6u);  // gone, the sibling and the four hostile ones

  // The schema whose script is gone stays in the document through a later save.
  loaded.saveCustomSchemas(modelFolder, back);
  std::vector<std::string> kept;
  for (const XmlNode& e : descendantElements(loaded.documentElement(), L"CustomSchema"))
    kept.emplace_back(e.attribute("progId").value());
  // back no longer holds gone.wsc, yet its entry is still in the document after this save.
  EXPECT_NE(std::find(kept.begin(), kept.end(), "Schemas/gone.wsc"), kept.end());
  folder.write("Web/Schemas/gone.wsc", "<component/>");
  loaded.loadCustomSchemas(modelFolder, back);
  // Once the script exists again, the kept entry loads alongside the other two.
  EXPECT_EQ(back.size(), 3u);
}

}  // namespace
}  // namespace orvane
