// The transport handlers with every thread they meet running at once: writer
// threads on both sides, one receiving thread per link direction, both
// handlers ticking on the "Serial" I/O thread, and a handler closed while
// traffic flows. Run under
// ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "io/TransportHandler.h"
#include "support/LogCapture.h"
#include "support/TransportFrames.h"
#include "support/TransportLink.h"

namespace velmora {
namespace transport_concurrent_test {

using namespace test;

// Hands each end's frames to the other on its own thread, as the receiving
// thread of a real link would; with `lossEvery` set, each direction loses
// every lossEvery-th frame (so the same frame is never lost twice running).
class LinkThreads {
public:
  explicit LinkThreads(TransportLink& link, uint32_t lossEvery = 0)
      : link_(link),
        lossEvery_(lossEvery),
        toNode_([this] { carry(*link_.host, *link_.node); }),
        toHost_([this] { carry(*link_.node, *link_.host); }) {}
  ~LinkThreads() {
    stop_ = true;
    link_.host->WakeWaiters();
    link_.node->WakeWaiters();
    toNode_.join();
    toHost_.join();
  }

  // Waits until every frame written so far has been carried (delivered or
  // lost), with the work its delivery did at the far end: a test that moves
  // the manual time waits so before each step, or a carrier the machine left
  // behind would see its acknowledgements come late in manual time and the
  // messages resent until their retries ran out.
  bool WaitCarried() {
    std::unique_lock<std::mutex> lock(mutex_);
    return carriedChanged_.wait_for(lock, std::chrono::seconds(60), [&] {
      return carried_[0] == link_.host->FramesWritten() &&
             carried_[1] == link_.node->FramesWritten();
    });
  }

private:
  void carry(LinkEnd& from, LinkEnd& to) {
    const size_t direction = &from == link_.host.get() ? 0 : 1;
    uint32_t carried = 0;
    while (!stop_) {
      const auto frames = from.WaitOutbox(stop_);
      for (const auto& frame : frames) {
        if (lossEvery_ == 0 || ++carried % lossEvery_ != 0) to.Deliver(frame);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        carried_[direction] += frames.size();
      }
      carriedChanged_.notify_all();
    }
  }

  TransportLink& link_;
  const uint32_t lossEvery_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable carriedChanged_;
  uint64_t carried_[2] = {0, 0};  // frames carried to the node, to the host
  std::thread toNode_;
  std::thread toHost_;
};

// Counts deliveries at one end and lets a test wait for a number of them, or
// for the message with a tag.
class DeliveryWaiter {
public:
  explicit DeliveryWaiter(LinkEnd& end) {
    end.OnDeliver([this](const LinkEnd::Delivered& d) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
      tags_.insert(TagOf(d.payload));
      changed_.notify_all();
    });
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= n; });
  }
  bool WaitForTag(uint32_t tag) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return tags_.count(tag) != 0; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t count_ = 0;
  std::set<uint32_t> tags_;
};

uint32_t tagOf(uint32_t writer, uint32_t i) { return writer * 100 + i + 1; }

TEST(TransportConcurrent, WritersOnBothSidesWithLinkAndRetryThreadsRunning) {
  constexpr uint32_t kPerWriter = 12;
  constexpr uint32_t kHostWriters = 3;
  TransportLink link;
  LogCapture log(0);
  DeliveryWaiter atNode(*link.node);
  DeliveryWaiter atHost(*link.host);
  std::map<uint32_t, Bytes> sent;
  for (uint32_t w = 0; w <= kHostWriters; ++w) {
    for (uint32_t i = 0; i < kPerWriter; ++i) {
      sent[tagOf(w, i)] = PayloadOf(2 + (w * 613 + i * 171) % 2045, tagOf(w, i));
    }
  }
  {
    LinkThreads carriers(link);
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < kHostWriters; ++w) {
      writers.emplace_back([&, w] {
        for (uint32_t i = 0; i < kPerWriter; ++i) EXPECT_TRUE(link.HostSends(sent.at(tagOf(w, i))));
      });
    }
    writers.emplace_back([&] {
      for (uint32_t i = 0; i < kPerWriter; ++i) {
        EXPECT_TRUE(link.NodeSends(sent.at(tagOf(kHostWriters, i))));
      }
    });
    // Both handlers tick alongside, well inside every time-out, so no
    // frame is ever resent.
    for (int step = 0; step < 100; ++step) link.clock->Advance(std::chrono::milliseconds(1));
    for (auto& t : writers) t.join();
    ASSERT_TRUE(atNode.WaitFor(kHostWriters * kPerWriter));
    ASSERT_TRUE(atHost.WaitFor(kPerWriter));
  }

  // Each writer's messages arrive whole, once, and in its order.
  std::map<uint32_t, uint32_t> next;
  for (const auto& d : link.node->DeliveredMessages()) {
    const uint32_t tag = TagOf(d.payload);
    ASSERT_EQ(sent.count(tag), 1u);
    EXPECT_EQ(d.payload, sent.at(tag));
    EXPECT_EQ(tag, tagOf(tag / 100, next[tag / 100]++));
  }
  for (uint32_t w = 0; w < kHostWriters; ++w) EXPECT_EQ(next[w], kPerWriter);
  const auto atHostMessages = link.host->DeliveredMessages();
  ASSERT_EQ(atHostMessages.size(), kPerWriter);
  for (uint32_t i = 0; i < kPerWriter; ++i) {
    EXPECT_EQ(atHostMessages[i].payload, sent.at(tagOf(kHostWriters, i)));
  }
  EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

