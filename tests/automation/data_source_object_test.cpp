/*
 * Tests the DataSource automation object, which wraps a DataSource stream for scripts, along with
 * the field descriptor and column objects and resolveDataSourceArgument. Most tests build an
 * in-memory source of three rows with id and host columns and drive the object by member name
 * through callMethod and getProperty, as a script would; walk reads all rows with atEof, getValue
 * and moveNext. Failures are checked both for their HRESULT and, through RecordedReports, for
 * whether they were reported. A fixture creates a database file with a hosts table so that Open
 * can be tried with a connection string, a script connection object and a saved recordset file.
 */
#include "automation/data_source_object.h"

#include <gtest/gtest.h>

#include "analysis/datasource/stl_based_data_source.h"
#include "automation/column_object.h"
#include "automation/field_descriptor_object.h"
#include "automation/value_list.h"
#include "platform/ado/catalog.h"
#include "platform/script/ado_objects.h"
#include "platform/com/handle_table.h"
#include "tests/automation/automation_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::failureOf;
using testing::RecordedReports;
using testing::ScratchFolder;

// The source is returned shared, so a test can keep its own reference and watch the stream's state
// after handing it to an object.
std::shared_ptr<DataSource> memorySource(std::vector<VariantRow> rows, FieldDescriptors columns) {
  VariantRowSet set(rows.begin(), rows.end());
  return std::make_shared<STLBasedDataSource>(std::move(set), columns);
}

std::shared_ptr<DataSource> threeHosts() {
  return memorySource({{Variant(std::int32_t{1}), Variant(L"alpha")},
                       {Variant(std::int32_t{2}), Variant(L"beta")},
                       {Variant(std::int32_t{3}), Variant(L"gamma")}},
                      {{L"id", FieldType::forLong()}, {L"host", FieldType::forText()}});
}

// Walks a DataSource object as a script does, by name: every row's values of the columns.
std::vector<std::wstring> walk(Dispatch& source, const std::vector<std::wstring>& columns) {
  std::vector<std::wstring> rows;
  // atEof answers 0 while a row is current and -1 after the last, so the loop compares with 0
  // rather than testing for truth.
  while (callMethod(source, L"atEof") == Variant(std::int32_t{0})) {
    std::wstring row;
    // Each value is read by column name, turned into text and ended with ';', giving "1;alpha;"
    // for the first row.
    for (const auto& column : columns) row += toText(callMethod(source, L"getValue", {Variant(column)})) + L";";
    rows.push_back(row);
    callMethod(source, L"moveNext");
  }
  return rows;
}

TEST(DataSourceObject, ScriptsWalkAnInMemorySource) {
  auto object = makeCom<CDataSource>(threeHosts());
  // Column names match in any case: ID finds id.
  EXPECT_EQ(walk(*object, {L"ID", L"host"}), (std::vector<std::wstring>{L"1;alpha;", L"2;beta;", L"3;gamma;"}));
}

TEST(DataSourceObject, EndOfRowsAsMoveNextAndAtEofReportIt) {
  auto object = makeCom<CDataSource>(threeHosts());
  EXPECT_EQ(callMethod(*object, L"atEof"), Variant(std::int32_t{0}));
  // moveNext returns 1 while it lands on a row and 0 once it moves past the last; with three rows,
  // the third call is the first to return 0.
  EXPECT_EQ(callMethod(*object, L"moveNext"), Variant(std::int32_t{1}));
  EXPECT_EQ(callMethod(*object, L"moveNext"), Variant(std::int32_t{1}));
  EXPECT_EQ(callMethod(*object, L"atEof"), Variant(std::int32_t{0}));
  EXPECT_EQ(callMethod(*object, L"moveNext"), Variant(std::int32_t{0}));  // past the last row
  EXPECT_EQ(callMethod(*object, L"atEof"), Variant(std::int32_t{-1}));
}

