#include <gtest/gtest.h>

#include "platform/engine/log.h"

// Programs print their reports (JSON probes, bot results) on stdout; log lines must stay off it.
TEST(Log, LinesGoToStderrNotStdout) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  tv::Log::Info("a line for the log {}", 42);
  spdlog::default_logger()->flush();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("a line for the log 42"), std::string::npos);
}
