// Several sources feed one forwarding link at once while peers come and go
// and the link is stopped under them: every peer that stays gets every
// line, whole and in each sender's order, and nothing is touched after the
// link is gone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NetworkTestKit.h"
#include "io/AsyncThread.h"
#include "io/network/SocketConnection.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

namespace velmora {
namespace socket_connection_concurrent_test {

constexpr int kSenders = 4;
constexpr int kLines = 300;

// A server link of text lines on a free port, with the default filter.
std::shared_ptr<SocketConnection> TextServer() {
  return SocketConnection::Create(SocketSettings(L"", test::FreePort(), MessageType::Text, 0),
                                  StreamFilter());
}

TEST(SocketConnectionConcurrent, SendersPeersAndStopInterleave) {
  test::IoThreadsGuard threads;
  test::PeerTracker peers;
  auto link = TextServer();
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

// The feedback of line `i` of a sender: one length for every line, so a
// dropped backlog's size says how many lines it held.
std::wstring numbered(int i) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%08d", i);
  return std::wstring(text) + std::wstring(40, L'.');
}

// A forwarded state line of `numbered`'s form: its sender's port and its
// number; none for another line.
struct NumberedLine {
  std::string stream;
  int number = 0;
};
std::optional<NumberedLine> ParseNumbered(const std::string& line) {
  static const std::string kState = ":state=open,feedback=";
  const size_t colon = line.find(kState);
  if (colon == std::string::npos) return std::nullopt;
  return NumberedLine{line.substr(0, colon), std::stoi(line.substr(colon + kState.size(), 8))};
}

// Many lines from two sources to a peer that reads while they are sent, so
// writes to it are often still in flight while more lines gather: every
// line arrives once, in its sender's order, and none is dropped (the lines
// stay far below the bound at which a peer is closed). (The peer keeps the
// system's receive buffer: one below twice the loopback segment size leaves
// the kernel's zero-window probing to pace it, seconds between reads.)
TEST(SocketConnectionConcurrent, ASlowPeerGetsEveryLineOnce) {
  test::IoThreadsGuard threads;
  test::PeerTracker peers;
  auto link = TextServer();
  test::LoopbackPeer peer(link->GetListeningPort());
  ASSERT_TRUE(peers.WaitForPeer(0));
  test::LogWaiter log(0);
  constexpr int kStreams = 2;
  constexpr int kEach = 10000;
  const size_t lineLength = (L"S0:state=open,feedback=" + numbered(0) + L"\n").size();

  std::vector<std::thread> senders;
  for (int t = 0; t < kStreams; ++t) {
    senders.emplace_back([&link, t] {
      const std::wstring port = L"S" + std::to_wstring(t);
      for (int i = 0; i < kEach; ++i) link->StatusUpdate(port, true, numbered(i));
    });
  }
  std::map<std::string, int> last;
  size_t received = 0;
  int mark = -1;  // the end mark read
  std::thread reader([&] {
    while (const auto line = peer.ReadLine()) {
      const auto parsed = ParseNumbered(*line);
      if (!parsed || line->size() + 1 != lineLength) {
        ADD_FAILURE() << *line;
        return;
      }
      const std::string& stream = parsed->stream;
      const int number = parsed->number;
      if (stream == "SE") {
        mark = number;
        return;
      }
      const auto it = last.find(stream);
      EXPECT_TRUE(it == last.end() || number > it->second) << "out of order or twice: " << *line;
      last[stream] = number;
      ++received;
    }
  });
  for (auto& s : senders) s.join();
  // End marks, one after another, behind every line.
  for (int i = 0; i < 3; ++i) {
    test::RunOnIoThread(AsyncThread::Network, [] {});
    link->StatusUpdate(L"SE", true, numbered(i));
  }
  reader.join();
  // The first end mark comes after every line.
  EXPECT_EQ(mark, 0);
  EXPECT_EQ(received, static_cast<size_t>(kStreams * kEach));
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("Dropped"), std::string::npos) << line;
    EXPECT_EQ(line.find("closing ConnectionID"), std::string::npos) << line;
  }
  link->Stop(true);
}

