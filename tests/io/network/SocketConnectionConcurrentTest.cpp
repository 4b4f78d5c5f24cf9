// Several sources feed one forwarding link at once while peers come and go
// and the link is stopped under them: every peer that stays gets every
// line, whole and in each sender's order, and nothing is touched after the
// link is gone.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetworkTestKit.h"
#include "io/network/SocketConnection.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

namespace velmora {
namespace socket_connection_concurrent_test {

constexpr int kSenders = 4;
constexpr int kLines = 300;

TEST(SocketConnectionConcurrent, SendersPeersAndStopInterleave) {
  test::IoThreadsGuard threads;
  test::PeerTracker peers;
  auto link = SocketConnection::Create(SocketSettings(L"", test::FreePort(), MessageType::Text, 0),
                                       StreamFilter());
  test::LoopbackPeer a(link->GetListeningPort());
  ASSERT_TRUE(peers.WaitForPeer(0));
  test::LoopbackPeer b(link->GetListeningPort());
  ASSERT_TRUE(peers.WaitForPeer(1));

  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&link, t] {
      const std::wstring port = L"S" + std::to_wstring(t);
      for (int i = 0; i < kLines; ++i) link->StatusUpdate(port, true, std::to_wstring(i));
    });
  }
  // A peer that joins and leaves meanwhile, and the consoles changing the
  // filter, race with the senders.
  std::thread churn([&] {
    test::LoopbackPeer passing(link->GetListeningPort());
    peers.WaitForPeer(2);
    link->SetForwardProgress(true);
    link->SetForwardProgress(false);
    passing.Close();
  });
  for (auto& s : senders) s.join();
  churn.join();

  for (test::LoopbackPeer* peer : {&a, &b}) {
    std::map<std::string, int> next;
    for (int n = 0; n < kSenders * kLines; ++n) {
      const auto line = peer->ReadLine();
      ASSERT_TRUE(line);
      const size_t colon = line->find(":state=open,feedback=");
      ASSERT_NE(colon, std::string::npos) << *line;
      const std::string sender = line->substr(0, colon);
      EXPECT_EQ(line->substr(colon + 21), std::to_string(next[sender]++));
    }
    for (int t = 0; t < kSenders; ++t) EXPECT_EQ(next["S" + std::to_string(t)], kLines);
  }

  // Stop while senders still run: they stop being forwarded, nothing breaks.
  std::vector<std::thread> late;
  for (int t = 0; t < kSenders; ++t) {
    late.emplace_back([&link] {
      for (int i = 0; i < kLines; ++i) link->StatusUpdate(L"L", true, L"x");
    });
  }
  link->Stop(true);
  for (auto& s : late) s.join();
  EXPECT_TRUE(a.WaitClosed());
  EXPECT_TRUE(b.WaitClosed());
  EXPECT_EQ(link->PeerCount(), 0u);
}

}  // namespace socket_connection_concurrent_test
}  // namespace velmora
