// Recordset files (".xmldata"): a text either reads or is refused with a ComError; what reads
// saves, and the saved text reads back to rows that save as the same text again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/xml_persistence.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ado::LoadedRows loaded;
  try {
    loaded = ado::parseRecordsetXml(text, L"fuzz");
  } catch (const ComError&) {
    return 0;  // refused, with its reason
  }
  std::string saved;
  try {
    saved = ado::recordsetXmlText(loaded.columns, loaded.rows);
  } catch (const ComError& e) {
    fuzz::fail("rows that were read cannot be saved:", e.description());
  }
  try {
    const ado::LoadedRows again = ado::parseRecordsetXml(saved, L"saved");
    if (again.columns.size() != loaded.columns.size() || again.rows.size() != loaded.rows.size())
      fuzz::fail("the saved file reads back other columns or rows:", fromUtf8(saved));
    for (std::size_t i = 0; i < loaded.columns.size(); ++i)
      if (again.columns[i].name != loaded.columns[i].name || again.columns[i].type != loaded.columns[i].type)
        fuzz::fail("a column reads back as another:", loaded.columns[i].name);
    if (ado::recordsetXmlText(again.columns, again.rows) != saved)
      fuzz::fail("saving what was read back writes another file:", fromUtf8(saved));
  } catch (const ComError& e) {
    fuzz::fail("the saved file is refused:", e.description());
  }
  return 0;
}
