// Consoles choosing their ports and changing the link's filter on the
// Network thread while other threads forward traffic through the same link
// (which reads each console's port for every line) and finally remove the
// link under them: each peer gets its own port's lines and its own answers
// only, and every peer is let go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetworkTestKit.h"
#include "io/network/SocketConnection.h"
#include "support/ManualClock.h"

namespace velmora {
namespace stream_reader_concurrent_test {

constexpr int kPeers = 4;
constexpr int kUpdates = 200;
constexpr int kShows = 50;

TEST(StreamReaderConcurrent, PortsFilterAndTrafficInterleave) {
  test::IoThreadsGuard threads;
  const uint32_t port = test::FreePort();
  SocketConnection::UpdateConnection(SocketSettings(L"", port, MessageType::Text, 0),
                                     StreamFilter());
  const auto link = SocketConnection::GetConnection(L"", port);
  ASSERT_TRUE(link);

  std::vector<std::unique_ptr<test::LoopbackPeer>> peers;
  for (int p = 0; p < kPeers; ++p) {
    peers.push_back(std::make_unique<test::LoopbackPeer>(link->GetListeningPort()));
    ASSERT_TRUE(peers.back()->Connected());
    // Once shown, the console uses its port.
    peers.back()->Write("use com" + std::to_string(p) + "\nuse -s\n");
    ASSERT_EQ(peers.back()->ReadLine(), "Current serial=com" + std::to_string(p));
    ASSERT_EQ(peers.back()->ReadLine(), "Current nodeID=65535");
    ASSERT_EQ(peers.back()->ReadLine(), "");
  }

  // Every port's traffic from a thread of its own, while every console
  // answers and flips the shared filter.
  std::vector<std::thread> senders;
  for (int p = 0; p < kPeers; ++p) {
    senders.emplace_back([&link, p] {
      const std::wstring name = L"com" + std::to_wstring(p);
      for (int i = 0; i < kUpdates; ++i) link->StatusUpdate(name, true, std::to_wstring(i));
    });
  }
  std::vector<std::thread> readers;
  for (int p = 0; p < kPeers; ++p) {
    readers.emplace_back([&peers, p] {
      test::LoopbackPeer& peer = *peers[p];
      const std::string own = "com" + std::to_string(p);
      std::string commands;
      for (int i = 0; i < kShows; ++i) {
        commands += (i % 2 ? "start progress\n" : "stop progress\n");
        commands += "use -s\n";
      }
      peer.Write(commands);
      int updates = 0;
      int shows = 0;
      while (updates < kUpdates || shows < kShows) {
        const auto line = peer.ReadLine();
        ASSERT_TRUE(line) << own << ": " << updates << " updates, " << shows << " answers";
        if (*line == "Current serial=" + own) {
          EXPECT_EQ(peer.ReadLine(), "Current nodeID=65535");
          EXPECT_EQ(peer.ReadLine(), "");
          ++shows;
        } else {
          EXPECT_EQ(*line, own + ":state=open,feedback=" + std::to_string(updates));
          ++updates;
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  for (auto& r : readers) r.join();

  // Removed while the consoles still run lines: each peer is let go.
  for (auto& peer : peers) peer->Write("start samples ADC\nhelp\nuse -s\nstop samples\n");
  EXPECT_TRUE(SocketConnection::RemoveConnection(L"", port));
  for (auto& peer : peers) EXPECT_TRUE(peer->WaitClosed());
  EXPECT_TRUE(link->IsStopped());
  EXPECT_EQ(link->PeerCount(), 0u);
}

}  // namespace stream_reader_concurrent_test
}  // namespace velmora
