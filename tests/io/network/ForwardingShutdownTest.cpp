// Forwarding links around the library's shutdown and their registrations as
// listeners: a link the host still holds after the shutdown, and the links a
// console peer registered ("open" of a name, "tcp-start"), are let go of
// without touching the freed event loops (these tests matter most under
// AddressSanitizer); a stopped link's registrations go with it; and a
// console registers its link for a bounded number of names with no link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NetworkTestKit.h"
#include "data/Utils.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "io/WaitingListeners.h"
#include "io/network/SocketConnection.h"
#include "support/ConnectionKit.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace forwarding_shutdown_test {

using test::LoopbackPeer;

class ForwardingShutdown : public ::testing::Test {
protected:
  void TearDown() override {
    SocketConnection::RemoveAll();
    ConnectionHandler::RemoveAllListeners();
    FlashAPI::ResetShutdown();  // a shutdown closes flash transfers for good
  }

  // A registered listening link on a port of its own and a peer whose
  // console has answered (so the link has taken it).
  std::shared_ptr<SocketConnection> Serve(std::unique_ptr<LoopbackPeer>& peer) {
    const uint32_t port = test::FreePort();
    SocketConnection::UpdateConnection(SocketSettings(L"", port, MessageType::Text, 0),
                                       StreamFilter());
    auto link = SocketConnection::GetConnection(L"", port);
    EXPECT_TRUE(link);
    if (!link) return nullptr;
    peer = std::make_unique<LoopbackPeer>(link->GetListeningPort());
    EXPECT_TRUE(peer->Connected());
    peer->Write("use -s\n");
    EXPECT_EQ(peer->ReadLine(), "Current serial=");
    EXPECT_EQ(peer->ReadLine(), "Current nodeID=65535");
    EXPECT_EQ(peer->ReadLine(), "");
    return link;
  }

  // Has the console run "open <name>" (refused: nothing lists the name)
  // and "tcp-start" of a new link on `started`; true when both answered as
  // they should.
  static bool OpenAndStart(LoopbackPeer& peer, const std::string& name, uint32_t started) {
    peer.Write("open " + name + "\ntcp-start --port=" + std::to_string(started) + "\nuse -s\n");
    return peer.ReadLine() == "Could not open serial=" + name &&
           peer.ReadLine() == "Current serial=" + name;
  }

  test::IoThreadsGuard threads;
  test::TempDir root;
  // "open" asks the port discovery; it lists nothing here.
  test::ContextScope context{test::DiscoveryRootSeam(root.Path())};
};

// The host keeps the listener NetworkUpdateConnection gave it past the
// shutdown and drops it afterwards: the link was stopped by the shutdown,
// nothing else holds it, and its destruction touches no freed event loop.
TEST_F(ForwardingShutdown, AHostDropsItsLinkAfterTheShutdown) {
  const uint32_t port = test::FreePort();
  std::shared_ptr<StreamListener> listener =
      NetworkUpdateConnection(SocketSettings(L"", port, MessageType::Text, 0), StreamFilter());
  ASSERT_TRUE(listener);
  ConnectionAddListener(listener, L"");
  LoopbackPeer peer(static_cast<uint16_t>(port));
  ASSERT_TRUE(peer.Connected());
  peer.Write("use -s\n");
  ASSERT_EQ(peer.ReadLine(), "Current serial=");
  ASSERT_EQ(peer.ReadLine(), "Current nodeID=65535");
  ASSERT_EQ(peer.ReadLine(), "");
  listener->StatusUpdate(L"COM5", true, L"before");
  EXPECT_EQ(peer.ReadLine(), "COM5:state=open,feedback=before");

  velmora::Destruct();

  EXPECT_TRUE(peer.WaitClosed());
  const auto link = std::dynamic_pointer_cast<SocketConnection>(listener);
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->IsStopped());
  // A stopped link ignores what it is still called with.
  listener->StatusUpdate(L"COM5", true, L"after");
  EXPECT_EQ(listener.use_count(), 2) << "the host's references alone";
  listener.reset();
  EXPECT_EQ(link.use_count(), 1);
  // `link` goes last, after the I/O threads it ran on.
}

