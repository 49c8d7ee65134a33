#include "platform/services/host_bridge.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(Links::Opened().size(), c.allowed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinksTest,
    ::testing::Values(LinkCase{"market://details?id=com.quillmarsh.tarnvale", true},
                      LinkCase{"https://example.org/terms-of-use/", true},
                      LinkCase{"HTTP://example.org/privacy-policy/", true},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"https:/broken", false}, LinkCase{"", false},
                      LinkCase{"https://example.org/\n--help", false}, LinkCase{"--version", false}));