TEST(TransportConcurrent, AbortsAndAClosingHandlerWhileTrafficFlows) {
  TransportLink link;
  LogCapture log(0);
  std::weak_ptr<TransportHandler> nodeHandler = link.node->Handler();
  std::atomic<bool> stopAborting{false};
  {
    LinkThreads carriers(link);
    std::thread aborter([&] {
      while (!stopAborting) {
        if (auto h = link.host->Handler()) h->AbortTransmission();
        std::this_thread::yield();
      }
    });
    std::thread nodeWriter([&] {
      for (uint32_t i = 0; i < 20; ++i) link.NodeSends(PayloadOf(300 + i * 50, i + 1));
    });
    std::thread hostWriter([&] {
      for (uint32_t i = 0; i < 20; ++i) link.HostSends(PayloadOf(200 + i * 70, i + 1));
    });
    for (int step = 0; step < 50; ++step) link.clock->Advance(std::chrono::milliseconds(1));
    nodeWriter.join();
    // The node end closes while frames may still be on their way to it.
    link.node->Close();
    hostWriter.join();
    stopAborting = true;
    aborter.join();
  }
  // The closed handler is gone, its ticks ended, whoever let go last.
  EXPECT_TRUE(nodeHandler.expired());
  // Whatever reached the host arrived whole.
  for (const auto& d : link.host->DeliveredMessages()) {
    const uint32_t tag = TagOf(d.payload);
    ASSERT_TRUE(tag >= 1 && tag <= 20);
    EXPECT_EQ(d.payload, PayloadOf(300 + (tag - 1) * 50, tag));
  }
}

// Each writer waits for its message to arrive before it writes the next, so
// the handlers fall idle and start ticking again all the time, while the
// link loses frames that only a tick resends and the clock moves on the test
// thread. A write or an acknowledgement that came while a tick ended its
// chain and found no ticks would leave its message unsent: every message
// arrives, once and in its writer's order, and the ticks end at the close.
TEST(TransportConcurrent, TicksStartAndEndWhileWritersAndAcknowledgementsRace) {
  constexpr uint32_t kPerWriter = 8;
  constexpr uint32_t kHostWriters = 3;
  TransportLink link;
  LogCapture log(0);
  DeliveryWaiter atNode(*link.node);
  DeliveryWaiter atHost(*link.host);
  auto payloadOf = [](uint32_t w, uint32_t i) {
    return PayloadOf(2 + (w * 389 + i * 257) % 600, tagOf(w, i));
  };
  {
    LinkThreads carriers(link, 7);
    std::atomic<uint32_t> writing{kHostWriters + 1};
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w <= kHostWriters; ++w) {
      writers.emplace_back([&, w] {
        const bool fromHost = w < kHostWriters;
        for (uint32_t i = 0; i < kPerWriter; ++i) {
          const Bytes payload = payloadOf(w, i);
          EXPECT_TRUE(fromHost ? link.HostSends(payload) : link.NodeSends(payload));
          if (!(fromHost ? atNode : atHost).WaitForTag(tagOf(w, i))) {
            ADD_FAILURE() << "message " << tagOf(w, i) << " did not arrive";
            break;
          }
        }
        --writing;
      });
    }
    // The time moves until every writer is done (a watchdog of manual
    // time: a message left without ticks is never resent), each step once
    // the link has carried what was written.
    while (writing > 0 && link.clock->NowMillis() < 600'000) {
      if (!carriers.WaitCarried()) {
        ADD_FAILURE() << "the link did not carry its frames";
        break;
      }
      link.clock->Advance(std::chrono::milliseconds(2), std::chrono::milliseconds(2));
    }
    for (auto& t : writers) t.join();
  }
  // The last acknowledgements, carried on this thread now.
  link.Run(std::chrono::seconds(3));
  const uint64_t settled = link.clock->TicksRun();
  link.Run(std::chrono::seconds(1));
  EXPECT_EQ(link.clock->TicksRun(), settled);

  std::map<uint32_t, uint32_t> next;
  for (const auto* end : {link.node.get(), link.host.get()}) {
    for (const auto& d : end->DeliveredMessages()) {
      const uint32_t tag = TagOf(d.payload);
      const uint32_t w = tag / 100;
      ASSERT_LE(w, kHostWriters);
      EXPECT_EQ(end == link.node.get(), w < kHostWriters) << tag;
      EXPECT_EQ(tag, tagOf(w, next[w]++));
      EXPECT_EQ(d.payload, payloadOf(w, tag % 100 - 1));
    }
  }
  for (uint32_t w = 0; w <= kHostWriters; ++w) EXPECT_EQ(next[w], kPerWriter) << w;
  EXPECT_FALSE(log.Contains("Number of retries exceeded"));
}

}  // namespace transport_concurrent_test
}  // namespace velmora
