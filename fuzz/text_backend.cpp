// The text back end: a Schema.ini section and a data file, read as a table. The input is the
// Schema.ini text, a line "===", then the file's bytes (no such line: the file alone, no
// Schema.ini). Malformed files give ComError; every row of a file that loads is read.
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSeparator = "\n===\n";
  const std::size_t split = bytes.find(kSeparator);
  std::error_code ignored;
  std::filesystem::remove(fuzz::scratchFolder() + "/Schema.ini", ignored);
  if (split == std::string_view::npos) {
    fuzz::writeScratchFile("data.txt", bytes);
  } else {
    fuzz::writeScratchFile("Schema.ini", bytes.substr(0, split));
    fuzz::writeScratchFile("data.txt", bytes.substr(split + kSeparator.size()));
  }
  const std::wstring connection = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                  ado::quoteValue(fromUtf8(fuzz::scratchFolder())) +
                                  L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
  try {
    auto rs = makeCom<ado::Recordset>();
    rs->open(L"select * from [data#txt]", connection, ado::adOpenForwardOnly, ado::adLockReadOnly);
    const std::int32_t columns = rs->fields().count();
    for (; !rs->eof(); rs->moveNext())
      for (std::int32_t i = 0; i < columns; ++i) rs->value(i);
  } catch (const ComError&) {
    // A file or section the back end refuses, with its reason.
  }
  return 0;
}
