// The TCP client and server over real loopback sockets: one report per
// client attempt (empty before the constructor returns when the name does
// not resolve, the stream otherwise), every address tried in turn, the
// socket options of connected and accepted streams, several peers, the bind
// address, no report after a client or server is gone, and the report lock
// (the handler's own): a withdrawal waits for a report in progress, a
// report holds its handler past that lock.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "NetworkTestKit.h"
#include "data/Utils.h"
#include "io/AsyncStream.h"
#include "io/AsyncThread.h"
#include "support/ManualClock.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace tcp_client_server_test {

using boost::asio::ip::tcp;
using test::LogWaiter;
using test::LoopbackListener;
using test::LoopbackPeer;

// Keeps every report with the thread it came on; a test waits for the n-th.
// Reports arrive under its lock, the report lock it names.
class Reports final : public SocketConnectionHandler {
public:
  void OnConnection(std::shared_ptr<AsyncStream> stream) override {
    streams.push_back(stream);
    threads.push_back(std::this_thread::get_id());
    // Notified under the lock: the waiter may end and destroy this at once.
    changed.notify_all();
  }
  std::mutex& ReportLock() override { return mutex; }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return streams.size() >= n; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return streams.size();
  }
  std::shared_ptr<AsyncStream> At(size_t i) {
    std::lock_guard<std::mutex> guard(mutex);
    return streams.at(i);
  }
  std::thread::id ThreadOf(size_t i) {
    std::lock_guard<std::mutex> guard(mutex);
    return threads.at(i);
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<AsyncStream>> streams;
  std::vector<std::thread::id> threads;
};

int intOption(tcp_AsyncStream& stream, int level, int name) {
  int value = 0;
  socklen_t len = sizeof value;
  auto lock = stream.lockIo();
  ::getsockopt(stream.socket().native_handle(), level, name, &value, &len);
  return value;
}

void expectNoDelayAndKeepAlive(const std::shared_ptr<AsyncStream>& stream) {
  auto* tcpStream = dynamic_cast<tcp_AsyncStream*>(stream.get());
  ASSERT_NE(tcpStream, nullptr);
  EXPECT_NE(intOption(*tcpStream, IPPROTO_TCP, TCP_NODELAY), 0);
  EXPECT_NE(intOption(*tcpStream, SOL_SOCKET, SO_KEEPALIVE), 0);
}

class TcpClientServerTest : public ::testing::Test {
protected:
  test::IoThreadsGuard threads;
  boost::asio::io_context& io = AsyncThread::GetIOContext(AsyncThread::Network);
  std::shared_ptr<Reports> reportsHeld = std::make_shared<Reports>();
  Reports& reports = *reportsHeld;
};

TEST_F(TcpClientServerTest, AnUnresolvableNameReportsNothingBeforeTheConstructorReturns) {
  LogWaiter log(1);
  tcp_client client(reportsHeld, io, L"no-such-host.invalid", 4000);
  // Reported on this thread, already.
  ASSERT_EQ(reports.Count(), 1u);
  EXPECT_EQ(reports.At(0), nullptr);
  EXPECT_EQ(reports.ThreadOf(0), std::this_thread::get_id());
  EXPECT_EQ(log.Count("tcp_AsyncStream: exception: "), 1u);
  EXPECT_EQ(log.Count("tcp_client: not connected: "), 1u);
  EXPECT_EQ(log.Count("tcp_client: AsyncStream is nullptr"), 1u);
  // A client without a stream stops silently.
  client.stop();
  EXPECT_EQ(log.Count("tcp_client: client stopped"), 0u);
}

TEST_F(TcpClientServerTest, AConnectedClientStreamIsOpenWithNoDelayAndKeepAlive) {
  LoopbackListener listener;
  LogWaiter log(1);
  tcp_client client(reportsHeld, io, L"127.0.0.1", listener.Port());
  auto far = listener.Accept();
  ASSERT_TRUE(far);
  ASSERT_TRUE(reports.WaitFor(1));
  const auto stream = reports.At(0);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->isOpen());
  EXPECT_NE(reports.ThreadOf(0), std::this_thread::get_id());
  expectNoDelayAndKeepAlive(stream);
  EXPECT_EQ(stream->GetLocalName(), utils::str2wstr(far->RemoteName()));
  EXPECT_EQ(stream->GetRemoteName(), L"127.0.0.1:" + std::to_wstring(listener.Port()));
  EXPECT_EQ(log.Count("tcp_AsyncStream: handle_connect ok"), 1u);
  client.stop();
  EXPECT_EQ(log.Count("tcp_client: client stopped"), 1u);
  EXPECT_TRUE(far->WaitClosed());
}

