#include "host/build_id.h"

#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstring>

namespace orvane {
namespace {

// The notes of a segment: a header, the name padded to 4 bytes, the description padded to 4.
std::string buildIdInNotes(const unsigned char* notes, std::size_t size) {
  std::size_t at = 0;
  const auto padded = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  while (at + sizeof(ElfW(Nhdr)) <= size) {
    ElfW(Nhdr) header;
    std::memcpy(&header, notes + at, sizeof header);
    const std::size_t name = at + sizeof header;
    const std::size_t description = name + padded(header.n_namesz);
    if (description + header.n_descsz > size) break;
    if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0) {
      std::string hex;
      char digits[3];
      for (std::size_t i = 0; i < header.n_descsz; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", notes[description + i]);
        hex += digits;
      }
      return hex;
    }
    at = description + padded(header.n_descsz);
  }
  return {};
}

int findInProgram(dl_phdr_info* info, std::size_t, void* found) {
  // The program itself comes first; libraries do not name the build of the program.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const auto* notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
    *static_cast<std::string*>(found) = buildIdInNotes(notes, segment.p_memsz);
    if (!static_cast<std::string*>(found)->empty()) break;
  }
  return 1;
}

}  // namespace

std::string programBuildId() {
  static const std::string id = [] {
    std::string found;
    dl_iterate_phdr(findInProgram, &found);
    return found;
  }();
  return id;
}

}  // namespace orvane
