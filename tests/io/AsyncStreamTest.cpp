#include "io/AsyncStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/PseudoTerminal.h"

namespace velmora {
namespace async_stream_test {

using Bytes = std::vector<uint8_t>;
using ErrorCode = boost::system::error_code;
using namespace std::chrono_literals;
using boost::asio::ip::tcp;

constexpr auto kWaitLimit = test::PseudoTerminal::kWaitLimit;

// An event loop on a thread of its own, as an I/O thread runs one.
class Loop {
public:
  Loop() : work(boost::asio::make_work_guard(io)), thread([this] { io.run(); }) {}
  ~Loop() {
    work.reset();
    io.stop();
    thread.join();
  }
  // Returns once every handler queued before the call has run.
  void Drain() {
    std::promise<void> done;
    boost::asio::post(io, [&done] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(kWaitLimit), std::future_status::ready);
  }

  boost::asio::io_context io;

private:
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::thread thread;
};

// The owner of the operations: records every completion it is called with.
class Recorder {
public:
  struct Call {
    Bytes bytes;
    ErrorCode error;
  };

  void Handle(const Bytes& bytes, const ErrorCode& error) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      calls.push_back({bytes, error});
    }
    changed.notify_all();
  }
  void Throw(const Bytes& bytes, const ErrorCode& error) {
    Handle(bytes, error);
    throw std::runtime_error("listener failed");
  }

  // The next completion, or nothing within the wait limit.
  std::optional<Call> Next() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, kWaitLimit, [this] { return !calls.empty(); })) {
      return std::nullopt;
    }
    Call call = std::move(calls.front());
    calls.pop_front();
    return call;
  }
  size_t Pending() {
    std::lock_guard<std::mutex> guard(mutex);
    return calls.size();
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Call> calls;
};

SerialSettings settingsFor(const std::wstring& device, uint32_t baudrate = 460800) {
  SerialSettings settings;
  settings.device = device;
  settings.baudrate = baudrate;
  return settings;
}

// Waits (yielding, with a limit) until an operation's completion has cleared
// its flag.
template <class Predicate>
bool eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class SerialStreamTest : public ::testing::Test {
protected:
  std::shared_ptr<serial_AsyncStream> open(const SerialSettings& settings) {
    return std::make_shared<serial_AsyncStream>(loop.io, settings);
  }
  StreamCallback handle() { return StreamCallback(owner, &Recorder::Handle); }

  test::PseudoTerminal pty;
  std::shared_ptr<Recorder> owner = std::make_shared<Recorder>();
  Loop loop;
};

TEST_F(SerialStreamTest, ReadsDeliverExactlyTheBytesAndOneReadIsOutstanding) {
  auto stream = open(settingsFor(pty.Device()));
  EXPECT_TRUE(stream->isOpen());
  EXPECT_EQ(stream->GetRemoteName(), L"serial");
  EXPECT_EQ(stream->GetLocalName(), pty.Device());

  ASSERT_TRUE(stream->read(handle(), 1024));
  // A second read while one is outstanding starts nothing.
  EXPECT_FALSE(stream->read(handle(), 1024));
  EXPECT_TRUE(stream->isReading());

  // Raw line discipline: 0x03 (a cooked terminal's interrupt), XON/XOFF and
  // CR pass as they are.
  const Bytes five = {0x01, 0x03, 0x11, 0x13, '\r'};
  pty.Send(five);
  auto call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->bytes, five);
  EXPECT_FALSE(call->error);
  // Nothing was echoed back to the far end.
  EXPECT_TRUE(pty.ReceiveAvailable().empty());

  // After the completion, the next read starts and gets the next bytes.
  ASSERT_TRUE(stream->read(handle(), 1024));
  pty.Send({0x42, 0x43});
  call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->bytes, (Bytes{0x42, 0x43}));
  loop.Drain();
  EXPECT_EQ(owner->Pending(), 0u);
}

