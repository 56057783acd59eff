/*
 * Tests the choice of schema resources by id prefix and the running of a script component's
 * resource SQL statements against a classified-events store. A recording preprocessor logs each
 * statement's text with the row count of table "log" at that moment, so the tests can see that
 * each statement is preprocessed only after the previous one ran. A statement whose preprocessed
 * text is empty does not run. A missing or broken file, or a null preprocessor, makes the run fail
 * before anything is preprocessed.
 */
#include "automation/schema_sql_statements.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/engine/raw_column_set.h"
#include "platform/com/dispatch_object.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/model_store_fixture.h"

namespace orvane {
namespace {

using testing::failureOf;

TEST(SchemaSqlStatements, PrefixSelectsIdsThatBeginWithItInAnyCase) {
  struct Case {
    const wchar_t* id;
    const wchar_t* prefix;
    bool selected;
  };
  // The prefix must begin the id, case ignored; an empty prefix selects every id, even an empty
  // one. The accented pair is expected unselected, so the case folding does not reach those
  // letters.
  const Case cases[] = {
      {L"statCreate", L"sta", true}, {L"STATfill", L"sta", true}, {L"sTa", L"StA", true},
      {L"xstat", L"sta", false},     {L"", L"sta", false},        {L"st", L"sta", false},
      {L"", L"", true},              {L"anything", L"", true},    {L"\u00e9t\u00e9", L"\u00c9T\u00c9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(resourceIdSelected(c.id, c.prefix), c.selected) << toUtf8(c.id);
}

// Records each text it is given together with the number of rows "log" holds at that moment.
class RecordingPreprocessor : public DispatchObject<RecordingPreprocessor> {
 public:
  static MemberTable<RecordingPreprocessor> members() {
    // Exposes preprocessSql by dispatch with one argument, as the run calls it.
    return MemberTable<RecordingPreprocessor>().method(L"preprocessSql", 1, &RecordingPreprocessor::preprocessSql);
  }
  std::wstring preprocessSql(const std::wstring& text) {
    std::wstring rows = L"-";
    // The count stays "-" when the query throws, that is, before table log exists.
    try {
      auto rs = connection->execute(L"select count(*) as n from [log]");
      rows = toText(rs->value(L"n"));
    } catch (const ComError&) {
    }
    seen.push_back(text + L"@" + rows);
    // SKIP comes back empty, and the next record still shows 1 row, so empty text is not executed.
    return text == L"SKIP" ? L"" : text;
  }
  ComPtr<ado::Connection> connection;
  std::vector<std::wstring> seen;
};

class SchemaSqlRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fields = testing::webFamily().fields;
    // The raw column set is built over the web family's fields and the empty model columns that
    // the store is also given.
    raw = std::make_unique<RawColumnSet>(fields, columns);
    store = std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{
        .databasePath = folder.wide("s.mdb"),
        .mainTable = L"M_s",
        .columns = columns,
        .omitRows = true,
        .rawColumns = raw.get(),
        .sourceFields = fields});
    // Shares the store's connection so its counts see the rows the run has inserted so far.
    preprocessor->connection = store->connection;
  }
  std::wstring file(const std::string& resources) {
    // Wraps the resources in a component whose JScript script is empty.
    std::ofstream(folder.path() / "s.wsc") << "<component><script language=\"JScript\"></script>" << resources
                                          << "</component>";
    return folder.wide("s.wsc");
  }
  void run(const std::wstring& path, const std::wstring& prefix) {
    // The store is handed over through a callback rather than directly.
    runSchemaSqlStatements(path, prefix, preprocessor, [&]() -> ClassifiedEventsInJetDB& { return *store; });
  }

  testing::ScratchFolder folder;
  ModelColumns columns;
  FieldDescriptors fields;
  std::unique_ptr<RawColumnSet> raw;
  std::unique_ptr<ClassifiedEventsInJetDB> store;
  ComPtr<RecordingPreprocessor> preprocessor = makeCom<RecordingPreprocessor>();
};

TEST_F(SchemaSqlRun, EachStatementIsPreprocessedOnlyAfterThePreviousOneRan) {
  const std::wstring path = file(
      "<resource id='a1'>create table [log] (x int)</resource>"
      "<resource id='a2'>insert into [log] (x) values (1)</resource>"
      "<resource id='a3'>SKIP</resource>"
      "<resource>insert into [log] (x) values (2)</resource>"
      "<resource id='a4'>insert into [log] (x) values (3)</resource>");
  // Prefix "A" selects ids a1 to a4 despite case; the resource without an id is never
  // preprocessed, so log ends with the rows from values 1 and 3.
  run(path, L"A");
  EXPECT_EQ(preprocessor->seen,
            (std::vector<std::wstring>{L"create table [log] (x int)@-", L"insert into [log] (x) values (1)@0",
                                       L"SKIP@1", L"insert into [log] (x) values (3)@1"}));
  // Committed: another connection sees the rows.
  auto other = makeCom<ado::Connection>();
  other->open(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.wide("s.mdb"));
  EXPECT_EQ(toInt32(other->execute(L"select count(*) as n from [log]")->value(L"n")), 2);
}

TEST_F(SchemaSqlRun, NothingRunsWhenTheFileOrThePreprocessorIsWrong) {
  // A component with no resources runs nothing and never calls the preprocessor.
  run(file(""), L"");  // no resources: nothing to do
  EXPECT_TRUE(preprocessor->seen.empty());
  EXPECT_EQ(failureOf([&] { run(folder.wide("missing.wsc"), L""); }), E_FAIL);
  // The component element is never closed, so parsing fails with E_FAIL.
  std::ofstream(folder.path() / "broken.wsc") << "<component><resource id='a'>x</resource>";
  EXPECT_EQ(failureOf([&] { run(folder.wide("broken.wsc"), L""); }), E_FAIL);
  EXPECT_EQ(failureOf([&] {
              // A null preprocessor fails with E_INVALIDARG even with a resource to run, and
              // nothing is recorded.
              runSchemaSqlStatements(file("<resource>select 1</resource>"), L"", nullptr,
                                     [&]() -> ClassifiedEventsInJetDB& { return *store; });
            }),
            E_INVALIDARG);
  EXPECT_TRUE(preprocessor->seen.empty());
}

}  // namespace
}  // namespace orvane
