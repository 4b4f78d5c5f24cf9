// Port numbers of the forwarding links, by every way in: the facade, the
// settings text and the console's "tcp-start" and "tcp-stop". 1 to 65535
// make a link, 0 an idle one that listens nowhere, and a number above 65535
// is refused with an error that names it, instead of being cut to another
// port (70000 would listen on 4464, 65536 on a port of the system's choice).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NetworkTestKit.h"
#include "ReachTestKit.h"
#include "data/Utils.h"
#include "dll/Velmora.h"
#include "io/network/SocketConnection.h"
#include "support/ErrorOf.h"
#include "support/ManualClock.h"

namespace velmora {
namespace forwarding_port_test {

using test::LogWaiter;
using test::LoopbackPeer;
using Lines = std::vector<std::string>;

constexpr uint16_t kTop = 65535;

std::string narrow(const std::wstring& text) { return utils::wstr2str(text); }

class ForwardingPortTest : public ::testing::Test {
protected:
  void TearDown() override {
    for (const auto& listener : registered) ConnectionRemoveListener(listener, L"");
    SocketConnection::RemoveAll();
  }

  // A registered listening link on a port of its own, and a console peer.
  void Serve() {
    const uint32_t port = test::FreePort();
    registered.push_back(
        NetworkUpdateConnection(SocketSettings(L"", port, MessageType::Text, 0), StreamFilter()));
    link = SocketConnection::GetConnection(L"", port);
    ASSERT_TRUE(link);
    peer = std::make_unique<LoopbackPeer>(link->GetListeningPort());
    ASSERT_TRUE(peer->Connected());
  }

  test::IoThreadsGuard threads;
  std::vector<std::shared_ptr<StreamListener>> registered;
  std::shared_ptr<SocketConnection> link;
  std::unique_ptr<LoopbackPeer> peer;
};

// The top port works for a server and for a client.
TEST_F(ForwardingPortTest, PortSixtyFiveThousandFiveHundredThirtyFiveWorks) {
  {
    test::AddressListener probe("127.0.0.1", kTop);
    if (!probe.Ok()) GTEST_SKIP() << "port 65535 is in use on this machine";
  }
  const auto server =
      NetworkUpdateConnection(SocketSettings(L"", kTop, MessageType::Text, 0), StreamFilter());
  registered.push_back(server);
  const auto serving = SocketConnection::GetConnection(L"", kTop);
  ASSERT_TRUE(serving);
  EXPECT_EQ(serving->GetListeningPort(), kTop);
  LoopbackPeer console(kTop);
  ASSERT_TRUE(console.Connected());
  EXPECT_EQ(test::AskConsole(console, "use com3"), Lines{});
  SocketConnection::RemoveConnection(L"", kTop);

  test::AddressListener far("127.0.0.1", kTop);
  ASSERT_TRUE(far.Ok());
  registered.push_back(NetworkUpdateConnection(
      SocketSettings(L"127.0.0.1", kTop, MessageType::Text, 0), StreamFilter()));
  const auto accepted = far.Accept();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(test::AskConsole(*accepted, "use com4"), Lines{});
}

// Above 65535 the facade refuses, for servers and clients alike, before any
// socket is made; port 0 makes an idle link that listens nowhere.
TEST_F(ForwardingPortTest, TheFacadeRefusesPortsAboveTheTop) {
  // Where a cut port would have listened or connected: 70000 -> 4464.
  test::AddressListener cut("127.0.0.1", 70000 & 0xFFFF);
  struct Case {
    std::wstring host;
    uint32_t port;
    bool idle;  // registered, but listens and connects nowhere
  };
  const std::vector<Case> cases = {
      {L"", 0, true},
      {L"127.0.0.1", 0, true},
      {L"", kTop + 1, false},
      {L"", 70000, false},
      {L"", 0xFFFFFFFFu, false},
      {L"127.0.0.1", kTop + 1, false},
      {L"127.0.0.1", 70000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.host) + ":" + std::to_string(c.port));
    LogWaiter log(1);
    const auto before = test::ListeningPorts();
    const std::string error = test::ErrorOf([&] {
      registered.push_back(
          NetworkUpdateConnection(SocketSettings(c.host, c.port, MessageType::Text, 0), {}));
    });
    if (c.idle) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(NetworkFindConnection(c.host, c.port));
      EXPECT_EQ(log.Count("Refusing to start TCP/IP socket on port 0"), 1u);
    } else {
      EXPECT_EQ(error, "port=" + std::to_string(c.port) + " is no TCP port (1 to 65535)");
      EXPECT_FALSE(NetworkFindConnection(c.host, c.port));
      EXPECT_EQ(log.Count("is no TCP port"), 1u);
    }
    EXPECT_EQ(test::ListeningPorts(), before);
    EXPECT_EQ(log.Count("tcp server listening"), 0u);
    EXPECT_EQ(log.Count("tcp client connection"), 0u);
    if (cut.Ok()) {
      EXPECT_FALSE(cut.Pending());
    }
  }
}

