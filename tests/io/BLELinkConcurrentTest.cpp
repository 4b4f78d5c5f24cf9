// The Bluetooth LE link under concurrent use: senders write while the link
// reopens (a new wrapper replacing the held one), the settings change under
// the send thread, the device toggles its flow control, and the link is
// finally removed from the registry.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "io/AsyncThread.h"
#include "io/BLEHandler.h"
#include "io/BLESerialService.h"
#include "io/ConnectionHandler.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialReceiveLoop.h"
#include "support/ConnectionKit.h"
#include "support/FakeBLEBackend.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"

namespace velmora {
namespace ble_link_concurrent_test {

using namespace std::chrono_literals;
using test::RecordingListener;
using Bytes = std::vector<uint8_t>;

const std::wstring kMac = L"E0:D4:F5:A1:B2:C3";
constexpr uint32_t kMaxChunk = 23;

std::shared_ptr<HeaderMap> DataHeaders() {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return headers;
}

// The payload of sender `s`'s message `n`: a mark (the link's own messages,
// such as the validation broadcast at each open, start otherwise), sender,
// sequence, and a tail of varying length so frames straddle chunk borders
// differently.
constexpr uint8_t kMark = 0xB1;
Bytes Tagged(int s, int n) {
  Bytes payload{kMark, static_cast<uint8_t>(s), static_cast<uint8_t>(n >> 8),
                static_cast<uint8_t>(n & 0xFF)};
  payload.resize(4 + static_cast<size_t>(n % 11), static_cast<uint8_t>(0xA0 + s));
  return payload;
}

class BLELinkConcurrent : public ::testing::Test {
protected:
  void SetUp() override {
    BLEWrapper::SetBackend(fake);
    fake->AddSerialDevice(kMac, L"Node A", L"/dev/a");
  }
  void TearDown() override {
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
    EXPECT_TRUE(fake->WaitForClosed());
    BLEWrapper::SetBackend(nullptr);
  }