TEST_F(SerialStreamTest, AReadStartedFromItsCallbackKeepsTheDeliveredBytes) {
  auto stream = open(settingsFor(pty.Device()));
  // The owner reads again from inside the callback, as a link does, and
  // only then looks at the bytes it was handed.
  struct Chain {
    std::shared_ptr<serial_AsyncStream> stream;
    std::shared_ptr<Chain> self;
    std::promise<Bytes> first;
    void Handle(const Bytes& bytes, const ErrorCode& error) {
      if (error) return;  // the stop at the end
      stream->read(StreamCallback(self, &Chain::Handle), 4);
      first.set_value(bytes);
      self.reset();
    }
  };
  auto chain = std::make_shared<Chain>();
  chain->stream = stream;
  chain->self = chain;
  auto first = chain->first.get_future();
  ASSERT_TRUE(stream->read(StreamCallback(chain, &Chain::Handle), 4));
  pty.Send({1, 2, 3, 4});
  ASSERT_EQ(first.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(first.get(), (Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(stream->isReading());
  stream->stop();
}

TEST_F(SerialStreamTest, WritesGoOutAndSucceedSilently) {
  auto stream = open(settingsFor(pty.Device()));
  const Bytes frame = {0x01, 0x2F, 0x03, '\n', 0x03};
  ASSERT_TRUE(stream->write(handle(), frame));
  EXPECT_EQ(pty.Receive(frame.size()), frame);
  ASSERT_TRUE(eventually([&] { return !stream->isWriting(); }));

  // An empty write completes at once, without an error and without a call.
  ASSERT_TRUE(stream->write(handle(), Bytes{}));
  ASSERT_TRUE(eventually([&] { return !stream->isWriting(); }));
  loop.Drain();
  EXPECT_EQ(owner->Pending(), 0u);
  EXPECT_TRUE(pty.ReceiveAvailable().empty());
}

TEST_F(SerialStreamTest, OpeningFailuresThrowTheSystemsTextAndAreLoggedTwice) {
  auto holder = open(settingsFor(pty.Device()));
  struct Row {
    const char* what;
    std::wstring device;
    std::vector<int> errors;  // the texts accepted
  };
  const Row rows[] = {
      {"missing device", L"/dev/velmora-no-such-port", {ENOENT}},
      // TIOCEXCL refuses an unprivileged opener, the exclusive lock any
      // other opener.
      {"busy port", pty.Device(), {EBUSY, EWOULDBLOCK}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    test::LogCapture log(0);
    std::string text;
    try {
      open(settingsFor(r.device));
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
      text = e.what();
    }
    bool known = false;
    for (int error : r.errors) known |= text == std::system_category().message(error);
    EXPECT_TRUE(known) << text;
    const std::vector<std::string> expected = {"serial_AsyncStream: open failed: " + text,
                                               "serial_AsyncStream: exception: " + text};
    EXPECT_EQ(log.Messages(), expected);
  }
  // The holder still works.
  ASSERT_TRUE(holder->read(handle(), 16));
  pty.Send({7});
  auto call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->bytes, Bytes{7});
}

TEST_F(SerialStreamTest, ARefusedBaudRateIsLoggedAndTheStreamStaysOpen) {
  test::LogCapture log(0);
  auto stream = open(settingsFor(pty.Device(), 12345));
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("setting baud_rate: ", 0), 0u) << log.Messages()[0];
  EXPECT_TRUE(stream->isOpen());
  ASSERT_TRUE(stream->write(handle(), Bytes{9, 8}));
  EXPECT_EQ(pty.Receive(2), (Bytes{9, 8}));
}

TEST_F(SerialStreamTest, StopAbortsTheOutstandingReadAndRefusesFurtherWork) {
  auto stream = open(settingsFor(pty.Device()));
  ASSERT_TRUE(stream->read(handle(), 1024));
  test::LogCapture log(0);
  stream->stop();
  stream->stop();  // does nothing
  EXPECT_FALSE(stream->isOpen());
  EXPECT_TRUE(stream->isStopped());
  auto call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->error, boost::asio::error::operation_aborted);
  EXPECT_TRUE(call->bytes.empty());
  EXPECT_TRUE(log.Contains("AsyncStream::handle_read error: " +
                           ErrorCode(boost::asio::error::operation_aborted).message()));

  try {
    stream->read(handle(), 1024);
    ADD_FAILURE() << "read after stop";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TypedStream::read Connection is stopped, peer=serial");
  }
  try {
    stream->write(handle(), Bytes{1});
    ADD_FAILURE() << "write after stop";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TypedStream::write Connection is stopped");
  }
  // The port is free again.
  EXPECT_NO_THROW(open(settingsFor(pty.Device())));
}

TEST_F(SerialStreamTest, AHungUpDeviceEndsTheReadWithAnError) {
  auto stream = open(settingsFor(pty.Device()));
  ASSERT_TRUE(stream->read(handle(), 1024));
  pty.CloseMaster();
  auto call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->error);
  EXPECT_TRUE(call->bytes.empty());
  // The stream keeps no error state: it is open until stopped.
  EXPECT_TRUE(stream->isOpen());
}

