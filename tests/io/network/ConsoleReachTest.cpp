// What a console peer can reach. A loopback listener serves only peers of
// this process's own user (or root): a peer of user "nobody", made by a test
// child that drops to it, is closed before it can run a line, also when it
// sent its lines and left before it was looked at. "tcp-start" from a console
// listens and connects on loopback only, unless the host program's settings
// of the console's link allow more; the refusals are answered, come before
// any socket is made, and the non-loopback cases run inside a network
// namespace of the test's own, so nothing reaches any other address.
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <cerrno>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "NetworkTestKit.h"
#include "ReachTestKit.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/network/SocketConnection.h"
#include "support/ManualClock.h"
#include "support/NetNamespace.h"

namespace velmora {
namespace console_reach_test {

using namespace std::chrono_literals;
using test::LogWaiter;
using test::LoopbackPeer;
using Lines = std::vector<std::string>;

// What the child of user "nobody" saw, as its exit status.
enum ChildOutcome : int {
  kClosed = 0,     // the console closed the connection without a word
  kAnswered = 1,   // it got an answer
  kNoEnd = 2,      // neither within the wait
  kNoConnect = 3,  // it could not connect
  kNoDrop = 4,     // it could not become nobody
  kLeftFirst = 5,  // it sent its lines and closed at once, as asked
};

// Runs in the child, after fork: plain system calls only.
int talkToConsole(uint16_t port, bool leaveAtOnce, bool v6) {
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return kNoConnect;
  timeval wait{};
  wait.tv_sec = 10;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in6 address6{};
  address6.sin6_family = AF_INET6;
  address6.sin6_port = htons(port);
  address6.sin6_addr = in6addr_loopback;
  const int connected = v6 ? ::connect(fd, reinterpret_cast<sockaddr*>(&address6), sizeof address6)
                           : ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (connected != 0) return kNoConnect;
  // The level this would set shows whether the line ran.
  static const char lines[] = "debug 3\nuse -s\n";
  (void)::send(fd, lines, sizeof lines - 1, MSG_NOSIGNAL);
  if (leaveAtOnce) {
    // Lingering, the close returns once the console's side has taken the
    // end of the stream: then no process holds this socket any more, and
    // the kernel keeps only a TIME_WAIT remnant of it (no owner, no inode).
    const linger lingering{1, 10};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering);
    ::close(fd);
    return kLeftFirst;
  }
  char c = 0;
  const ssize_t n = ::recv(fd, &c, 1, 0);
  if (n == 0 || (n < 0 && errno == ECONNRESET)) return kClosed;
  return n > 0 ? kAnswered : kNoEnd;
}

// A child process of user "nobody" that talks to the console at `port` of
// 127.0.0.1 (or ::1); returns its outcome.
int RunAsNobody(uint16_t port, bool leaveAtOnce, bool v6 = false) {
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(kNoDrop);
    _exit(talkToConsole(port, leaveAtOnce, v6));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds an I/O loop busy until released, so that what reaches the loop
// meanwhile waits behind it.
class LoopHold {
public:
  explicit LoopHold(int32_t type) {
    std::promise<void> held;
    auto heldNow = held.get_future();
    boost::asio::post(AsyncThread::GetIOContext(type),
                      [&held, until = release.get_future().share()] {
                        held.set_value();
                        until.wait();
                      });
    heldNow.wait();
  }
  ~LoopHold() { Release(); }
  void Release() {
    if (released) return;
    released = true;
    release.set_value();
  }

private:
  std::promise<void> release;
  bool released = false;
};

class ConsoleReachTest : public ::testing::Test {
protected:
  void TearDown() override {
    for (const auto& [listener, name] : registered) ConnectionRemoveListener(listener, name);
    SocketConnection::RemoveAll();
  }

  // A registered listening link on loopback (127.0.0.1, or ::1 with `v6`),
  // and a console peer of it.
  void Serve(bool consoleRemote = false, bool v6 = false) {
    SocketSettings settings(L"", test::FreePort(), MessageType::Text, 0);
    settings.consoleRemote = consoleRemote;
    if (v6) settings.bind = L"::1";
    registered.emplace_back(NetworkUpdateConnection(settings, StreamFilter()), L"");
    link = SocketConnection::GetConnection(L"", settings.port);
    ASSERT_TRUE(link);
    peer = std::make_unique<LoopbackPeer>(link->GetListeningPort(), v6);
    ASSERT_TRUE(peer->Connected());
  }
  // The link a console's "tcp-start" made, to take its registration back.
  std::shared_ptr<SocketConnection> Started(const std::wstring& host, uint32_t port) {
    auto started = SocketConnection::GetConnection(host, port);
    if (started) registered.emplace_back(started, L"");
    return started;
  }

  test::IoThreadsGuard threads;
  std::vector<std::pair<std::shared_ptr<StreamListener>, std::wstring>> registered;
  std::shared_ptr<SocketConnection> link;
  std::unique_ptr<LoopbackPeer> peer;
};

// The host program's leave is off by default and, like "bind", is written
// only when set, so the text of other links stays as it was.
TEST(ConsoleReachSettings, ConsoleRemoteIsOffUnlessTheHostSetsIt) {
  EXPECT_FALSE(SocketSettings().consoleRemote);
  EXPECT_FALSE(SocketSettings(L"SocketSettings --port=4000").consoleRemote);
  SocketSettings settings(L"", 4000, MessageType::Text, 0);
  EXPECT_EQ(settings.ToString(),
            L"SocketSettings --hostname='' --port=4000 --messageType=0 --reconnectDelay=0");
  settings.consoleRemote = true;
  EXPECT_NE(settings.ToString().find(L" --consoleRemote=true"), std::wstring::npos);
  EXPECT_TRUE(SocketSettings(settings.ToString()).consoleRemote);
}

// A peer of another user is closed before a line of it runs; a peer of this
// process's user is served. On IPv4 and IPv6 loopback alike.
TEST_F(ConsoleReachTest, OnlyThisProcesssUserIsServedOnLoopback) {
  if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) {
    GTEST_SKIP() << "dropping to the user nobody needs root and that user";
  }
  const std::string nobody = std::to_string(::getpwnam("nobody")->pw_uid);
  for (const bool v6 : {false, true}) {
    SCOPED_TRACE(v6 ? "::1" : "127.0.0.1");
    if (v6 && !test::AddressListener("::1").Ok()) {
      GTEST_LOG_(INFO) << "no IPv6 loopback here";
      continue;
    }
    Serve(false, v6);
    LogWaiter log(1);
    EXPECT_EQ(RunAsNobody(link->GetListeningPort(), false, v6), kClosed);
    ASSERT_TRUE(log.WaitFor("Console peer refused"));
    EXPECT_EQ(log.Count("its socket belongs to user " + nobody), 1u);
    EXPECT_EQ(log.Count("Remote input line"), 0u);
    EXPECT_EQ(debug::GetLevel(), 1);
    EXPECT_EQ(link->PeerCount(), 1u);  // the test's own peer alone

    // This process's own user is served, on the same link and on a second
    // connection.
    EXPECT_EQ(test::AskConsole(*peer, "debug 2"), Lines{});
    EXPECT_EQ(debug::GetLevel(), 2);
    LoopbackPeer again(link->GetListeningPort(), v6);
    EXPECT_EQ(test::AskConsole(again, "use com3"), Lines{});
    EXPECT_EQ(log.Count("Console peer refused"), 1u);
  }
}

// A peer that sends its lines and closes before the console looks at it
// leaves a socket the kernel reports as root's, with no inode: it is
// refused all the same.
TEST_F(ConsoleReachTest, APeerGoneBeforeItIsLookedAtIsRefused) {
  if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) {
    GTEST_SKIP() << "dropping to the user nobody needs root and that user";
  }
  Serve();
  LogWaiter log(1);
  {
    // The connection waits behind the held loop until the child has gone.
    LoopHold hold(AsyncThread::Network);
    EXPECT_EQ(RunAsNobody(link->GetListeningPort(), true), kLeftFirst);
  }
  ASSERT_TRUE(log.WaitFor("Console peer refused"));
  EXPECT_EQ(log.Count("Remote input line"), 0u);
  EXPECT_EQ(debug::GetLevel(), 1);
}