TEST(DataSourceObject, FailuresGoThroughTheGuard) {
  RecordedReports reports;
  auto object = makeCom<CDataSource>(threeHosts());
  // The stream's runtime error: E_FAIL, and its text reaches nobody.
  EXPECT_EQ(failureOf([&] { callMethod(*object, L"getValue", {Variant(L"port")}); }), E_FAIL);
  EXPECT_EQ(reports.count(), 0u);
  // A wrong argument type is the caller's: not a member failure, no report either.
  EXPECT_EQ(failureOf([&] { callMethod(*object, L"getValue", {Variant::null()}); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(reports.count(), 0u);
  // An object that was never opened says so once.
  auto unopened = makeCom<CDataSource>();
  EXPECT_EQ(failureOf([&] { callMethod(*unopened, L"atEof"); }), E_POINTER);
  EXPECT_EQ(failureOf([&] { getProperty(*unopened, L"fieldDescriptors"); }), E_POINTER);
  // Two reports, one for each failing call on the unopened object; the getValue failures above
  // added none.
  EXPECT_EQ(reports.count(), 2u);
}

TEST(DataSourceObject, FieldDescriptorsListTheColumnsInOrder) {
  auto object = makeCom<CDataSource>(threeHosts());
  const Variant array = getProperty(*object, L"fieldDescriptors");
  // The descriptors come as a zero-based array of variants, each holding a dispatch object.
  ASSERT_EQ(array.vt(), VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(array.array().size(), 2);
  EXPECT_EQ(array.array().lowerBound(1), 0);
  std::vector<std::pair<std::wstring, std::int32_t>> seen;
  for (const auto& item : array.array().data()) {
    ComPtr<Dispatch> descriptor = dispatchOf(item);
    // The long id maps to kAdoInteger and the text host to kAdoChar, in column order.
    seen.emplace_back(toText(getProperty(*descriptor, L"name")), toInt32(getProperty(*descriptor, L"adoType")));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"id", kAdoInteger}, {L"host", kAdoChar}}));
  // A descriptor lives on its own.
  ComPtr<Dispatch> first = dispatchOf(array.array().data()[0]);
  // Renaming the descriptor object leaves the stream's own field name as it was.
  putProperty(*first, L"name", Variant(L"renamed"));
  EXPECT_EQ(object->source()->fieldName(0), L"id");

  auto noColumns = makeCom<CDataSource>(memorySource({}, {}));
  const Variant empty = getProperty(*noColumns, L"fieldDescriptors");
  ASSERT_EQ(empty.vt(), VT_ARRAY | VT_VARIANT);  // an array, not EMPTY
  EXPECT_EQ(empty.array().size(), 0);
}

TEST(FieldDescriptrAndColumn, StartEmpty) {
  auto descriptor = makeCom<CFieldDescriptr>();
  // A new descriptor reads adoType -1 and an empty name; a new column reads empty variants for
  // name and isDiscrete, not text or false.
  EXPECT_EQ(getProperty(*descriptor, L"adoType"), Variant(std::int32_t{-1}));
  EXPECT_EQ(getProperty(*descriptor, L"name"), Variant(L""));
  putProperty(*descriptor, L"name", Variant(L""));  // stored as given, even empty
  // adoType keeps any integer it is given, here 7.
  putProperty(*descriptor, L"adoType", Variant(std::int32_t{7}));
  EXPECT_EQ(getProperty(*descriptor, L"adoType"), Variant(std::int32_t{7}));

  auto column = makeCom<CColumn>();
  EXPECT_TRUE(getProperty(*column, L"name").isEmpty());
  EXPECT_TRUE(getProperty(*column, L"isDiscrete").isEmpty());
}

// A DataSource object of another module in this process: it answers the interface and names
// the real object by its handle.
class ForeignDataSource : public DispatchObject<ForeignDataSource> {
 public:
  explicit ForeignDataSource(std::int32_t handle = 0) : handle_(handle) {}
  static MemberTable<ForeignDataSource> members() {
    // Exposes a single member, impl_getInProcClassInstance with dispatch id 6, which returns the
    // stored handle.
    return MemberTable<ForeignDataSource>().method(L"impl_getInProcClassInstance", 6, &ForeignDataSource::handle);
  }
  bool answers(const Guid& iid) const override {
    // Claims the DataSource class interface on top of what Dispatch answers, so the proxy passes
    // as a DataSource object.
    return iid == idl::DataSourceClass::iid || Dispatch::answers(iid);
  }
  std::int32_t handle() const { return handle_; }

 private:
  std::int32_t handle_;
};

TEST(ResolveDataSourceArgument, FindsTheStreamOrRefusesWithInvalidArg) {
  RecordedReports reports;
  auto object = makeCom<CDataSource>(threeHosts());
  // An object handed over directly resolves to the very stream it holds.
  EXPECT_EQ(&resolveDataSourceArgument(asObject(object)), object->source().get());

  const std::int32_t handle = toInt32(callMethod(*object, L"impl_getInProcClassInstance"));
  EXPECT_EQ(&objectOfHandle<CDataSource>(handle), object.get());
  auto proxy = makeCom<ForeignDataSource>(handle);
  // The proxy's handle leads back to the real object, and through it to the same stream.
  EXPECT_EQ(getInProcInstance(proxy.get()), object.get());
  EXPECT_EQ(&resolveDataSourceArgument(asObject(proxy)), object->source().get());

  auto valueList = makeCom<CValueList>();
  // handle + 7 names no live DataSource object.
  auto badHandle = makeCom<ForeignDataSource>(handle + 7);
  auto unopened = makeCom<CDataSource>();
  // A value list, a proxy with a dead handle, an unopened object, a null dispatch and a bare
  // number: each fails with E_INVALIDARG.
  for (const Variant& argument : {asObject(valueList), asObject(badHandle), asObject(unopened),
                                  Variant::fromDispatch(nullptr), Variant(std::int32_t{handle})}) {
    EXPECT_EQ(failureOf([&] { resolveDataSourceArgument(argument); }), E_INVALIDARG);
  }
  EXPECT_EQ(reports.count(), 0u);  // a bare code: nothing to show
}

class DataSourceOverSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates the database file, then opens a session of the fixture's own to fill the hosts table
    // with two rows, one of whose columns is a datetime.
    ado::Catalog::create(connectionString());
    connection_ = makeCom<ado::Connection>();
    connection_->open(connectionString());
    connection_->execute(L"create table hosts (id int, name text, seen datetime)");
    connection_->execute(L"insert into hosts values (1, 'alpha', #1/6/2004#)");
    connection_->execute(L"insert into hosts values (2, 'beta', #1/7/2004#)");
  }
  std::wstring connectionString() const {
    // The file lives in the fixture's scratch folder, and each test opens it by this same string.
    return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder_.wide("events.mdb");
  }
  ScratchFolder folder_;
  ComPtr<ado::Connection> connection_;
};