TEST_F(SerialStreamTest, CallbackFailuresAreLoggedAndAnOwnerlessCompletionCallsNothing) {
  auto stream = open(settingsFor(pty.Device()));
  test::LogCapture log(0);
  ASSERT_TRUE(stream->read(StreamCallback(owner, &Recorder::Throw), 1024));
  pty.Send({1});
  ASSERT_TRUE(owner->Next());
  loop.Drain();
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"serial_AsyncStream:safe_callback exception: "
                                                     "listener failed error=" +
                                                     ErrorCode().message()});

  // No owner: the bytes are consumed and nothing is called.
  ASSERT_TRUE(stream->read(StreamCallback(), 1024));
  pty.Send({2});
  ASSERT_TRUE(eventually([&] { return !stream->isReading(); }));

  // Still usable.
  ASSERT_TRUE(stream->read(handle(), 1024));
  pty.Send({3});
  auto call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->bytes, Bytes{3});
}

TEST_F(SerialStreamTest, AStreamWithoutASharedOwnerRefusesToStart) {
  serial_AsyncStream stream(loop.io, settingsFor(pty.Device()));
  EXPECT_THROW(stream.read(handle(), 16), std::bad_weak_ptr);
  EXPECT_THROW(stream.write(handle(), Bytes{1}), std::bad_weak_ptr);
  // Nothing was left marked as outstanding.
  EXPECT_FALSE(stream.isReading());
  EXPECT_FALSE(stream.isWriting());
}

// ---- TCP ----

class TcpStreamTest : public ::testing::Test {
protected:
  // Connects `stream` to a fresh listener on the loopback and returns the
  // far end.
  tcp::socket connect(tcp_AsyncStream& stream) {
    tcp::acceptor acceptor(peerIo, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    {
      auto lock = stream.lockIo();
      stream.socket().connect(acceptor.local_endpoint());
    }
    return acceptor.accept();
  }
  StreamCallback handle() { return StreamCallback(owner, &Recorder::Handle); }

  boost::asio::io_context peerIo;  // the far end works synchronously
  std::shared_ptr<Recorder> owner = std::make_shared<Recorder>();
  Loop loop;
};

TEST_F(TcpStreamTest, AnUnconnectedStreamRefusesAndStopComesFirst) {
  auto stream = std::make_shared<tcp_AsyncStream>(loop.io);
  EXPECT_FALSE(stream->isOpen());
  EXPECT_EQ(stream->GetRemoteName(), L"");
  struct Row {
    const char* what;
    std::function<void()> call;
    std::string text;
  };
  const auto check = [](const Row& r) {
    SCOPED_TRACE(r.what);
    try {
      r.call();
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), r.text);
    }
  };
  check({"read", [&] { stream->read(handle(), 1024); },
         "TypedStream::read Connection is closed, peer="});
  check({"write", [&] { stream->write(handle(), Bytes{1}); },
         "TypedStream::write Connection is closed"});
  stream->stop();
  stream->stop();
  check({"read stopped", [&] { stream->read(handle(), 1024); },
         "TypedStream::read Connection is stopped, peer="});
  check({"write stopped", [&] { stream->write(handle(), Bytes{1}); },
         "TypedStream::write Connection is stopped"});
  EXPECT_EQ(stream->GetRemoteName(), L"");
  EXPECT_EQ(stream->GetLocalName(), L"");
}