// Inside a network namespace of the test's own: loopback, and a veth pair
// whose two ends hold 10.213.0.1 and 10.213.0.2. The test's thread and the
// "Network" thread (where consoles run and links are made) work inside it.
class ConsoleReachNamespaceTest : public ConsoleReachTest {
protected:
  static constexpr const char* kNear = "10.213.0.1";
  static constexpr const char* kFar = "10.213.0.2";

  void SetUp() override {
    ns = std::make_unique<test::TestNetNamespace>("cr");
    if (!ns->Ready()) GTEST_SKIP() << "network namespaces unavailable: " << ns->Problem();
    std::string error;
    if (!ns->AddVethPair("vmca", "02:00:00:00:0c:01", "vmcb", "02:00:00:00:0c:02", error)) {
      GTEST_SKIP() << "veth pairs unavailable: " << error;
    }
    ASSERT_TRUE(ns->SetLinkUp("lo", true, error)) << error;
    for (const auto& [address, device] : {std::pair{kNear, "vmca"}, std::pair{kFar, "vmcb"}}) {
      std::string output;
      ASSERT_EQ(test::RunProgram({"ip", "-n", ns->Name(), "addr", "add",
                                  std::string(address) + "/24", "dev", device},
                                 output),
                0)
          << output;
    }
    inside = std::make_unique<test::TestNetNamespace::Inside>(*ns);
    ASSERT_TRUE(inside->Ok()) << inside->Problem();
    ASSERT_TRUE(test::WaitForLinks({"lo", "vmca", "vmcb"}, true, 5s, error)) << error;
    test::RunOnIoThread(AsyncThread::Network, [&] {
      networkInside = std::make_unique<test::TestNetNamespace::Inside>(*ns);
    });
    ASSERT_TRUE(networkInside->Ok()) << networkInside->Problem();
  }
  void TearDown() override {
    ConsoleReachTest::TearDown();
    if (networkInside) test::RunOnIoThread(AsyncThread::Network, [&] { networkInside.reset(); });
    inside.reset();
  }

