// Intent records read back as outside input: a damaged record is a ParseError naming what is
// wrong, a record that cannot be written a system error.
#include "analysis/store/store_intent.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "analysis/base/parse_error.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

// Each test gets a scratch root of its own with a "types" folder under it, which is where the
// intent records below are written and read.
struct IntentRecords : store_testing::StoreFolderFixture {};

TEST_F(IntentRecords, ADamagedRecordIsAParseErrorSayingWhatIsWrong) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"[Intent]\noperation=explode\nfamily=Net1\n", "names no known operation"},
      {"", "names no known operation"},
      {"[Intent]\noperation=delete-family\nfamily=Net2\n", "names another family"},
      {"[Intent]\noperation=delete-family\nfamily=../x\n", "Invalid model name"},
      {"[Intent]\noperation=delete-report\nfamily=Net1\nfrom=\n", "Invalid report name"},
      {"[Intent]\noperation=rename-family\nfamily=Net1\nto=a/b\n", "Invalid model name"},
      {"[Intent]\noperation=clean-model\nfamily=Net1\ncluster=..\n", "Invalid cluster name"},
      {"[Intent]\noperation=publish-training\nfamily=Net1\nto=M1\n", "Invalid cluster name"},
      {"[Intent]\noperation=publish-training\nfamily=Net1\ncluster=G1\nto=a/b\n", "Invalid cluster name"},
  };
  // Every case overwrites this one file, so the file name alone says the record belongs to Net1;
  // that is why a record whose family field says Net2 is refused as naming another family.
  const fs::path record = root / "types" / ".Net1.intent";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(record, c.text);
    // An empty file counts as naming no operation, the same as an unknown one; each read must
    // throw a ParseError whose message holds the case's reason.
    try {
      readIntent(record.wstring());
      ADD_FAILURE() << "the record was read";
    } catch (const ParseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(IntentRecords, APublicationRecordKeepsItsClusterAndMark) {
  // The fourth field lands in the record's `to` (the mark) and the fifth in `cluster` (the GUID),
  // as the reads below check.
  const IntentRecord record =
      writeIntent(typeFolder, {IntentOperation::PublishTraining, L"Net1", L"", L"MARK-1", L"GUID-1", {}});
  const StoreIntent read = readIntent(record.path());
  EXPECT_EQ(read.operation, IntentOperation::PublishTraining);
  EXPECT_EQ(read.cluster, L"GUID-1");
  EXPECT_EQ(read.to, L"MARK-1");
}

TEST_F(IntentRecords, AFailedWriteOrReadIsASystemError) {
  writeFile(root / "types" / "plain", "a file where the folder should be");
  const std::wstring notAFolder = (root / "types" / "plain").wstring();
  // A plain file where the folder should be makes the write fail, and a folder under the record's
  // name makes the read fail; both are system_error, not ParseError, which keeps I/O failures
  // apart from damaged content.
  EXPECT_THROW(writeIntent(notAFolder, {IntentOperation::DeleteFamily, L"Net1", L"", L"", L"", {}}), std::system_error);
  fs::create_directory(root / "types" / ".Net1.intent");
  EXPECT_THROW(readIntent((root / "types" / ".Net1.intent").wstring()), std::system_error);
}

}  // namespace
}  // namespace orvane