TEST_F(TcpStreamTest, BytesBothWaysEndOfFileAndNamesKeptAfterStop) {
  auto stream = std::make_shared<tcp_AsyncStream>(loop.io);
  tcp::socket peer = connect(*stream);
  const std::wstring remote = L"127.0.0.1:" + std::to_wstring(peer.local_endpoint().port());
  const std::wstring local = L"127.0.0.1:" + std::to_wstring(peer.remote_endpoint().port());
  EXPECT_EQ(stream->GetRemoteName(), remote);
  EXPECT_EQ(stream->GetLocalName(), local);

  ASSERT_TRUE(stream->read(handle(), 1024));
  const Bytes five = {'h', 'e', 'l', 'l', 'o'};
  boost::asio::write(peer, boost::asio::buffer(five));
  auto call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->bytes, five);
  EXPECT_FALSE(call->error);

  ASSERT_TRUE(stream->write(handle(), Bytes{'o', 'k'}));
  Bytes answer(2);
  boost::asio::read(peer, boost::asio::buffer(answer));
  EXPECT_EQ(answer, (Bytes{'o', 'k'}));

  // The peer closes: no bytes, end of file, logged.
  test::LogCapture log(0);
  ASSERT_TRUE(stream->read(handle(), 1024));
  peer.close();
  call = owner->Next();
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->bytes.empty());
  EXPECT_EQ(call->error, boost::asio::error::eof);
  EXPECT_TRUE(log.Contains("AsyncStream::handle_read error: " +
                           ErrorCode(boost::asio::error::eof).message()));

  stream->stop();
  EXPECT_FALSE(stream->isOpen());
  // The texts learned while connected stay.
  EXPECT_EQ(stream->GetRemoteName(), remote);
  EXPECT_EQ(stream->GetLocalName(), local);
}

TEST_F(TcpStreamTest, AFailedWriteCallsTheOwnerWithNoBytesAndTheError) {
  auto stream = std::make_shared<tcp_AsyncStream>(loop.io);
  tcp::socket peer = connect(*stream);
  // The peer resets the connection; writes fail once the reset has come in.
  peer.set_option(boost::asio::socket_base::linger(true, 0));
  peer.close();
  const Bytes chunk(64 * 1024, 0x77);
  std::optional<Recorder::Call> failure;
  for (int i = 0; i < 1000 && !failure; ++i) {
    if (!eventually([&] { return !stream->isWriting(); })) break;
    if (owner->Pending() > 0) {
      failure = owner->Next();
      break;
    }
    stream->write(handle(), chunk);
  }
  if (!failure && eventually([&] { return !stream->isWriting(); }) && owner->Pending() > 0) {
    failure = owner->Next();
  }
  ASSERT_TRUE(failure) << "no write failed";
  EXPECT_TRUE(failure->error);
  EXPECT_TRUE(failure->bytes.empty());
  stream->stop();
}

// Several threads start writes on one serial stream while its completions
// run on the loop: a start that meets another waits for it, so a write is
// either refused (one in flight) or goes out whole, and no start of an open
// stream throws; every accepted byte arrives once.
TEST(AsyncStreamConcurrent, WritersShareOneStreamWithoutLosingBytes) {
  test::PseudoTerminal pty;
  Loop loop;
  auto owner = std::make_shared<Recorder>();
  auto stream = std::make_shared<serial_AsyncStream>(loop.io, settingsFor(pty.Device()));
  constexpr int kWriters = 4;
  constexpr int kFrames = 100;
  constexpr size_t kFrameSize = 24;

  std::latch start(kWriters);
  std::atomic<int> thrown{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const Bytes frame(kFrameSize, static_cast<uint8_t>('A' + w));
      start.arrive_and_wait();
      for (int sent = 0; sent < kFrames;) {
        try {
          if (stream->write(StreamCallback(owner, &Recorder::Handle), frame)) {
            ++sent;
            continue;
          }
        } catch (const std::runtime_error&) {
          // Counted: the bytes are offered again, so the frame count holds.
          ++thrown;
        }
        std::this_thread::yield();
      }
    });
  }
  const Bytes out = pty.Receive(kWriters * kFrames * kFrameSize);
  for (auto& t : writers) t.join();
  EXPECT_EQ(thrown.load(), 0);
  ASSERT_EQ(out.size(), kWriters * kFrames * kFrameSize);
  std::map<uint8_t, size_t> perWriter;
  for (size_t i = 0; i < out.size(); i += kFrameSize) {
    EXPECT_EQ(Bytes(out.begin() + i, out.begin() + i + kFrameSize), Bytes(kFrameSize, out[i]));
    ++perWriter[out[i]];
  }
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(perWriter[static_cast<uint8_t>('A' + w)], static_cast<size_t>(kFrames));
  }
  stream->stop();
  loop.Drain();
  EXPECT_EQ(owner->Pending(), 0u);
}

