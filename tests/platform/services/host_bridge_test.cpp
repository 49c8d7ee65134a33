/*
 * Checks the toast record, the reachability switch and the filter on links, all reached through
 * static calls whose state outlives a single test. For that reason the toast and link tests reset
 * before they begin. The last test really launches an opener, a small script put first on PATH,
 * and then polls until the script has noted every address and no ended child is left unreaped.
 */
#include "platform/services/host_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tv;

TEST(HostBridge, ToastsAreRecordedAndAnnounced) {
  HostBridge::ResetForTests();
  std::vector<std::string> seen;
  HostBridge::toastShown().Add([&](const std::string& t) { seen.push_back(t); });
  HostBridge::ShowToast("No Internet");
  HostBridge::ShowToast("Video not ready");
  EXPECT_EQ(HostBridge::Toasts(), (std::vector<std::string>{"No Internet", "Video not ready"}));
  EXPECT_EQ(seen, HostBridge::Toasts());
  HostBridge::ResetForTests();
  EXPECT_TRUE(HostBridge::Toasts().empty());
}

TEST(Network, ReachabilityFollowsTheSwitch) {
  Network::SetReachable(false);
  EXPECT_FALSE(Network::IsReachable());
  EXPECT_EQ(Network::reachability(), NetworkReachability::NotReachable);
  // Left switched on, since the setting is shared by the whole process.
  Network::SetReachable(true);
  EXPECT_TRUE(Network::IsReachable());
}

struct LinkCase {
  const char* url;
  bool allowed;
};

class LinksTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinksTest, OnlyWebAndStoreAddressesOpen) {
  Links::ResetForTests();
  const LinkCase& c = GetParam();
  EXPECT_EQ(Links::OpenURL(c.url), c.allowed) << c.url;
  // A refused address must not be recorded as opened either.
  EXPECT_EQ(Links::Opened().size(), c.allowed ? 1u : 0u);
}

// The scheme is matched whatever its case, and a good start does not save an address with a line
// break in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinksTest,
    ::testing::Values(LinkCase{"market://details?id=com.quillmarsh.tarnvale", true},
                      LinkCase{"https://example.org/terms-of-use/", true},
                      LinkCase{"HTTP://example.org/privacy-policy/", true},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"https:/broken", false}, LinkCase{"", false},
                      LinkCase{"https://example.org/\n--help", false}, LinkCase{"--version", false}));

namespace {

// Children of this process that have ended but were never waited for.
int ZombieChildren() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(e.path() / "stat");
    std::string line;
    // Entries that are not processes, or that ended during the walk, have no readable stat and are
    // skipped.
    if (!std::getline(in, line)) continue;
    // The command name sits in brackets and may itself hold spaces or brackets, so the fields are
    // read from the last one. From "12 (sh) Z 40" this leaves "Z 40", the state and the parent.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    n += state == 'Z' && ppid == getpid();
  }
  return n;
}

}  // namespace

TEST(Links, OpenedLinksLeaveNoProcessBehind) {
  // A stand-in opener on PATH that notes the address and ends at once.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tv-links-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the script before it is run: the text must be flushed, and Linux
    // refuses to execute a file still open for writing.
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\necho \"$1\" >> \"" << (dir / "opened").string() << "\"\n";
  }
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  Links::ResetForTests();
  Links::SetMode(Links::Mode::Launch);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Links::OpenURL("https://example.org/page" + std::to_string(i)));
  Links::ResetForTests();
  setenv("PATH", oldPath.c_str(), 1);

  auto openedCount = [&] {
    std::ifstream in(dir / "opened");
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  };
  // Openers run on their own time, so this waits up to 400 rounds of 10 ms, about 4 s, and stops
  // early once both conditions hold.
  for (int i = 0; i < 400 && (openedCount() < 5 || ZombieChildren() > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(openedCount(), 5);
  EXPECT_EQ(ZombieChildren(), 0);
  std::filesystem::remove_all(dir);
}
