/*
 * Groups DataType codes into families: text covers the character codes, including the range 200 to
 * 203, plus adGUID, and date includes the file-time code.
 */
#include "platform/ado/ado_types.h"

namespace orvane::ado {

bool isTextType(std::int32_t t) noexcept {
  return t == adBSTR || t == adChar || t == adWChar || (t >= adVarChar && t <= adLongVarWChar) ||
         t == adGUID;
}

bool isDateType(std::int32_t t) noexcept {
  return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp || t == adFileTime;
}

}  // namespace orvane::ado
