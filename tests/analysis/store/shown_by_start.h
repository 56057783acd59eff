// What a start in a type folder shows and says, as one text for the tests of what starts say
// after cut operations.
#pragma once

#include <exception>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"

namespace orvane::store_testing {

// "family <name> clusters=<n> reports=<names>" for each model shown, then "repaired: ..." and
// "problem: ..." lines, or "start failed: ...".
inline std::string shownByStart(const std::wstring& folder) {
  std::string said;
  try {
    FileSystemSimpleModelTree tree(folder);
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      said += "family " + toUtf8(it->first) + " clusters=" + std::to_string(it->second->modelCount()) + " reports=";
      for (auto report = it->second->classificationsBegin(); report != it->second->classificationsEnd(); ++report)
        said += toUtf8(report->first) + ";";
      said += "\n";
    }
    for (const std::wstring& line : tree.repairs()) said += "repaired: " + toUtf8(line) + "\n";
    for (const std::wstring& line : tree.problems()) said += "problem: " + toUtf8(line) + "\n";
  } catch (const std::exception& e) {
    said += std::string("start failed: ") + e.what() + "\n";
  }
  return said;
}

inline bool says(const std::string& said, const std::string& text) { return said.find(text) != std::string::npos; }

}  // namespace orvane::store_testing
