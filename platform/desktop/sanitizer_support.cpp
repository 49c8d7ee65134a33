#include "platform/desktop/sanitizer_support.h"

// gcc names an AddressSanitizer build with __SANITIZE_ADDRESS__; clang 14 only answers
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define TARNVALE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNVALE_ASAN 1
#endif
#endif

#if defined(TARNVALE_ASAN)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace desktop {

void KeepLoadedLibraries() {
#if defined(TARNVALE_ASAN)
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

bool AllocatorSafeAcrossFork() {
#if defined(TARNVALE_ASAN)
  return false;
#else
  return true;
#endif
}

}  // namespace desktop
