// The Jet SQL rewrite: any statement text either rewrites or gives ComError with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ado/jet_sql.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::wstring text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    // What matters here is what the sanitizers see: no read outside the text, no overflow
    // (a TOP count once overflowed), no endless loop.
    ado::translateJetSql(text);
  } catch (const ComError&) {
    // A statement the rewrite refuses, with its reason.
  }
  return 0;
}
