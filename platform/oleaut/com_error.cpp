/*
 * Builds ComError's what() text and formats HRESULTs; checkHr turns a failure code into a thrown
 * ComError.
 */
#include "platform/oleaut/com_error.h"

#include <cstdio>

#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

// Without a description, what() reads "COM error 0x80020005".
std::string messageOf(HRESULT hr, const std::wstring& description) {
  if (!description.empty()) return toUtf8(description);
  return "COM error " + hresultText(hr);
}

}  // namespace

ComError::ComError(HRESULT hr, std::wstring description, std::wstring source)
    : std::runtime_error(messageOf(hr, description)),
      hr_(hr),
      description_(std::move(description)),
      source_(std::move(source)) {}

HRESULT checkHr(HRESULT hr, const std::wstring& description, const std::wstring& source) {
  if (FAILED(hr)) throw ComError(hr, description, source);
  return hr;
}

std::string hresultText(HRESULT hr) {
  char buffer[16];
  // Cast to unsigned so a failure code prints as its bits; ten characters and the terminator fit
  // the buffer.
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace orvane
