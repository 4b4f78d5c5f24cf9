// Sample lines per second reaching a TCP peer through a forwarding link: a
// source hands batches of samples to the link (all columns, text mode), the
// link formats them and writes them on the "Network" thread, and a peer on
// loopback reads them on a thread of its own. Each batch is waited for at
// the peer before the next goes, so the backlog bound never drops a line.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/network/SocketConnection.h"

namespace {

using namespace velmora;

uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Counts the lines a loopback peer receives.
class LineCounter {
public:
  explicit LineCounter(uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    reader = std::thread([this] {
      char chunk[65536];
      ssize_t n = 0;
      while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
        size_t lines = 0;
        for (ssize_t i = 0; i < n; ++i) lines += chunk[i] == '\n';
        {
          std::lock_guard<std::mutex> guard(mutex);
          count += lines;
        }
        changed.notify_all();
      }
    });
  }
  ~LineCounter() {
    ::shutdown(fd, SHUT_RDWR);
    reader.join();
    ::close(fd);
  }
  void WaitFor(uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return count >= n; });
  }
  bool connected = false;

private:
  int fd = -1;
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t count = 0;
  std::thread reader;
};

void BM_SampleLinesToLoopbackPeer(benchmark::State& state) {
  debug::SetLevel(-2);
  const auto batch = static_cast<size_t>(state.range(0));
  auto link = SocketConnection::Create(SocketSettings(L"", freePort(), MessageType::Text, 0),
                                       StreamFilter(SamplingType::All, false, false, false, false));
  LineCounter peer(link->GetListeningPort());
  if (!peer.connected) {
    state.SkipWithError("peer could not connect");
    return;
  }
  // The link takes the peer on the Network thread; a line proves it.
  while (link->PeerCount() == 0) std::this_thread::yield();
  link->SetForwardState(true);
  link->StatusUpdate(L"COM5", true, L"ready");
  peer.WaitFor(1);
  link->SetForwardState(false);
  auto samples = std::make_shared<std::vector<Sample>>();
  for (size_t i = 0; i < batch; ++i) {
    Sample s;
    s.SetTimestamp(0.01 * static_cast<double>(i), true);
    s.SetAccelerometer(0.1 * i, -9.81, 0.25);
    s.SetGyroscope(0.01, 0.02, 0.03);
    s.SetCompass(21.0, -3.5, 40.25);
    s.SetRssi(-51);
    samples->push_back(s);
  }
  uint64_t expected = 1;
  for (auto _ : state) {
    link->Received(L"COM5", 3, nullptr, nullptr, samples);
    expected += batch;
    peer.WaitFor(expected);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
  link->Stop(false);
}
BENCHMARK(BM_SampleLinesToLoopbackPeer)->Arg(1)->Arg(100)->UseRealTime();

}  // namespace
