// The external byte pipe link under hosts that read from more than one
// thread: Reads that overlap lose nothing and keep each thread's order, a
// host thread answering while the link opens loses nothing, and reopens and
// a close while a host streams leave the link closed with "stopped" last, and
// a close lets go a host writer that joins a thread inside Read.
// ThreadSanitizer runs this suite: a reach past the link's locks shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"

namespace velmora {
namespace external_link_concurrent_test {

using namespace std::chrono_literals;
using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;

// A node's data message carrying who pushed it and its place among that
// host thread's pushes.
Bytes TaggedFrame(uint8_t host, uint32_t index) {
  return test::DataFrame(5u + host, 0, index + 1,
                         {host, static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)});
}

struct Tag {
  int host = -1;
  uint32_t index = 0;
};

Tag TagOf(const RecordingListener::Event& e) {
  if (e.bytes.size() < 3) return {};
  const auto* last = e.bytes.data() + e.bytes.size() - 3;
  return {last[0], static_cast<uint32_t>(last[1] << 8 | last[2])};
}

size_t Opened(const RecordingListener::Events& events) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == Kind::Status && e.open && e.text == L"opened";
  }));
}

class ExternalLinkConcurrent : public ::testing::Test {
protected:
  std::shared_ptr<ExternalConnReader> Open(std::shared_ptr<ExternalConnWriter> w) {
    ConnectionHandler::AddListener(L"pipe", listener);
    if (!ConnectionHandler::AddConnection(test::PipeSettings(L"pipe", std::move(w)))) return {};
    return ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader;
  }

  // A link that reopens a second after a drop, once it has reported
  // "opened": its connection and its reader (empty when it did not open).
  std::pair<std::shared_ptr<QDPConnection>, std::shared_ptr<ExternalConnReader>> OpenReopening() {
    auto settings = test::PipeSettings(L"pipe", writer);
    settings.reconnectInterval = 1;
    ConnectionHandler::AddListener(L"pipe", listener);
    if (!ConnectionHandler::AddConnection(settings)) return {};
    auto link = ConnectionHandler::GetConnection(L"pipe");
    auto reader = ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader;
    clock.Advance(50ms);
    if (!listener->WaitFor([](const auto& events) { return Opened(events) == 1; })) return {};
    return {std::move(link), std::move(reader)};
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{0};
  std::shared_ptr<test::CaptureWriter> writer = std::make_shared<test::CaptureWriter>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// Two host threads push whole frames at once: every frame reaches the
// listeners, each thread's in the order it pushed them, and none is dropped
// as if a disconnect ran.
TEST_F(ExternalLinkConcurrent, OverlappingReadsLoseNothingAndKeepEachThreadsOrder) {
  constexpr uint32_t kFrames = 400;
  const auto reader = Open(writer);
  ASSERT_TRUE(reader);
  std::latch start(2);
  std::vector<std::thread> hosts;
  for (uint8_t host = 0; host < 2; ++host) {
    hosts.emplace_back([&, host] {
      start.arrive_and_wait();
      for (uint32_t i = 0; i < kFrames; ++i) reader->Read(TaggedFrame(host, i));
    });
  }
  for (auto& host : hosts) host.join();
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 2 * kFrames));
  test::DrainIoThread(AsyncThread::Listen);

  std::vector<uint32_t> next(2, 0);
  for (const auto& e : listener->Of(Kind::Bytes)) {
    const Tag tag = TagOf(e);
    ASSERT_TRUE(tag.host == 0 || tag.host == 1);
    EXPECT_EQ(tag.index, next[static_cast<size_t>(tag.host)]) << "host " << tag.host;
    next[static_cast<size_t>(tag.host)] = tag.index + 1;
  }
  EXPECT_EQ(next, (std::vector<uint32_t>{kFrames, kFrames}));
  EXPECT_FALSE(log.Contains("mutex already locked"));
}

// A host whose receiving thread answers the request the link writes as it
// opens, while the open still runs (the writing thread waits for it): the
// answer is kept and reaches the listeners after "opened".
class AnsweringFromAnotherThread : public ExternalConnWriter {
public:
  void Write(const Bytes&) override {
    if (answered.exchange(true) || !reader) return;
    std::thread host([this] { reader->Read(test::DataFrame(5, 0, 1, {0x2A, 0x17})); });
    host.join();
  }
  std::shared_ptr<ExternalConnReader> reader;
  std::atomic<bool> answered{false};
};

TEST_F(ExternalLinkConcurrent, AnAnswerFromAnotherHostThreadWhileTheLinkOpensIsKept) {
  const auto answering = std::make_shared<AnsweringFromAnotherThread>();
  answering->reader = Open(answering);
  ASSERT_TRUE(answering->reader);
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 1));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_TRUE(test::OpenedBeforeFirstBytes(listener->All()));
  EXPECT_TRUE(answering->answered.load());
  EXPECT_FALSE(log.Contains("mutex already locked"));
}

