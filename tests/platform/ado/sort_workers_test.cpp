// The scope that lets a connection's large sorts use worker threads: set on the open session for
// the scope's life only, what was set before given back, a closed or reopened session left alone.
#include <gtest/gtest.h>

#include "platform/ado/recordset.h"
#include "platform/ado/sort_workers.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class SortWorkersTest : public testing::TempFolder {
 protected:
  static std::int32_t workersOf(Connection& connection) {
    return toInt32(connection.execute(L"pragma threads")->value(0));
  }
};

TEST_F(SortWorkersTest, AllowedForTheScopeOnlyAndWhatWasSetBeforeGivenBack) {
  ComPtr<Connection> connection = newDatabase("db.mdb");
  EXPECT_EQ(workersOf(*connection), 0);  // a session sorts on its own thread unless told
  {
    const SortWorkersScope sorting(*connection, 3);
    EXPECT_EQ(workersOf(*connection), 3);
    {
      const SortWorkersScope more(*connection, 5);
      EXPECT_EQ(workersOf(*connection), 5);
    }
    EXPECT_EQ(workersOf(*connection), 3);
  }
  EXPECT_EQ(workersOf(*connection), 0);
  EXPECT_GE(sortWorkersOfThisMachine(), 0);
  EXPECT_LE(sortWorkersOfThisMachine(), 3);
}

TEST_F(SortWorkersTest, AClosedOrReopenedSessionIsLeftAlone) {
  ComPtr<Connection> connection = newDatabase("db.mdb");
  {
    const SortWorkersScope sorting(*connection, 3);
    connection->close();
    connection->open(jet("db.mdb"));
    connection->execute(L"pragma threads = 2");
  }
  EXPECT_EQ(workersOf(*connection), 2);
  connection->close();
  { const SortWorkersScope sorting(*connection, 3); }
  EXPECT_FALSE(connection->isOpen());
}

}  // namespace
}  // namespace orvane::ado
