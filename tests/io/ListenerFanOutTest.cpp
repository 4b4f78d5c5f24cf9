// The node connection's listener fan-out: the order of a pass, a listener
// that throws, and a listener removed while another thread is inside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ExternalConnHandler.h"
#include "io/QDPConnection.h"
#include "support/ConnectionInput.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace listener_fan_out_test {

using test::RecordingListener;
using Kind = RecordingListener::Kind;

// A link whose first connect never comes (the timer clock stands still), so
// only the events a test makes reach the listeners.
class ListenerFanOut : public ::testing::Test {
protected:
  ListenerFanOut() { link = test::MakeInputLink(L"fan", std::make_shared<test::DroppingWriter>()); }
  ~ListenerFanOut() override { link->Close(false, false); }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{0};
  std::shared_ptr<QDPConnection> link;
};

TEST_F(ListenerFanOut, APassGoesByAddressAndAThrowingListenerCostsTheOthersNothing) {
  constexpr size_t kThrower = 2;
  std::vector<std::shared_ptr<RecordingListener>> listeners(6);
  std::mutex orderMutex;
  std::vector<const StreamListener*> order;
  for (size_t i = 0; i < listeners.size(); ++i) {
    listeners[i] = std::make_shared<RecordingListener>();
    const StreamListener* self = listeners[i].get();
    listeners[i]->OnEvent([&, self, i](const RecordingListener::Event&) {
      {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(self);
      }
      if (i == kThrower) throw std::runtime_error("listener failed");
    });
  }
  // Added last to first: the pass order is the address order, not this one.
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) link->AddListener(*it);
  link->AddListener(listeners[0]);  // at most once

  link->StatusUpdate(L"fan", true, L"opened");

  std::vector<const StreamListener*> byAddress;
  for (const auto& l : listeners) byAddress.push_back(l.get());
  std::sort(byAddress.begin(), byAddress.end());
  EXPECT_EQ(order, byAddress);
  EXPECT_TRUE(log.Contains("QDPConnection:StatusUpdate error=listener failed"));
  for (size_t i = 0; i < listeners.size(); ++i) {
    EXPECT_EQ(listeners[i]->Count(Kind::Status), i == kThrower ? 0u : 1u) << i;
  }
}

TEST_F(ListenerFanOut, RemoveWaitsForACallInProgressAndTheListenerIsNotCalledAgain) {
  auto waiting = std::make_shared<RecordingListener>();
  std::latch entered(1);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> callEnded{false};
  waiting->OnEvent([&](const RecordingListener::Event&) {
    entered.count_down();
    released.wait();
    callEnded = true;
  });
  link->AddListener(waiting);
  link->PostStatusUpdate(true, L"first");  // runs on the Listen thread
  entered.wait();

  std::latch started(1);
  std::atomic<pid_t> removerId{0};
  std::atomic<bool> removed{false};
  bool endedAtReturn = false;
  std::thread remover([&] {
    removerId = test::CurrentThreadId();
    started.count_down();
    link->RemoveListener(waiting);
    endedAtReturn = callEnded.load();
    removed = true;
  });
  started.wait();
  EXPECT_TRUE(test::WaitUntilBlocked(removerId, [&] { return removed.load(); }))
      << "RemoveListener returned while the listener was still running";
  release.set_value();
  remover.join();
  EXPECT_TRUE(endedAtReturn);

  link->PostStatusUpdate(true, L"second");
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(waiting->Count(Kind::Status), 1u);
}

// Remove waits for a call of the listener it removes, not for the pass: a
// listener removed while another one of the same pass is inside its call
// is let go at once (the call in progress may be waiting for that very
// remover), and the pass skips it.
TEST_F(ListenerFanOut, RemoveDuringAnotherListenersCallReturnsAtOnceAndThePassSkipsIt) {
  auto first = std::make_shared<RecordingListener>();
  auto second = std::make_shared<RecordingListener>();
  if (second.get() < first.get()) std::swap(first, second);  // pass order: first, then second
  std::latch entered(1);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  first->OnEvent([&](const RecordingListener::Event&) {
    entered.count_down();
    released.wait();
  });
  link->AddListener(first);
  link->AddListener(second);
  link->PostStatusUpdate(true, L"held");  // runs on the Listen thread
  entered.wait();

  // On this thread, while "Listen" is inside the first listener's call: a
  // remover waiting for the whole pass would never return here.
  link->RemoveListener(second);
  release.set_value();
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(first->Count(Kind::Status), 1u);
  EXPECT_EQ(second->Count(Kind::Status), 0u) << "called after its Remove returned";
}

// A listener may change the listeners of its own connection from inside a
// callback: no lock of the fan-out is held while it runs.
TEST_F(ListenerFanOut, AListenerMayAddAndRemoveListenersFromItsCallback) {
  auto late = std::make_shared<RecordingListener>();
  auto self = std::make_shared<RecordingListener>();
  self->OnEvent([&](const RecordingListener::Event&) {
    link->AddListener(late);
    link->RemoveListener(self);
  });
  link->AddListener(self);
  link->StatusUpdate(L"fan", true, L"one");
  EXPECT_EQ(late->Count(Kind::Status), 0u) << "added during the pass: first called by the next";
  link->StatusUpdate(L"fan", true, L"two");
  EXPECT_EQ(self->Count(Kind::Status), 1u);
  EXPECT_EQ(late->Count(Kind::Status), 1u);
}

}  // namespace listener_fan_out_test
}  // namespace velmora