  std::unique_ptr<test::TestNetNamespace> ns;
  std::unique_ptr<test::TestNetNamespace::Inside> inside;         // the test's thread
  std::unique_ptr<test::TestNetNamespace::Inside> networkInside;  // the "Network" thread
};

// By default a console's "tcp-start" may listen on loopback and connect to
// loopback hosts; every other address is refused with an answer before a
// socket is made.
TEST_F(ConsoleReachNamespaceTest, AConsoleReachesLoopbackOnlyByDefault) {
  Serve();
  LogWaiter log(1);
  test::AddressListener far(kFar);
  ASSERT_TRUE(far.Ok());
  const uint32_t port = test::FreePort();
  const std::string p = std::to_string(port);
  const std::string q = std::to_string(far.Port());
  const auto before = test::ListeningPorts();
  struct Refusal {
    std::string arguments;
    std::wstring host;
    uint32_t port;
    std::string answer;
  };
  const std::string listenOnly =
      "tcp-start refused: a console may listen on loopback addresses "
      "only, not bind=";
  const std::string connectOnly =
      "tcp-start refused: a console may connect to loopback addresses "
      "only, not hostname=";
  const std::string hostAllows =
      " (the host program allows more with consoleRemote in the settings of this console's link)";
  const std::vector<Refusal> refusals = {
      {"--port=" + p + " --bind=::", L"", port, listenOnly + "\"::\"" + hostAllows},
      {"--port=" + p + " --bind=0.0.0.0", L"", port, listenOnly + "\"0.0.0.0\"" + hostAllows},
      {"--port=" + p + " --bind=" + kNear, L"", port,
       listenOnly + "\"" + kNear + "\"" + hostAllows},
      {"--port=" + p + " --bind=::ffff:10.213.0.1", L"", port,
       listenOnly + "\"::ffff:10.213.0.1\"" + hostAllows},
      {"--hostname=" + std::string(kFar) + " --port=" + q, utils::str2wstr(kFar), far.Port(),
       connectOnly + "\"" + kFar + "\"" + hostAllows},
      {"--hostname=vm-elsewhere.invalid --port=" + q, L"vm-elsewhere.invalid", far.Port(),
       connectOnly + "\"vm-elsewhere.invalid\"" + hostAllows},
      {"--port=" + p + " --consoleRemote=1", L"", port,
       "tcp-start refused: only the host program may let consoles reach beyond this machine "
       "(consoleRemote)"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.arguments);
    EXPECT_EQ(test::AskConsole(*peer, "tcp-start " + r.arguments), Lines{r.answer});
    EXPECT_FALSE(SocketConnection::FindConnection(r.host, r.port));
    EXPECT_EQ(test::ListeningPorts(), before);
    EXPECT_FALSE(far.Pending());
    EXPECT_FALSE(test::ConnectTo(kNear, static_cast<uint16_t>(port)));
    EXPECT_FALSE(test::ConnectTo("127.0.0.1", static_cast<uint16_t>(port)));
  }
  EXPECT_EQ(log.Count("tcp server listening"), 0u);
  EXPECT_EQ(log.Count("tcp client connection"), 0u);

  // Loopback is the console's to use: another loopback address to listen
  // on, and loopback hosts by address and by name.
  EXPECT_EQ(test::AskConsole(*peer, "tcp-start --port=" + p + " --bind=127.0.0.2"), Lines{});
  ASSERT_TRUE(Started(L"", port));
  const auto second = test::ConnectTo("127.0.0.2", static_cast<uint16_t>(port));
  ASSERT_TRUE(second);
  EXPECT_EQ(test::AskConsole(*second, "use com5"), Lines{});
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    test::AddressListener near("127.0.0.1");
    ASSERT_TRUE(near.Ok());
    EXPECT_EQ(test::AskConsole(
                  *peer, "tcp-start --hostname=" + host + " --port=" + std::to_string(near.Port())),
              Lines{});
    ASSERT_TRUE(Started(utils::str2wstr(host), near.Port()));
    const auto accepted = near.Accept();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(test::AskConsole(*accepted, "use com6"), Lines{});
  }
  EXPECT_FALSE(far.Pending());
}

