/*
 * Finds the absolute paths of the running executable and of the loaded module that holds a given
 * address, and the folders that hold them. modulePath falls back to executablePath for a null
 * address and for the executable's own module, and both directory functions cut the path with
 * parentFolder.
 */
#include "platform/win32/module_path.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace orvane {

std::wstring executablePath() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) throwSystemError(errno, "Cannot find the program's file");
    // readlink writes no terminating NUL and silently cuts a longer target. A result that fills
    // the whole buffer may therefore be cut, so the buffer is doubled and the link read again.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return fromUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring executableDirectory() { return parentFolder(executablePath()); }

std::wstring modulePath(const void* addressInModule) {
  if (addressInModule == nullptr) return executablePath();
  Dl_info info{};
  link_map* map = nullptr;
  // RTLD_DL_LINKMAP makes dladdr1 also return the module's link_map, whose l_name is the path it
  // was loaded from.
  if (::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    throw std::runtime_error("The address belongs to no loaded module");
  }
  // The executable's own link map has an empty name; dli_fname would then be argv[0], which
  // may be relative or not a path at all.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return executablePath();
  // When realpath fails, the loaded name is returned as it stands instead of throwing.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(map->l_name, nullptr), &::free);
  return fromUtf8(resolved ? resolved.get() : map->l_name);
}

std::wstring moduleDirectory(const void* addressInModule) {
  return parentFolder(modulePath(addressInModule));
}

}  // namespace orvane
