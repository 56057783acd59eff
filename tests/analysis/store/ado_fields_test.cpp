/*
 * Checks AdoFields, which reads and writes the current row of an ADO recordset by column name,
 * against a Jet database made in a temporary folder with one results-shaped table. Names are
 * matched without regard to case. An unknown name throws ComError, and a null read as a long
 * throws unless a default is given through asLongOr. tableExists is also checked: it matches names
 * in any case, takes a name as data rather than SQL, and reports false once the connection is
 * closed.
 */
#include "analysis/store/ado_fields.h"

#include <gtest/gtest.h>

#include "platform/ado/catalog.h"
#include "platform/oleaut/com_error.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane {
namespace {

class AdoFieldsTest : public ado::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ado::Catalog::create(jet("s.mdb"));
    connection_ = makeCom<ado::Connection>();
    connection_->open(jet("s.mdb"));
    // The identity column makes the first added row's orvane_EventID equal to 1.
    connection_->execute(L"create table [M_c] (orvane_EventID int identity, membership float, "
                         L"orvane_ClassifiedByAgent int, orvane_TopmostSummary varchar(250))");
  }
  ComPtr<ado::Connection> connection_;
};

TEST_F(AdoFieldsTest, WritesAndReadsTypedValuesByName) {
  auto rs = makeCom<ado::Recordset>();
  rs->open(L"[M_c]", connection_, ado::adOpenStatic, ado::adLockOptimistic, ado::adCmdTable);
  AdoFields fields(*rs);
  rs->addNew();
  fields.field(L"membership").setDouble(0.75);
  fields.field(L"orvane_TopmostSummary").setText(L"typical");
  rs->update();
  EXPECT_EQ(fields.field(L"orvane_EventID").asLong(), 1);
  // The agent column was never set, so it is null and asLongOr yields its default.
  EXPECT_EQ(fields.field(L"orvane_ClassifiedByAgent").asLongOr(-1), -1);
  EXPECT_FLOAT_EQ(fields.field(L"MEMBERSHIP").asFloat(), 0.75f);
  fields.field(L"orvane_ClassifiedByAgent").setLong(7);
  fields.field(L"orvane_TopmostSummary").setValue(Variant::null());
  rs->update();
  EXPECT_EQ(fields.field(L"orvane_ClassifiedByAgent").asLongOr(-1), 7);
  EXPECT_TRUE(fields.field(L"orvane_TopmostSummary").value().isNull());
  // The summary was set to null, so a strict long read throws rather than returning 0.
  EXPECT_THROW(fields.field(L"orvane_TopmostSummary").asLong(), ComError);
  EXPECT_THROW(fields.field(L"missing"), ComError);
  EXPECT_FALSE(fields.lacks(L"ORVANE_EVENTID"));
  EXPECT_TRUE(fields.lacks(L"orvane_Impacts"));
}

TEST_F(AdoFieldsTest, TableProbe) {
  EXPECT_TRUE(tableExists(L"M_c", connection_));
  EXPECT_TRUE(tableExists(L"m_C", connection_));
  EXPECT_FALSE(tableExists(L"M_none", connection_));
  // A name carrying brackets and SQL is just an unknown table; the next check shows M_c still
  // exists afterwards.
  EXPECT_FALSE(tableExists(L"M_c] where 1=1; drop table [M_c", connection_));
  EXPECT_TRUE(tableExists(L"M_c", connection_));
  connection_->close();
  // After the connection is closed, the probe answers false instead of throwing.
  EXPECT_FALSE(tableExists(L"M_c", connection_));
}

}  // namespace
}  // namespace orvane