// The settings text reads ports up to 65535 and refuses what lies above.
TEST_F(ForwardingPortTest, TheSettingsTextRefusesPortsAboveTheTop) {
  struct Case {
    std::wstring text;
    std::string error;  // empty: read
    uint32_t port;
  };
  const std::vector<Case> cases = {
      {L"SocketSettings --port=65535", "", kTop},
      {L"SocketSettings --port=1", "", 1},
      {L"SocketSettings --port=0", "", 0},
      {L"SocketSettings --port=65536",
       "SocketSettings exception: port=65536 is no TCP port (1 to 65535)", 0},
      {L"SocketSettings --hostname=h --port=70000",
       "SocketSettings exception: port=70000 is no TCP port (1 to 65535)", 0},
      {L"SocketSettings --port=4294967295",
       "SocketSettings exception: port=4294967295 is no TCP port (1 to 65535)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    LogWaiter log(0);
    uint32_t port = 0;
    EXPECT_EQ(test::ErrorOf([&] { port = SocketSettings(c.text).port; }), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_EQ(log.Count(c.error), 1u);
    }
  }
  // Beyond 32 bits the option parser itself refuses.
  EXPECT_NE(test::ErrorOf([] { SocketSettings(L"SocketSettings --port=4294971296"); }), "");
}

// The console answers a port above the top with the error and starts or
// stops nothing; "tcp-stop" no longer cuts 2^32 + P to P.
TEST_F(ForwardingPortTest, TheConsoleRefusesPortsAboveTheTop) {
  Serve();
  const uint32_t port = test::FreePort();
  const std::string p = std::to_string(port);
  EXPECT_EQ(test::AskConsole(*peer, "tcp-start --port=" + p), Lines{});
  const auto started = SocketConnection::GetConnection(L"", port);
  ASSERT_TRUE(started);
  registered.push_back(started);

  const auto before = test::ListeningPorts();
  for (const std::string& number : {std::string("65536"), std::string("70000")}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(test::AskConsole(*peer, "tcp-start --port=" + number),
              Lines{"SocketSettings exception: port=" + number + " is no TCP port (1 to 65535)"});
    EXPECT_FALSE(SocketConnection::FindConnection(L"", 0));
    EXPECT_EQ(test::ListeningPorts(), before);
  }
  EXPECT_EQ(test::AskConsole(*peer, "tcp-start --hostname=127.0.0.1 --port=70000"),
            Lines{"SocketSettings exception: port=70000 is no TCP port (1 to 65535)"});

  const std::string wrapped = std::to_string((uint64_t{1} << 32) + port);
  for (const std::string& number :
       {wrapped, std::string("70000"), std::string("-1"), std::string("99999999999999999999999")}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(test::AskConsole(*peer, "tcp-stop " + number),
              Lines{"tcp-stop: port=" + number + " is no TCP port (1 to 65535)"});
    EXPECT_TRUE(SocketConnection::FindConnection(L"", port));
    EXPECT_FALSE(started->IsStopped());
  }
  EXPECT_EQ(test::AskConsole(*peer, "tcp-stop " + p), Lines{});
  EXPECT_TRUE(started->IsStopped());
}

}  // namespace forwarding_port_test
}  // namespace velmora
