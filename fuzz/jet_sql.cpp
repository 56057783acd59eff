// The Jet SQL rewrite: any statement text either rewrites or gives ComError with a reason.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/jet_sql.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::wstring text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const ado::JetStatement statement = ado::translateJetSql(text);
    if (statement.sql.size() > 4 * text.size() + 64) fuzz::fail("the rewrite grew out of proportion");
  } catch (const ComError&) {
    // A statement the rewrite refuses, with its reason.
  }
  return 0;
}
