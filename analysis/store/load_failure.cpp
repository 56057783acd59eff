/*
 * Turns a caught exception into display text, adding a line number only for XML load errors that
 * report one.
 */
#include "analysis/store/load_failure.h"

#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_document.h"

namespace orvane {

std::wstring loadFailureText(const std::exception& failure) {
  if (const auto* load = dynamic_cast<const xml_load_error*>(&failure)) {
    std::wstring text = fromUtf8(load->reason());
    if (load->line() > 0) text += L" (line " + std::to_wstring(load->line()) + L")";
    return text;
  }
  return fromUtf8(failure.what());
}

}  // namespace orvane
