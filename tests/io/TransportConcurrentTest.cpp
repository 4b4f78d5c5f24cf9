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
// thread of a real link would.
class LinkThreads {
public:
  explicit LinkThreads(TransportLink& link)
      : link_(link),
        toNode_([this] { carry(*link_.host, *link_.node); }),
        toHost_([this] { carry(*link_.node, *link_.host); }) {}
  ~LinkThreads() {
    stop_ = true;
    link_.host->WakeWaiters();
    link_.node->WakeWaiters();
    toNode_.join();
    toHost_.join();
  }

private:
  void carry(LinkEnd& from, LinkEnd& to) {
    while (!stop_) {
      for (const auto& frame : from.WaitOutbox(stop_)) to.Deliver(frame);
    }
  }

  TransportLink& link_;
  std::atomic<bool> stop_{false};
  std::thread toNode_;
  std::thread toHost_;
};

// Counts deliveries at one end and lets a test wait for a number of them.
class DeliveryWaiter {
public:
  explicit DeliveryWaiter(LinkEnd& end) {
    end.OnDeliver([this](const LinkEnd::Delivered&) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
      changed_.notify_all();
    });
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= n; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t count_ = 0;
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

}  // namespace transport_concurrent_test
}  // namespace velmora
