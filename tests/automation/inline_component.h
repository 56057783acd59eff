// A script component written by a test: one method, run(a, b, c), around the JScript given,
// saved as <name>.wsc in folder (which must be one of the context's roots) and bound.
// And two such components side by side, the per-row and the whole-source protocol of an analyser.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/script/script_component.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

inline std::filesystem::path writeInlineComponent(const std::filesystem::path& folder, const std::string& name,
                                                  const std::string& jscript) {
  const std::filesystem::path file = folder / (name + ".wsc");
  std::ofstream(file, std::ios::binary)
      << "<?xml version=\"1.0\"?>\n<component>\n<public>\n"
         "  <method name=\"run\"><parameter name=\"a\"/><parameter name=\"b\"/><parameter name=\"c\"/></method>\n"
         "</public>\n<script language=\"JScript\"><![CDATA[\n"
      << jscript << "\n]]></script>\n</component>\n";
  return file;
}

inline ComPtr<ScriptComponent> bindInlineComponent(const std::filesystem::path& folder, const std::string& name,
                                                   const std::string& jscript, const ScriptHostContext& context) {
  const std::filesystem::path file = writeInlineComponent(folder, name, jscript);
  return bindScriptComponent(L"script:" + fromUtf8(file.string()), context);
}

// The per-row protocol of an analyser against its whole-source one: what both scripts share,
// then each one's own part (each with its run), bound side by side from folder.
struct InlinePair {
  ComPtr<ScriptComponent> perRow;
  ComPtr<ScriptComponent> wholeSource;
};

inline InlinePair bindInlinePair(const ScratchFolder& folder, const std::string& shared, const std::string& perRow,
                                 const std::string& wholeSource) {
  ScriptHostContext context;
  context.allowedRoots = {folder.wide()};
  return {bindInlineComponent(folder.path(), "per_row", shared + perRow, context),
          bindInlineComponent(folder.path(), "whole_source", shared + wholeSource, context)};
}

}  // namespace orvane::testing
