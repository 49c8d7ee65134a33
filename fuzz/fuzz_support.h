#pragma once
// Shared by the loaders' fuzz targets: the input as a file the loader reads, and the one outcome
// that counts as a finding besides a crash: an exception that is not a data::DataError (a refusal
// without the file and the place inside it).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/data/json_reader.h"

namespace fuzzsupport {

// A private folder for the whole run, removed at exit.
inline const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tv-fuzz-XXXXXX").string();
    std::filesystem::path p = mkdtemp(tmpl.data());
    static std::filesystem::path removeAtExit;
    removeAtExit = p;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return p;
  }();
  return dir;
}

inline void WriteFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Runs `load`; a DataError is the expected refusal of a bad input, anything else stops the run.
template <class F>
void ExpectOnlyDataErrors(F&& load) {
  try {
    load();
  } catch (const data::DataError& e) {
    // Refusals must be printable: no control character reaches a terminal.
    for (const char* p = e.what(); *p; ++p)
      if ((unsigned char)*p < 0x20 || *p == 0x7f) {
        std::fprintf(stderr, "unprintable refusal: %s\n", data::Printable(e.what()).c_str());
        std::abort();
      }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refusal without file and place: %s\n", data::Printable(e.what()).c_str());
    std::abort();
  }
}

}  // namespace fuzzsupport
