// The serial road over a pseudo-terminal, the far end played on the master:
// - bytes per second from the far end to the reader, through the
//   asynchronous stream (completions on an event loop) and through the
//   serial port's own reader (a thread in poll/read);
// - latency from the far end writing a 40-byte frame to the reader holding
//   it (the stream's callback, or the port's read returning);
// - the CPU a waiting reader spends: each iteration is one read that waits
//   its full 100 ms for bytes that never come; the CPU time column is the
//   reader's cost per idle wait.

#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/AsyncStream.h"
#include "io/SerialPort.h"
#include "support/PseudoTerminal.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ErrorCode = boost::system::error_code;
using namespace velmora;

// Counts what arrives and starts the next read from the callback, as a link
// does.
class Counter {
public:
  void Handle(const Bytes& bytes, const ErrorCode& error) {
    if (error) return;
    {
      std::lock_guard<std::mutex> guard(mutex);
      received += bytes.size();
    }
    changed.notify_all();
    if (auto s = stream.lock()) s->read(StreamCallback(self.lock(), &Counter::Handle), 1024);
  }
  void WaitFor(size_t total) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return received >= total; });
  }

  std::weak_ptr<AsyncStream> stream;
  std::weak_ptr<Counter> self;

private:
  std::mutex mutex;
  std::condition_variable changed;
  size_t received = 0;
};

struct StreamRig {
  StreamRig() : work(boost::asio::make_work_guard(io)), loop([this] { io.run(); }) {
    SerialSettings settings;
    settings.device = pty.Device();
    stream = std::make_shared<serial_AsyncStream>(io, settings);
    counter->stream = stream;
    counter->self = counter;
    stream->read(StreamCallback(counter, &Counter::Handle), 1024);
  }
  ~StreamRig() {
    // The aborted read completes, then the loop runs out of work.
    stream->stop();
    work.reset();
    loop.join();
  }

  test::PseudoTerminal pty;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::thread loop;
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();
  std::shared_ptr<serial_AsyncStream> stream;
};

void BM_AsyncStreamThroughput(benchmark::State& state) {
  StreamRig rig;
  const Bytes chunk(64 * 1024, 0x5A);
  size_t total = 0;
  for (auto _ : state) {
    rig.pty.Send(chunk);
    total += chunk.size();
    rig.counter->WaitFor(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_AsyncStreamThroughput)->UseRealTime();

void BM_AsyncStreamLatency(benchmark::State& state) {
  StreamRig rig;
  const Bytes frame(40, 0x33);
  size_t total = 0;
  for (auto _ : state) {
    rig.pty.Send(frame);
    total += frame.size();
    rig.counter->WaitFor(total);
  }
}
BENCHMARK(BM_AsyncStreamLatency)->UseRealTime();

void BM_SerialPortThroughput(benchmark::State& state) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device());
  std::mutex mutex;
  std::condition_variable changed;
  size_t received = 0;
  bool stop = false;
  std::thread reader([&] {
    uint8_t buffer[SerialPort::kReadSize];
    for (;;) {
      const int32_t n = port.read(buffer);
      std::lock_guard<std::mutex> guard(mutex);
      if (stop || n < 0) return;
      received += static_cast<size_t>(n);
      changed.notify_all();
    }
  });
  const Bytes chunk(64 * 1024, 0x5A);
  size_t total = 0;
  for (auto _ : state) {
    pty.Send(chunk);
    total += chunk.size();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return received >= total; });
  }
  {
    std::lock_guard<std::mutex> guard(mutex);
    stop = true;
  }
  port.interruptRead();
  reader.join();
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_SerialPortThroughput)->UseRealTime();

void BM_SerialPortLatency(benchmark::State& state) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device());
  const Bytes frame(40, 0x33);
  uint8_t buffer[SerialPort::kReadSize];
  for (auto _ : state) {
    pty.Send(frame);
    size_t got = 0;
    while (got < frame.size()) {
      const int32_t n = port.read(buffer);
      if (n < 0) {
        state.SkipWithError("port gone");
        return;
      }
      got += static_cast<size_t>(n);
    }
  }
}
BENCHMARK(BM_SerialPortLatency)->UseRealTime();

void BM_SerialPortIdleRead(benchmark::State& state) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device());
  uint8_t buffer[SerialPort::kReadSize];
  for (auto _ : state) {
    benchmark::DoNotOptimize(port.read(buffer));
  }
}
BENCHMARK(BM_SerialPortIdleRead)->Iterations(20);

}  // namespace