// With consoleRemote in the host program's settings of its link, that link's
// consoles may listen on and connect to other addresses; the links they make
// hold no such leave unless the console gives it on.
TEST_F(ConsoleReachNamespaceTest, TheHostProgramCanLetItsConsolesReachFurther) {
  Serve(true);
  test::AddressListener far(kFar);
  ASSERT_TRUE(far.Ok());
  const uint32_t port = test::FreePort();
  EXPECT_EQ(
      test::AskConsole(*peer, "tcp-start --port=" + std::to_string(port) + " --bind=" + kNear),
      Lines{});
  const auto outward = Started(L"", port);
  ASSERT_TRUE(outward);
  EXPECT_FALSE(outward->GetSettings().consoleRemote);
  const auto reached = test::ConnectTo(kNear, static_cast<uint16_t>(port));
  ASSERT_TRUE(reached);
  EXPECT_EQ(test::AskConsole(*reached, "use com7"), Lines{});
  // That link's own console stays on loopback.
  const Lines kept = test::AskConsole(
      *reached, "tcp-start --port=" + std::to_string(test::FreePort()) + " --bind=0.0.0.0");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rfind("tcp-start refused: a console may listen on loopback addresses only", 0),
            0u)
      << kept[0];

  EXPECT_EQ(test::AskConsole(*peer, "tcp-start --hostname=" + std::string(kFar) +
                                        " --port=" + std::to_string(far.Port())),
            Lines{});
  ASSERT_TRUE(Started(utils::str2wstr(kFar), far.Port()));
  const auto accepted = far.Accept();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(test::AskConsole(*accepted, "use com8"), Lines{});

  const uint32_t every = test::FreePort();
  EXPECT_EQ(test::AskConsole(*peer, "tcp-start --port=" + std::to_string(every) +
                                        " --bind=0.0.0.0 --consoleRemote=1"),
            Lines{});
  const auto passedOn = Started(L"", every);
  ASSERT_TRUE(passedOn);
  EXPECT_TRUE(passedOn->GetSettings().consoleRemote);
  EXPECT_TRUE(test::ListeningPorts().count(static_cast<uint16_t>(every)));
}

}  // namespace console_reach_test
}  // namespace velmora
