// The window's start-up as a person sees it in the terminal: on a machine without sound, one line
// says that sound is off and why, and the sound library's own complaints stay out of the way.
// Runs the built program under Xvfb; skips when Xvfb is not installed or the build has no window.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(WindowStart, WithoutSoundOneLineSaysSoundIsOffAndWhy) {
  ASSERT_FALSE(test::TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
  if (!test::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  if (!test::BuildHasWindow()) GTEST_SKIP() << "this build has no window";
  // A sound card that is not there, through ALSA, so the run is the same on a machine with sound.
  const test::ProgramRun r = test::RunWindow("--frames 5", "SDL_AUDIODRIVER=alsa AUDIODEV=hw:99");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> sound;
  for (const std::string& line : Lines(r.err))
    if (line.find("ALSA") != std::string::npos || line.find("audio") != std::string::npos) sound.push_back(line);
  ASSERT_EQ(sound.size(), 1u) << r.err;
  EXPECT_NE(sound[0].find("audio: sound is off: no sound device"), std::string::npos) << sound[0];
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
}

}  // namespace