// A console peer runs "open" of a name nothing lists (its link waits for
// that name) and "tcp-start" (the new link is registered for all ports);
// then the host shuts the library down and the process exits as usual.
TEST_F(ForwardingShutdown, AConsolePeersRegistrationsLeaveANormalExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::unique_ptr<LoopbackPeer> peer;
        const auto link = Serve(peer);
        const bool answered = link && OpenAndStart(*peer, "x", test::FreePort());
        velmora::Destruct();
        std::exit(answered ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A stopped link is held by nothing of the library: not by the name its
// console's "open" made it wait for, nor, for a link that "tcp-start"
// made, by the list of listeners for all ports.
TEST_F(ForwardingShutdown, AStoppedLinksRegistrationsGoWithIt) {
  std::unique_ptr<LoopbackPeer> peer;
  auto served = Serve(peer);
  ASSERT_TRUE(served);
  const uint32_t port = test::FreePort();
  ASSERT_TRUE(OpenAndStart(*peer, "x", port));
  auto started = SocketConnection::GetConnection(L"", port);
  ASSERT_TRUE(started);
  const std::weak_ptr<SocketConnection> servedLink = served;
  const std::weak_ptr<SocketConnection> startedLink = started;

  SocketConnection::RemoveConnection(L"", port);
  SocketConnection::RemoveConnection(L"", served->GetSettings().port);
  EXPECT_TRUE(peer->WaitClosed());
  EXPECT_TRUE(served->IsStopped());
  EXPECT_TRUE(started->IsStopped());
  served.reset();
  started.reset();
  // Writes and completions queued on the Network loop hold a link until
  // they have run; nothing else may.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!servedLink.expired() || !startedLink.expired()) &&
         std::chrono::steady_clock::now() < deadline) {
    test::RunOnIoThread(AsyncThread::Network, [] {});
  }
  EXPECT_TRUE(servedLink.expired());
  EXPECT_TRUE(startedLink.expired());
}

// One console asks to open more names than a link may wait for: its link
// waits for the newest ones only (the oldest are let go with a log line),
// so the traffic of a newest name reaches the link's peers and that of an
// oldest one not.
TEST_F(ForwardingShutdown, ALinkWaitsForABoundedNumberOfNames) {
  std::vector<std::shared_ptr<test::SimulatedGateway>> gateways;
  test::RegistryGuard registry;
  std::unique_ptr<LoopbackPeer> peer;
  const auto link = Serve(peer);
  ASSERT_TRUE(link);
  constexpr size_t kNames = WaitingListeners::kMaxNamesPerListener + 6;
  test::LogWaiter log(0);
  std::string lines;
  for (size_t i = 0; i < kNames; ++i) lines += "open n" + std::to_string(i) + "\n";
  peer->Write(lines + "use -s\n");
  for (size_t i = 0; i < kNames; ++i) {
    ASSERT_EQ(peer->ReadLine(), "Could not open serial=n" + std::to_string(i));
  }
  ASSERT_EQ(peer->ReadLine(), "Current serial=n" + std::to_string(kNames - 1));
  ASSERT_EQ(peer->ReadLine(), "Current nodeID=65535");
  ASSERT_EQ(peer->ReadLine(), "");
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(log.Count("no longer waiting for port=n" + std::to_string(i)), 1u) << i;
  }
  EXPECT_EQ(log.Count("no longer waiting for port="), 6u);
  // The console's peer now takes the traffic of the last name only; a
  // second peer takes every port's.
  LoopbackPeer watcher(link->GetListeningPort());
  watcher.Write("use -s\n");
  ASSERT_EQ(watcher.ReadLine(), "Current serial=");
  ASSERT_EQ(watcher.ReadLine(), "Current nodeID=65535");
  ASSERT_EQ(watcher.ReadLine(), "");

  // Every listener for all ports sees both open; the console's link is
  // among them for the kept name only.
  auto control = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(control, L"");
  const std::wstring dropped = L"n0";
  const std::wstring kept = L"n" + std::to_wstring(kNames - 1);
  for (const std::wstring& name : {dropped, kept}) {
    gateways.push_back(std::make_shared<test::SimulatedGateway>());
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(name, gateways.back())));
  }
  ASSERT_TRUE(control->WaitFor([&](const test::RecordingListener::Events& events) {
    size_t open = 0;
    for (const auto& e : events) open += e.kind == test::RecordingListener::Kind::Status && e.open;
    return open >= 2;
  }));
  test::DrainIoThread(AsyncThread::Listen);
  ConnectionRemoveListener(control, L"");
  // What the link forwarded is queued ahead of this answer.
  watcher.Write("use -s\n");
  size_t keptLines = 0;
  for (;;) {
    const auto line = watcher.ReadLine();
    ASSERT_TRUE(line);
    if (line->rfind("Current serial=", 0) == 0) break;
    EXPECT_NE(line->rfind("n0:", 0), 0u) << *line;
    keptLines += line->rfind(utils::wstr2str(kept) + ":state=open", 0) == 0;
  }
  EXPECT_EQ(keptLines, 1u);
}

}  // namespace forwarding_shutdown_test
}  // namespace velmora