// A host streams while the link is reopened three times and then closed for
// good: every reopen reports "opened" once, nothing is reported after the
// close's "stopped", and the closed link takes no more bytes.
TEST_F(ExternalLinkConcurrent, ReopensAndACloseWhileAHostStreams) {
  constexpr uint32_t kMostFrames = 20'000;
  const auto opened = OpenReopening();
  const auto& link = opened.first;
  const auto& reader = opened.second;
  ASSERT_TRUE(link && reader);

  std::atomic<bool> streaming{true};
  // Joined however the test leaves (a failed check returns early).
  std::jthread host([&] {
    for (uint32_t i = 0; i < kMostFrames && streaming.load(); ++i) {
      reader->Read(TaggedFrame(0, i % 0x10000));
    }
  });
  for (size_t reopen = 0; reopen < 3; ++reopen) {
    link->TimedReOpen();
    clock.Advance(1000ms, 100ms);
    ASSERT_TRUE(
        listener->WaitFor([&](const auto& events) { return Opened(events) == reopen + 2; }));
  }
  ASSERT_TRUE(ConnectionHandler::RemoveConnection(L"pipe"));
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitFor([](const auto& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Status && !e.open && e.text == L"stopped";
    });
  }));
  streaming.store(false);
  host.join();
  test::DrainIoThread(AsyncThread::Serial);
  test::DrainIoThread(AsyncThread::Listen);

  const auto events = listener->All();
  EXPECT_EQ(Opened(events), 4u);
  const auto stopped = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == Kind::Status && !e.open && e.text == L"stopped";
  });
  ASSERT_NE(stopped, events.end());
  EXPECT_TRUE(std::none_of(stopped + 1, events.end(), [](const auto& e) {
    return e.kind == Kind::Status || e.kind == Kind::Bytes;
  }));
  const size_t bytes = listener->Count(Kind::Bytes);
  reader->Read(TaggedFrame(0, 1));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(listener->Count(Kind::Bytes), bytes);
}

// A host streams on, without a pause, through a reopen: what it pushed
// while the link opened is passed on by "Serial" as the open ends, and its
// later pushes wait for their turn instead of joining that run, so "Serial"
// is free again while the host still streams. A run that took every later
// push too would keep "Serial" for as long as the host outpaced the receive
// road, and with it every link's timers and opens.
TEST_F(ExternalLinkConcurrent, AHostStreamingThroughAnOpenLeavesSerialFree) {
  const auto opened = OpenReopening();
  const auto& link = opened.first;
  const auto& reader = opened.second;
  ASSERT_TRUE(link && reader);

  // Frames made beforehand: the host pushes as fast as a Read returns.
  std::vector<Bytes> frames;
  for (uint32_t i = 0; i < 256; ++i) frames.push_back(TaggedFrame(0, i));
  std::jthread host([&](std::stop_token stop) {
    for (uint32_t i = 0; !stop.stop_requested(); ++i) reader->Read(frames[i % frames.size()]);
  });
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 50));
  link->TimedReOpen();
  clock.Advance(1000ms, 100ms);
  ASSERT_TRUE(listener->WaitFor([](const auto& events) { return Opened(events) == 2; }));

  auto drained = std::async(std::launch::async, [] { test::DrainIoThread(AsyncThread::Serial); });
  const bool free = drained.wait_for(20s) == std::future_status::ready;  // watchdog
  EXPECT_TRUE(free) << "a host streaming on keeps \"Serial\"";
  // The host streams on, and its pushes still arrive.
  const size_t heard = listener->Count(Kind::Bytes);
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, heard + 50));
  host.request_stop();
  host.join();
  drained.wait();
}

// A host whose writer owns its receiving thread: the close for good lets the
// writer go, and the writer's destructor stops and joins that thread, which
// is pushing bytes meanwhile. The link lets the host's objects go with none
// of its locks held, so the close ends.
class OwningWriter : public ExternalConnWriter {
public:
  // Ends the host thread only after it has begun one more Read while this
  // destructor runs, so that Read meets whatever the closing thread holds.
  ~OwningWriter() override {
    ending.store(true);
    if (host.joinable()) readAfterEnding.get_future().wait();
    streaming.store(false);
    if (host.joinable()) host.join();
  }
  void Write(const Bytes&) override {}
  void Stream(std::shared_ptr<ExternalConnReader> reader) {
    host = std::thread([this, reader = std::move(reader)] {
      bool told = false;
      for (uint32_t i = 0; streaming.load(); ++i) {
        if (!told && ending.load()) {
          told = true;
          readAfterEnding.set_value();
        }
        reader->Read(TaggedFrame(0, i % 0x10000));
      }
    });
  }

private:
  std::atomic<bool> ending{false};
  std::atomic<bool> streaming{true};
  std::promise<void> readAfterEnding;
  std::thread host;
};

TEST_F(ExternalLinkConcurrent, AClosedLinkLetsGoAWriterThatJoinsAThreadInsideRead) {
  auto owning = std::make_shared<OwningWriter>();
  const auto reader = Open(owning);
  ASSERT_TRUE(reader);
  owning->Stream(reader);
  owning.reset();  // the link's settings hold the last reference
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 100));

  auto removed = std::async(std::launch::async, [] { return ConnectionHandler::RemoveAll(); });
  ASSERT_EQ(removed.wait_for(std::chrono::seconds(20)), std::future_status::ready);  // watchdog
  EXPECT_TRUE(removed.get());
  EXPECT_FALSE(ConnectionHandler::HasConnection(L"pipe"));
}

}  // namespace external_link_concurrent_test
}  // namespace velmora
