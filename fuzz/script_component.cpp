// Script component files: any bytes as a *.wsc. The reader gives a component or refuses the
// file with its ComError naming the file; what it gives has named, distinct members and script
// line numbers inside the file, and reading the same bytes from disk gives the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/script/wsc_file.h"

namespace orvane {
namespace {

// Compares everything the reader fills in except the path, which the caller checks on its own; the
// four-iterator std::equal also fails when the property, method or script counts differ, and order
// matters.
bool sameFile(const ComponentFile& a, const ComponentFile& b) {
  auto sameProperty = [](const ComponentProperty& x, const ComponentProperty& y) {
    return x.name == y.name && x.variable == y.variable && x.getter == y.getter && x.setter == y.setter &&
           x.readable == y.readable && x.writable == y.writable;
  };
  auto sameMethod = [](const ComponentMethod& x, const ComponentMethod& y) {
    return x.name == y.name && x.function == y.function && x.parameters == y.parameters;
  };
  auto sameScript = [](const ComponentScript& x, const ComponentScript& y) {
    return x.code == y.code && x.firstLine == y.firstLine;
  };
  return a.progId == b.progId && a.classId == b.classId && a.description == b.description &&
         a.version == b.version && a.resources == b.resources &&
         std::equal(a.properties.begin(), a.properties.end(), b.properties.begin(), b.properties.end(), sameProperty) &&
         std::equal(a.methods.begin(), a.methods.end(), b.methods.begin(), b.methods.end(), sameMethod) &&
         std::equal(a.scripts.begin(), a.scripts.end(), b.scripts.begin(), b.scripts.end(), sameScript);
}

// Properties and methods share one name list, so a property and a method with the same name count
// as a duplicate; each name is compared with every earlier one through compareTextNoCase.
void checkComponent(const ComponentFile& file, const std::string& text) {
  std::vector<std::wstring> names;
  for (const ComponentProperty& p : file.properties) names.push_back(p.name);
  for (const ComponentMethod& m : file.methods) names.push_back(m.name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) fuzz::fail("a member without a name was accepted");
    for (std::size_t k = 0; k < i; ++k)
      if (compareTextNoCase(names[i], names[k]) == 0) fuzz::fail("a member declared twice was accepted:", names[i]);
  }
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  for (const ComponentScript& s : file.scripts)
    if (s.firstLine < 1 || s.firstLine > lines) fuzz::fail("a script starts on a line outside the file");
}

// fromDisk picks readComponentFile on the path or parseComponentText on the bytes; any refusal
// must carry kScriptComponentSource and name the path in its description or the run aborts, and a
// refusal that does is rethrown.
ComponentFile read(const std::string& text, const std::wstring& path, bool fromDisk) {
  try {
    return fromDisk ? readComponentFile(path) : parseComponentText(text, path);
  } catch (const ComError& e) {
    if (e.source() != kScriptComponentSource || e.description().find(path) == std::wstring::npos)
      fuzz::fail("a refusal does not say it is about the component file:", e.description());
    throw;
  }
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::wstring path = fuzz::writeScratchFile("component.wsc", text);
  ComponentFile parsed;
  // The text is tried first; when it is refused, the disk read must be refused too, and only then
  // does the input end quietly.
  try {
    parsed = read(text, path, false);
  } catch (const ComError&) {
    try {
      read(text, path, true);
    } catch (const ComError&) {
      return 0;  // refused either way
    }
    fuzz::fail("the file is read from disk but its text is refused");
  }
  // Members and script lines are checked on the parsed component only; the disk read is held to it
  // through sameFile.
  checkComponent(parsed, text);
  ComponentFile fromDisk;
  try {
    fromDisk = read(text, path, true);
  } catch (const ComError& e) {
    fuzz::fail("the text is read but the file is refused:", e.description());
  }
  // The disk read must also keep the exact path it was given.
  if (!sameFile(parsed, fromDisk) || fromDisk.path != path) fuzz::fail("the file reads otherwise than its text");
  return 0;
}
