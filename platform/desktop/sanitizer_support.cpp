#include "platform/desktop/sanitizer_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace desktop {

void KeepLoadedLibraries() {
#if defined(__SANITIZE_ADDRESS__)
  std::vector<std::string> libraries;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        if (info->dlpi_name && info->dlpi_name[0] == '/') static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &libraries);
  // RTLD_NOLOAD only takes another reference on a library already loaded; RTLD_NODELETE keeps it.
  for (const std::string& lib : libraries) dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace desktop