TEST_F(DataSourceOverSqlite, OpenedWithAConnectionStringOrAScriptConnectionObject) {
  auto object = makeCom<CDataSource>();
  // Opened with a connection string, forward-only and read-only; the lookup of NAME again ignores
  // case.
  callMethod(*object, L"Open", {Variant(L"select id, name from hosts order by id"), Variant(connectionString()),
                                Variant(std::int32_t{ado::adOpenForwardOnly}), Variant(std::int32_t{ado::adLockReadOnly})});
  EXPECT_EQ(walk(*object, {L"id", L"NAME"}), (std::vector<std::wstring>{L"1;alpha;", L"2;beta;"}));

  // A script's connection object: the same open session.
  ComPtr<Dispatch> scriptConnection = createAdoObject(L"ADODB.Connection");
  callMethod(*scriptConnection, L"Open", {Variant(connectionString())});
  // A script connection object reuses its open session; a bare table name opens the whole table,
  // giving three columns.
  callMethod(*object, L"Open", {Variant(L"hosts"), asObject(scriptConnection), Variant(std::int32_t{ado::adOpenStatic}),
                                Variant(std::int32_t{ado::adLockReadOnly})});
  const Variant columns = getProperty(*object, L"fieldDescriptors");
  std::vector<std::int32_t> types;
  for (const auto& item : columns.array().data()) types.push_back(toInt32(getProperty(*dispatchOf(item), L"adoType")));
  EXPECT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0], ado::adInteger);
  EXPECT_EQ(types[2], ado::adDate);
  // The datetime column reads back as a date variant, compared here by its serial value.
  EXPECT_EQ(callMethod(*object, L"getValue", {Variant(L"seen")}), Variant::fromDate(37992.0));

  // A recordset saved to a file, read back through the persistence provider.
  ComPtr<Dispatch> saved = createAdoObject(L"ADODB.Recordset");
  callMethod(*saved, L"Open", {Variant(L"select name from hosts order by id"), Variant(connectionString())});
  const std::wstring file = folder_.wide("hosts.xmldata");
  // Format 1 saves the recordset as XML; Open then reads the file back through the persistence
  // provider, which is passed in place of a connection.
  callMethod(*saved, L"Save", {Variant(file), Variant(std::int32_t{1})});
  callMethod(*object, L"Open", {Variant(file), Variant(L"Provider=MSPersist;"), Variant(std::int32_t{ado::adOpenStatic}),
                                Variant(std::int32_t{ado::adLockReadOnly})});
  EXPECT_EQ(walk(*object, {L"name"}), (std::vector<std::wstring>{L"alpha;", L"beta;"}));
}

TEST_F(DataSourceOverSqlite, OpenClosesTheHeldStreamFirstEvenWhenItFails) {
  RecordedReports reports;
  const auto previous = threeHosts();
  auto object = makeCom<CDataSource>(previous);
  // Builds Open's four arguments with forward-only (0) and read-only (1).
  const auto args = [](Variant source, Variant connection) {
    return std::vector<Variant>{std::move(source), std::move(connection), Variant(std::int32_t{0}),
                                Variant(std::int32_t{1})};
  };
  // Only that the call fails is checked, not which code it fails with.
  EXPECT_NE(failureOf([&] { callMethod(*object, L"Open", args(Variant(L"select * from missing"), Variant(connectionString()))); }),
            S_OK);
  EXPECT_TRUE(previous->atEof());  // closed
  EXPECT_FALSE(object->source());  // and dropped
  // Not a connection; not a statement.
  EXPECT_NE(failureOf([&] { callMethod(*object, L"Open", args(Variant(L"hosts"), asObject(makeCom<CValueList>()))); }),
            S_OK);
  // A value list in place of the source fails too, and the object stays without a stream.
  EXPECT_NE(failureOf([&] { callMethod(*object, L"Open", args(asObject(makeCom<CValueList>()), Variant(connectionString()))); }),
            S_OK);
  EXPECT_FALSE(object->source());
}

}  // namespace
}  // namespace orvane