// The addresses of one name are tried in order; only the last failure is
// logged, and a stream that found no address is stopped.
TEST_F(TcpClientServerTest, EveryAddressIsTriedInTurn) {
  LoopbackListener listener;
  const tcp::endpoint refusing(boost::asio::ip::address_v4::loopback(), test::FreePort());
  const tcp::endpoint accepting(boost::asio::ip::address_v4::loopback(), listener.Port());
  LogWaiter log(1);
  {
    auto target = std::make_shared<ConnectTarget>(reportsHeld);
    auto stream = std::make_shared<tcp_AsyncStream>(io);
    stream->connect(target, {refusing, accepting});
    ASSERT_TRUE(listener.Accept());
    ASSERT_TRUE(reports.WaitFor(1));
    EXPECT_TRUE(reports.At(0)->isOpen());
    expectNoDelayAndKeepAlive(reports.At(0));
    EXPECT_EQ(log.Count("handle_connect failed"), 0u);
  }
  {
    auto target = std::make_shared<ConnectTarget>(reportsHeld);
    auto stream = std::make_shared<tcp_AsyncStream>(io);
    stream->connect(target, {refusing, refusing});
    ASSERT_TRUE(reports.WaitFor(2));
    const auto failed = reports.At(1);
    ASSERT_EQ(failed, stream);
    EXPECT_FALSE(failed->isOpen());
    EXPECT_EQ(log.Count("tcp_AsyncStream: handle_connect failed: "), 1u);
    try {
      failed->read(StreamCallback(), 16);
      ADD_FAILURE() << "a stopped stream read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("TypedStream::read Connection is stopped, peer="),
                std::string::npos);
    }
  }
}

// A client stopped while its connect is pending never reports.
TEST_F(TcpClientServerTest, AStoppedClientNeverReports) {
  LoopbackListener listener;
  // The Network loop waits until the client is gone, so the connect
  // completes only afterwards.
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  boost::asio::post(io, [open] { open.wait(); });
  {
    tcp_client client(reportsHeld, io, L"127.0.0.1", listener.Port());
    client.stop();
  }
  gate.set_value();
  test::RunOnIoThread(AsyncThread::Network, [] {});
  test::RunOnIoThread(AsyncThread::Network, [] {});
  EXPECT_EQ(reports.Count(), 0u);
}

TEST_F(TcpClientServerTest, TheServerHandsOverEveryPeerWithOptionsAndNames) {
  LogWaiter log(1);
  auto server = std::make_unique<tcp_server>(reportsHeld, io, 0);
  const uint16_t port = server->LocalPort();
  ASSERT_NE(port, 0);
  LoopbackPeer first(port);
  ASSERT_TRUE(reports.WaitFor(1));
  LoopbackPeer second(port);
  ASSERT_TRUE(reports.WaitFor(2));
  ASSERT_TRUE(first.Connected() && second.Connected());
  ASSERT_TRUE(reports.At(0) && reports.At(1));
  EXPECT_NE(reports.At(0), reports.At(1));
  EXPECT_EQ(reports.At(0)->GetRemoteName(), utils::str2wstr(first.LocalName()));
  EXPECT_EQ(reports.At(1)->GetRemoteName(), utils::str2wstr(second.LocalName()));
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(reports.At(i)->isOpen());
    expectNoDelayAndKeepAlive(reports.At(i));
  }
  EXPECT_EQ(log.Count("tcp_server: new tcp AsyncStream accepted"), 2u);

  // Destroyed with an accept outstanding: one "server stopped", no report.
  server.reset();
  ASSERT_TRUE(log.WaitFor("tcp_server: server stopped"));
  test::RunOnIoThread(AsyncThread::Network, [] {});
  EXPECT_EQ(log.Count("tcp_server: server stopped"), 1u);
  EXPECT_EQ(reports.Count(), 2u);
  // The listening socket is closed.
  EXPECT_FALSE(LoopbackPeer(port).Connected());
}

// Loopback unless asked otherwise; "::" takes IPv4 and IPv6 peers.
TEST_F(TcpClientServerTest, TheBindAddressDecidesWhoCanConnect) {
  {
    tcp_server server(reportsHeld, io, 0);
    const uint16_t port = server.LocalPort();
    EXPECT_TRUE(LoopbackPeer(port).Connected());
    EXPECT_FALSE(LoopbackPeer(port, true).Connected());
    ASSERT_TRUE(reports.WaitFor(1));
  }
  {
    tcp_server server(reportsHeld, io, 0, L"::");
    const uint16_t port = server.LocalPort();
    LoopbackPeer v4(port);
    LoopbackPeer v6(port, true);
    EXPECT_TRUE(v4.Connected());
    EXPECT_TRUE(v6.Connected());
    ASSERT_TRUE(reports.WaitFor(3));
  }
  EXPECT_THROW(tcp_server(reportsHeld, io, 0, L"not-an-address"), std::exception);
  // A port in use cannot be listened on.
  LoopbackListener taken;
  EXPECT_THROW(tcp_server(reportsHeld, io, taken.Port()), boost::system::system_error);
}

