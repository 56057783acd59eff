// INI files: every byte sequence is a document that serialises to the same bytes; adding a key
// (to an existing section and in a new one) changes no value that was there, and the new
// values read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"

namespace {

struct Entry {
  std::wstring section, key, value;
};

std::vector<Entry> entries(const orvane::ProfileDocument& document) {
  std::vector<Entry> all;
  for (const std::wstring& section : document.sectionNames())
    for (const std::wstring& key : document.keyNames(section))
      all.push_back({section, key, document.getString(section, key, L"")});
  return all;
}

void checkUnchanged(const std::vector<Entry>& before, const orvane::ProfileDocument& after) {
  for (const Entry& e : before)
    if (after.getString(e.section, e.key, L"\x1") != e.value)
      orvane::fuzz::fail("adding a key changed the value of", e.section + L"/" + e.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ProfileDocument document = ProfileDocument::parse(bytes);
  if (document.serialize() != bytes) fuzz::fail("an unedited document does not serialise to its bytes");
  const std::vector<Entry> before = entries(document);

  const std::vector<std::wstring> sections = document.sectionNames();
  // A section name that setString cannot take (a ']' in it, blanks around it) is left alone.
  if (!sections.empty() && sections.front().find(L']') == std::wstring::npos) {
    try {
      document.setString(sections.front(), L"fuzz added key", L"first");
    } catch (const std::invalid_argument&) {
    }
  }
  document.setString(L"fuzz added section", L"key", L"second");
  const ProfileDocument back = ProfileDocument::parse(document.serialize());
  checkUnchanged(before, back);
  if (back.getString(L"fuzz added section", L"key", L"") != L"second")
    fuzz::fail("a key added in a new section does not read back");
  return 0;
}
