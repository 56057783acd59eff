// The registry file: a text either reads or is refused with a runtime_error naming the line;
// what reads serialises to a text that reads to the same text again.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/utf8.h"
#include "platform/registry/registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  std::string text;
  try {
    text = RegistryTree::parse(std::string_view(reinterpret_cast<const char*>(data), size)).serialize();
  } catch (const std::runtime_error&) {
    return 0;  // refused rather than guessed at
  }
  try {
    if (RegistryTree::parse(text).serialize() != text)
      fuzz::fail("a serialised registry reads back as another:", fromUtf8(text));
  } catch (const std::runtime_error& e) {
    fuzz::fail("a serialised registry is refused:", fromUtf8(e.what()));
  }
  return 0;
}