  static size_t Status(const RecordingListener::Events& events, bool open,
                       const std::wstring& text) {
    size_t n = 0;
    for (const auto& e : events) {
      if (e.kind == RecordingListener::Kind::Status && e.open == open && e.text == text) ++n;
    }
    return n;
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{-1};
  std::shared_ptr<test::FakeBLEBackend> fake = std::make_shared<test::FakeBLEBackend>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// Senders race reopens, settings updates and flow control: every frame that
// reaches the device is one a sender was told was queued, whole and once;
// each sender's frames arrive in order; chunks never exceed the largest
// chunk size set. Then senders race the removal: once the closed status is
// out, no message is accepted any more.
TEST_F(BLELinkConcurrent, WritesRaceReopensSettingsUpdatesAndRemoval) {
  constexpr int kSenders = 3;
  constexpr int kReopens = 12;
  ConnectionSettings settings(kMac, ConnectionType::BLE);
  settings.reconnectInterval = 1;
  settings.paddingMultiple = 4;
  ConnectionHandler::AddListener(kMac, listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
  clock.Advance(50ms);
  const auto connection = ConnectionHandler::GetConnection(kMac);
  const auto link = test::LinkOf<BLEHandler>(kMac);
  ASSERT_TRUE(link && link->CurrentWrapper());
  const auto headers = DataHeaders();

  std::atomic<bool> storm{true};
  std::atomic<bool> closed{false};
  std::atomic<bool> stopSenders{false};
  std::atomic<int> acceptedAfterClose{0};
  std::vector<std::set<int>> accepted(kSenders);  // each sender's own
  std::latch start(kSenders + 3);
  std::vector<std::thread> workers;
  for (int s = 0; s < kSenders; ++s) {
    workers.emplace_back([&, s] {
      start.arrive_and_wait();
      for (int n = 0; !stopSenders && n < 60000; ++n) {
        const bool closedBefore = closed.load();
        if (link->WriteMessage(headers, Tagged(s, n))) {
          accepted[s].insert(n);
          if (closedBefore) ++acceptedAfterClose;
        }
        std::this_thread::yield();
      }
    });
  }
  workers.emplace_back([&] {
    start.arrive_and_wait();
    ConnectionSettings changing = settings;
    for (uint32_t size = 1; storm; size = size % kMaxChunk + 1) {
      changing.Link<BLEConnSettings>().payloadSize = size;
      changing.paddingMultiple = size % 5;
      link->UpdateSettings(changing);
      std::this_thread::yield();
    }
  });
  workers.emplace_back([&] {
    start.arrive_and_wait();
    for (uint8_t v = 0; storm; v ^= 1) {
      fake->Notify(ble::kRtsChar, {v});
      std::this_thread::yield();
    }
  });
  workers.emplace_back([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kReopens; ++i) {
      connection->TimedReOpen();
      clock.Advance(1000ms, 500ms);
    }
  });
  workers.back().join();
  workers.pop_back();
  storm = false;
  for (size_t i = kSenders; i < workers.size(); ++i) workers[i].join();
  fake->Notify(ble::kRtsChar, {0x00});
  settings.Link<BLEConnSettings>().payloadSize = kMaxChunk;
  link->UpdateSettings(settings);
  // Senders' frames flow again (more chunks than one validation broadcast
  // fills).
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, fake->Writes(ble::kRxChar).size() + 20));
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return Status(events, true, L"opened") == kReopens + 1; }));

  // Removal while the senders go on.
  ASSERT_TRUE(ConnectionHandler::RemoveConnection(kMac));
  clock.Advance(50ms);
  ASSERT_TRUE(listener->WaitFor(
      [&](const auto& events) { return Status(events, false, L"stopped") == 1; }));
  closed = true;
  const auto wrapper = link->CurrentWrapper();
  ASSERT_TRUE(wrapper);
  EXPECT_TRUE(wrapper->IsClosed());
  EXPECT_FALSE(link->WriteMessage(headers, Tagged(9, 0)));
  stopSenders = true;
  for (size_t i = 0; i < kSenders; ++i) workers[i].join();
  EXPECT_EQ(acceptedAfterClose.load(), 0);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(Status(listener->All(), false, L"stopped"), 1u);

  std::map<int, std::vector<int>> received;
  SerialReceiveLoop frames([&](const Bytes& buffer, size_t start, size_t end, int32_t) {
    const size_t payloadAt = start + GeneralProtocolHeader::serialize(*DataHeaders(), false).size();
    ASSERT_GT(end, payloadAt);
    if (buffer[payloadAt] != kMark) return;  // the link's own
    ASSERT_GE(end, payloadAt + 4);
    const int s = buffer[payloadAt + 1];
    const int n = buffer[payloadAt + 2] * 256 + buffer[payloadAt + 3];
    ASSERT_LT(s, kSenders);
    EXPECT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(payloadAt),
                    buffer.begin() + static_cast<std::ptrdiff_t>(end)),
              Tagged(s, n));
    received[s].push_back(n);
  });
  size_t chunks = 0;
  for (const Bytes& chunk : fake->Writes(ble::kRxChar)) {
    ++chunks;
    EXPECT_FALSE(chunk.empty());
    EXPECT_LE(chunk.size(), kMaxChunk);
    frames.Receive(chunk);
  }
  ASSERT_GT(chunks, 0u);
  size_t total = 0;
  for (const auto& [s, ns] : received) {
    total += ns.size();
    for (size_t i = 0; i < ns.size(); ++i) {
      EXPECT_EQ(accepted[s].count(ns[i]), 1u) << "sender " << s << " message " << ns[i];
      if (i > 0) {
        EXPECT_LT(ns[i - 1], ns[i]) << "sender " << s;
      }
    }
  }
  EXPECT_GT(total, 0u);
}

}  // namespace ble_link_concurrent_test
}  // namespace velmora