// A read outstanding on the loop while another thread stops the stream:
// the read ends with the abort error, whatever the order.
TEST(AsyncStreamConcurrent, StopFromAnotherThreadEndsTheOutstandingRead) {
  test::PseudoTerminal pty;
  Loop loop;
  for (int round = 0; round < 20; ++round) {
    auto owner = std::make_shared<Recorder>();
    auto stream = std::make_shared<serial_AsyncStream>(loop.io, settingsFor(pty.Device()));
    ASSERT_TRUE(stream->read(StreamCallback(owner, &Recorder::Handle), 1024));
    std::thread stopper([&] { stream->stop(); });
    stopper.join();
    auto call = owner->Next();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->error, boost::asio::error::operation_aborted);
    EXPECT_FALSE(stream->isOpen());
  }
}

// Reads, writes and stops of one TCP stream from several threads at once:
// the stop waits for a start in progress, so each start either runs (its
// read then ends exactly once, with the abort error at the latest) or,
// once the stream is stopped, throws that it is stopped; the socket closes
// once, and no stop throws, however many meet.
TEST(AsyncStreamConcurrent, StartsAndStopsMeetingOnOneStreamEitherRunOrAreRefused) {
  Loop loop;
  boost::asio::io_context peerIo;
  tcp::acceptor acceptor(peerIo, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  constexpr int kRounds = 20;
  constexpr int kWriters = 2;
  constexpr int kStoppers = 2;
  for (int round = 0; round < kRounds; ++round) {
    auto readOwner = std::make_shared<Recorder>();
    auto writeOwner = std::make_shared<Recorder>();
    auto stream = std::make_shared<tcp_AsyncStream>(loop.io);
    {
      auto lock = stream->lockIo();
      stream->socket().connect(acceptor.local_endpoint());
    }
    tcp::socket peer = acceptor.accept();

    std::latch start(kWriters + kStoppers + 1);
    std::atomic<int> readsStarted{0};
    std::atomic<int> stopFailures{0};
    std::atomic<int> otherRefusals{0};
    // Starts until the stream refuses as stopped; any other refusal counts.
    const auto startUntilStopped = [&](const std::function<bool()>& begin) {
      for (;;) {
        try {
          begin();
        } catch (const std::runtime_error& e) {
          if (std::string(e.what()).find("Connection is stopped") == std::string::npos) {
            ++otherRefusals;
          }
          return;
        }
        std::this_thread::yield();
      }
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      start.arrive_and_wait();
      startUntilStopped([&] {
        const bool started = stream->read(StreamCallback(readOwner, &Recorder::Handle), 64);
        if (started) ++readsStarted;
        return started;
      });
    });
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&, w] {
        const Bytes frame(16, static_cast<uint8_t>('a' + w));
        start.arrive_and_wait();
        startUntilStopped(
            [&] { return stream->write(StreamCallback(writeOwner, &Recorder::Handle), frame); });
      });
    }
    for (int s = 0; s < kStoppers; ++s) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        try {
          stream->stop();
        } catch (const std::exception&) {
          ++stopFailures;
        }
      });
    }
    for (auto& t : threads) t.join();
    loop.Drain();

    EXPECT_EQ(stopFailures.load(), 0) << "round " << round;
    EXPECT_EQ(otherRefusals.load(), 0) << "round " << round;
    EXPECT_TRUE(stream->isStopped());
    EXPECT_FALSE(stream->isOpen());
    EXPECT_FALSE(stream->isReading());
    // The peer sent nothing: every read that started ended with the abort.
    ASSERT_EQ(readOwner->Pending(), static_cast<size_t>(readsStarted.load())) << "round " << round;
    for (int r = 0; r < readsStarted.load(); ++r) {
      const auto call = readOwner->Next();
      ASSERT_TRUE(call);
      EXPECT_EQ(call->error, boost::asio::error::operation_aborted);
      EXPECT_TRUE(call->bytes.empty());
    }
    // A write the stop cut short reports its error with no bytes.
    while (writeOwner->Pending() > 0) {
      const auto call = writeOwner->Next();
      ASSERT_TRUE(call);
      EXPECT_TRUE(call->error);
      EXPECT_TRUE(call->bytes.empty());
    }
  }
}

}  // namespace async_stream_test
}  // namespace velmora
