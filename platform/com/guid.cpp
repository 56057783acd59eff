/*
 * Parses and formats identifiers; formatting gives the braced upper-case form.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace orvane {

std::optional<Guid> parseGuid(std::wstring_view text) {
  return guid_detail::parse(text);
}

std::wstring guidText(const Guid& g) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                g.data1, g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3],
                g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  // The 38 characters are the 36 of the identifier plus two braces; the terminating zero that
  // snprintf writes is left out.
  return std::wstring(buffer, buffer + 38);
}

}  // namespace orvane
