// The serial link over a pseudo-terminal, the node played on the master, on
// both I/O paths (argument 0: the link's own port and reader thread; 1: the
// Boost.Asio stream on the "Serial" thread):
// - bytes per second from the node to the listener: data frames of about
//   200 bytes written to the master, counted when the listener has the
//   decoded message;
// - bytes per second from a sender to the node: messages written through
//   the link, counted when the master has read them;
// - latency from the node writing one frame to the listener holding it;
// - the CPU the process spends while the link waits for bytes that never
//   come (counter idle_cpu_ms_per_s: CPU milliseconds per second of wall
//   time, the reader's waits included).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/PseudoTerminal.h"

namespace {

using namespace velmora;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Counts the decoded messages and the open reports.
class CountingListener : public StreamListener {
public:
  void StatusUpdate(const std::wstring&, bool open, const std::wstring&) const override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (open) ++opened;
    }
    changed.notify_all();
  }
  void Received(const std::wstring&, uint32_t, std::shared_ptr<std::vector<VelmoraConfig>>,
                std::shared_ptr<std::vector<VelmoraCommands>>,
                std::shared_ptr<std::vector<Sample>>) const override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++decoded;
    }
    changed.notify_all();
  }
  void Received(const std::wstring&, const std::vector<uint8_t>&) const override {}

  bool WaitDecoded(size_t n) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return decoded >= n; });
  }
  bool WaitOpened() const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return opened >= 1; });
  }
  size_t Decoded() const {
    std::lock_guard<std::mutex> lock(mutex);
    return decoded;
  }

private:
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable size_t decoded = 0;
  mutable size_t opened = 0;
};

// A node's data message in a version 4 frame: 30 accelerometer samples.
Bytes NodeFrame(uint32_t sn) {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(5, 0, false);
  (*headers)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  constexpr uint32_t kSamples = 30;
  Bytes payload{static_cast<uint8_t>(2 + 6 * kSamples), 0x02};
  for (uint32_t i = 0; i < kSamples * 6; ++i) payload.push_back(static_cast<uint8_t>(i));
  return SerialHeader::Create(headers, payload, 0, 4);
}

// One link on a fresh pair, opened.
struct LinkRig {
  explicit LinkRig(bool stream) {
    debug::SetLevel(-3);
    ConnectionSettings settings(pty.Device(), ConnectionType::Serial);
    settings.Link<SerialSettings>().deviceName = stream ? L"USB Serial Port" : L"";
    settings.Link<SerialSettings>().forcedProtocolVersion = ProtocolVersion::V4;
    settings.keepAliveInterval = 0;
    ConnectionHandler::AddListener(pty.Device(), listener);
    ConnectionHandler::AddConnection(settings);
    ok = listener->WaitOpened();
    link = ConnectionHandler::GetConnection(pty.Device());
    ok = ok && link;
  }
  ~LinkRig() {
    link.reset();
    ConnectionHandler::RemoveAll();
    AsyncThread::StopAllIOContexts();
    AsyncThread::DestroyAll();
  }

  test::PseudoTerminal pty;
  std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();
  std::shared_ptr<QDPConnection> link;
  bool ok = false;
};

void BM_SerialLinkReceive(benchmark::State& state) {
  LinkRig rig(state.range(0) != 0);
  if (!rig.ok) {
    state.SkipWithError("link did not open");
    return;
  }
  constexpr uint32_t kBurst = 64;
  uint32_t sn = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const size_t target = rig.listener->Decoded() + kBurst;
    Bytes burst;
    for (uint32_t i = 0; i < kBurst; ++i) {
      const Bytes frame = NodeFrame(++sn);
      burst.insert(burst.end(), frame.begin(), frame.end());
    }
    rig.pty.Send(burst);
    bytes += burst.size();
    if (!rig.listener->WaitDecoded(target)) {
      state.SkipWithError("messages lost");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SerialLinkReceive)->Arg(0)->Arg(1)->UseRealTime();

void BM_SerialLinkSend(benchmark::State& state) {
  LinkRig rig(state.range(0) != 0);
  if (!rig.ok) {
    state.SkipWithError("link did not open");
    return;
  }
  rig.pty.ReceiveAvailable(100ms);  // node validation's first broadcast
  const Bytes payload(200, 0x5A);
  constexpr uint32_t kBurst = 64;
  size_t bytes = 0;
  Bytes pending;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kBurst; ++i) {
      rig.link->WritePayload(payload, QDPConnection::kAllNodes);
    }
    // The burst has left once the master has read its frames whole.
    uint32_t frames = 0;
    while (frames < kBurst) {
      const Bytes more = rig.pty.ReceiveAvailable(1s);
      if (more.empty()) {
        state.SkipWithError("frames lost");
        return;
      }
      bytes += more.size();
      pending.insert(pending.end(), more.begin(), more.end());
      size_t pos = 0;
      while (pos < pending.size()) {
        size_t start = 0, end = 0;
        int32_t version = 0;
        const size_t next = SerialHeader::Parse(pending, pos, start, end, version);
        if (next == pos) break;
        if (end != 0 && end - start >= payload.size()) ++frames;
        pos = next;
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SerialLinkSend)->Arg(0)->Arg(1)->UseRealTime();

void BM_SerialLinkLatency(benchmark::State& state) {
  LinkRig rig(state.range(0) != 0);
  if (!rig.ok) {
    state.SkipWithError("link did not open");
    return;
  }
  uint32_t sn = 0;
  for (auto _ : state) {
    const size_t target = rig.listener->Decoded() + 1;
    rig.pty.Send(NodeFrame(++sn));
    if (!rig.listener->WaitDecoded(target)) {
      state.SkipWithError("message lost");
      return;
    }
  }
}
BENCHMARK(BM_SerialLinkLatency)->Arg(0)->Arg(1)->UseRealTime();

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_SerialLinkIdleCpu(benchmark::State& state) {
  LinkRig rig(state.range(0) != 0);
  if (!rig.ok) {
    state.SkipWithError("link did not open");
    return;
  }
  // Node validation's broadcasts (five, 500 ms apart) end first.
  std::this_thread::sleep_for(3s);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double before = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ProcessCpuMs() - before;
  }
  state.counters["idle_cpu_ms_per_s"] = cpu / wall;
}
BENCHMARK(BM_SerialLinkIdleCpu)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime();

}  // namespace