// 100,000 lines from two sources, as fast as the peer takes them (at most
// 20,000 ahead of it, far below the bound at which a peer is closed), to a
// peer that reads as fast as it can: every line arrives, once and in its
// source's order, and none is said dropped. (A line that found the peer's
// queue over its old bound of 100,000 characters while the Network thread
// was behind was dropped with all the peer's queued lines, and the peer,
// still connected, got the lines after them: whether it happened depended on
// how far the Network thread had got, which paused between retries of a
// write in flight instead of going on when the write ended.)
TEST(SocketConnectionConcurrent, AHundredThousandLinesReachAReadingPeerInOrder) {
  test::IoThreadsGuard threads;
  test::PeerTracker peers;
  auto link = TextServer();
  test::LoopbackPeer peer(link->GetListeningPort());
  ASSERT_TRUE(peers.WaitForPeer(0));
  test::LogWaiter log(0);
  constexpr int kStreams = 2;
  constexpr int kEach = 50000;
  constexpr int kAhead = 20000;
  std::mutex progress;
  std::condition_variable taken;
  int sent = 0;
  int received = 0;
  bool readerDone = false;
  std::vector<std::thread> senders;
  for (int t = 0; t < kStreams; ++t) {
    senders.emplace_back([&, t] {
      const std::wstring port = L"S" + std::to_wstring(t);
      for (int i = 0; i < kEach; ++i) {
        {
          // Paced by the peer's progress, as a node's rate paces a link.
          std::unique_lock<std::mutex> lock(progress);
          taken.wait(lock, [&] { return readerDone || sent - received < kAhead; });
          ++sent;
        }
        link->StatusUpdate(port, true, numbered(i));
      }
    });
  }
  std::map<std::string, int> next;
  std::string broken;
  const auto count = [&] {
    std::lock_guard<std::mutex> lock(progress);
    return received;
  };
  while (count() < kStreams * kEach && broken.empty()) {
    const auto line = peer.ReadLine();
    if (!line) {
      broken = "no line after " + std::to_string(count());
      break;
    }
    const auto parsed = ParseNumbered(*line);
    if (!parsed) {
      broken = "not a forwarded line: " + *line;
      break;
    }
    const std::string& stream = parsed->stream;
    const int number = parsed->number;
    if (number != next[stream]) {
      broken = stream + ": line " + std::to_string(number) + " where " +
               std::to_string(next[stream]) + " was due";
      break;
    }
    ++next[stream];
    std::lock_guard<std::mutex> lock(progress);
    if (++received % 1000 == 0) taken.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(progress);
    readerDone = true;
  }
  taken.notify_all();
  for (auto& s : senders) s.join();
  EXPECT_EQ(broken, "");
  EXPECT_EQ(count(), kStreams * kEach);
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("Dropped"), std::string::npos) << line;
    EXPECT_EQ(line.find("high, resetting"), std::string::npos) << line;
    EXPECT_EQ(line.find("closing ConnectionID"), std::string::npos) << line;
  }
  EXPECT_EQ(link->PeerCount(), 1u);
  link->Stop(true);
}

// Clients whose connects are refused, half of them stopped by the caller
// while their reports arrive on the Network loop, half stopping themselves
// after the report: a client is made and destroyed outside the link's lock
// while a report holds the client's report lock and takes the link's, so
// neither side waits for the other, every link ends stopped with no peer,
// and each client is stopped once.
TEST(SocketConnectionConcurrent, ClientsStoppedWhileTheirRefusedConnectsReport) {
  test::IoThreadsGuard threads;
  test::LogWaiter log(1);
  constexpr int kClients = 16;
  const uint16_t port = test::FreePort();  // nobody listens there
  std::vector<std::shared_ptr<SocketConnection>> links;
  for (int i = 0; i < kClients; ++i) {
    links.push_back(SocketConnection::Create(
        SocketSettings(L"127.0.0.1", port, MessageType::Text, 0), StreamFilter()));
  }
  std::thread stopper([&] {
    for (int i = 1; i < kClients; i += 2) {
      links[i]->Stop(true);
      EXPECT_EQ(links[i]->PeerCount(), 0u);
      EXPECT_EQ(links[i]->GetListeningPort(), 0u);
    }
  });
  stopper.join();
  ASSERT_TRUE(log.WaitFor("tcp_client: client stopped", kClients));
  test::RunOnIoThread(AsyncThread::Network, [] {});
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(links[i]->IsStopped()) << "client " << i;
    EXPECT_EQ(links[i]->PeerCount(), 0u) << "client " << i;
  }
  EXPECT_EQ(log.Count("tcp_client: client stopped"), static_cast<size_t>(kClients));
  EXPECT_LE(log.Count("Cannot connect to 127.0.0.1:" + std::to_string(port)),
            static_cast<size_t>(kClients));
}

}  // namespace socket_connection_concurrent_test
}  // namespace velmora