// Two clients one after the other: two reports, two streams.
TEST_F(TcpClientServerTest, TwoClientsOfOneServerGetTwoStreams) {
  const auto serverSideHeld = std::make_shared<Reports>();
  Reports& serverSide = *serverSideHeld;
  tcp_server server(serverSideHeld, io, 0);
  tcp_client a(reportsHeld, io, L"127.0.0.1", server.LocalPort());
  ASSERT_TRUE(reports.WaitFor(1));
  tcp_client b(reportsHeld, io, L"localhost", server.LocalPort());
  ASSERT_TRUE(reports.WaitFor(2));
  ASSERT_TRUE(serverSide.WaitFor(2));
  EXPECT_NE(serverSide.At(0), serverSide.At(1));
  EXPECT_TRUE(reports.At(0)->isOpen());
  EXPECT_TRUE(reports.At(1)->isOpen());
}

// A handler whose report waits until the test lets it go.
class HeldReport final : public SocketConnectionHandler {
public:
  void OnConnection(std::shared_ptr<AsyncStream>) override {
    ++calls;
    entered.set_value();
    release.wait();
  }
  std::mutex& ReportLock() override { return mutex; }

  std::mutex mutex;
  std::atomic<int> calls{0};
  std::promise<void> entered;
  std::shared_future<void> release;
};

// A handler that lets go of its last other reference inside its report:
// the report still holds it, so it ends once the report lock is free. Its
// destructor asks from another thread whether the lock is free then.
class LastReference final : public SocketConnectionHandler {
public:
  explicit LastReference(std::atomic<int>& lockFreeAtEnd) : freeAtEnd(lockFreeAtEnd) {}
  ~LastReference() {
    std::thread([this] {
      std::unique_lock<std::mutex> taken(mutex, std::try_to_lock);
      freeAtEnd = taken.owns_lock() ? 1 : 0;
    }).join();
  }
  void OnConnection(std::shared_ptr<AsyncStream>) override { held.reset(); }
  std::mutex& ReportLock() override { return mutex; }

  std::shared_ptr<LastReference> held;

private:
  std::mutex mutex;
  std::atomic<int>& freeAtEnd;
};

// Withdrawing takes the handler's report lock: it waits for the report in
// progress, and no report follows it. A report holds its handler past the
// lock, and a target whose handler is gone reports to nobody.
TEST_F(TcpClientServerTest, AWithdrawalWaitsForTheReportInProgressAndNoReportOutlivesIt) {
  const auto handler = std::make_shared<HeldReport>();
  std::promise<void> letGo;
  handler->release = letGo.get_future().share();
  const auto target = std::make_shared<ConnectTarget>(handler);
  auto reported = std::async(std::launch::async, [&] { return target->Report(nullptr); });
  handler->entered.get_future().wait();

  std::atomic<pid_t> withdrawer{0};
  std::atomic<bool> withdrawn{false};
  std::thread withdraw([&] {
    withdrawer = test::CurrentThreadId();
    target->Withdraw();
    withdrawn = true;
  });
  while (withdrawer == 0) std::this_thread::yield();
  EXPECT_TRUE(test::WaitUntilBlocked(withdrawer, [&] { return withdrawn.load(); }));
  EXPECT_FALSE(withdrawn);
  letGo.set_value();
  withdraw.join();
  EXPECT_TRUE(reported.get());
  EXPECT_TRUE(target->Withdrawn());
  EXPECT_FALSE(target->Report(nullptr));
  EXPECT_EQ(handler->calls, 1);

  std::atomic<int> freeAtEnd{-1};
  std::shared_ptr<ConnectTarget> orphan;
  {
    const auto last = std::make_shared<LastReference>(freeAtEnd);
    last->held = last;
    orphan = std::make_shared<ConnectTarget>(last);
  }
  EXPECT_TRUE(orphan->Report(nullptr));
  EXPECT_EQ(freeAtEnd, 1);
  EXPECT_FALSE(orphan->Report(nullptr));
}

}  // namespace tcp_client_server_test
}  // namespace velmora
