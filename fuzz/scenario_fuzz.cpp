// Scenario files (`tarnvale scenario FILE`): the input is the file.

#include <cstdint>

#include "app/scenario_script.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tv::Log::SetCapture([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One fixed path is rewritten for each input, so no input sees the previous one's content.
  const auto file = fuzzsupport::WorkDir() / "run.json";
  fuzzsupport::WriteFile(file, data, size);
  // For a bad scenario, a printable DataError is the expected result.
  fuzzsupport::ExpectOnlyDataErrors([&] { app::LoadScenarioFile(file.string()); });
  return 0;
}
