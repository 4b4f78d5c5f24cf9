#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/BLESerialService.h"
#include "io/BLEWrapper.h"
#include "support/BLETestHost.h"
#include "support/FakeBLEBackend.h"
#include "support/LogCapture.h"

namespace velmora {
namespace ble_wrapper_concurrent_test {

using test::FakeBLEBackend;

const std::wstring kMac = L"E0:D4:F5:A1:B2:C3";

// Starts `senders` threads that, once `start` opens, send `messages` 3-byte
// messages each (sender, sequence high, sequence low), adding the bytes the
// wrapper accepts to `accepted`.
void StartSenders(std::vector<std::thread>& threads, BLEWrapper& wrapper, int senders, int messages,
                  std::latch& start, std::atomic<size_t>& accepted) {
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&wrapper, &start, &accepted, s, messages] {
      start.arrive_and_wait();
      for (int n = 0; n < messages; ++n) {
        const std::vector<uint8_t> message{static_cast<uint8_t>(s), static_cast<uint8_t>(n >> 8),
                                           static_cast<uint8_t>(n & 0xFF)};
        if (wrapper.Send(message)) accepted += message.size();
      }
    });
  }
}

class BLEWrapperConcurrentTest : public ::testing::Test {
protected:
  void SetUp() override {
    BLEWrapper::SetBackend(fake);
    fake->AddSerialDevice(kMac, L"Node A", L"/dev/a");
  }
  void TearDown() override {
    EXPECT_TRUE(fake->WaitForClosed());
    BLEWrapper::SetBackend(nullptr);
  }

  test::LogCapture log{-1};
  std::shared_ptr<FakeBLEBackend> fake = std::make_shared<FakeBLEBackend>();
  test::BLETestHost host{kMac};
};

// Senders write 3-byte messages (sender, sequence high, sequence low) while
// the wrapper is connected, the chunk size changes, the device toggles its
// flow control and the wrapper is closed. Every accepted message is either
// written or still queued, and each sender's messages stay in order.
TEST_F(BLEWrapperConcurrentTest, SendsRaceConnectSettingsFlowControlAndDisconnect) {
  constexpr int kSenders = 4;
  constexpr int kMessages = 300;
  auto wrapper = BLEWrapper::Create(host);
  std::atomic<size_t> accepted{0};
  std::latch start(kSenders + 3);
  std::atomic<bool> connected{false};
  std::atomic<bool> done{false};

  std::vector<std::thread> threads;
  StartSenders(threads, *wrapper, kSenders, kMessages, start, accepted);
  threads.emplace_back([&] {
    start.arrive_and_wait();
    std::wstring error;
    EXPECT_TRUE(wrapper->Connect(error));
    connected = true;
  });
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (uint32_t size = 1; !done; size = size % 23 + 1) {
      host.SetPayloadSize(size);
      wrapper->SettingsChanged();
      std::this_thread::yield();
    }
  });
  threads.emplace_back([&] {
    start.arrive_and_wait();
    while (!connected) std::this_thread::yield();
    for (int i = 0; i < 50; ++i) fake->Notify(ble::kRtsChar, {static_cast<uint8_t>(i % 2)});
    fake->Notify(ble::kRtsChar, {0x00});
    fake->Notify(ble::kTxChar, {0x42});
  });

  // Close once some bytes went out, while the senders may still be sending.
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
  EXPECT_TRUE(wrapper->Disconnect());
  done = true;
  for (auto& t : threads) t.join();

  std::vector<uint8_t> written;
  for (const auto& chunk : fake->Writes(ble::kRxChar)) {
    EXPECT_FALSE(chunk.empty());
    EXPECT_LE(chunk.size(), 23u);
    written.insert(written.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(written.size() + wrapper->QueuedBytes(), accepted.load());
  std::map<uint8_t, int> next;
  for (size_t at = 0; at + 3 <= written.size(); at += 3) {
    const uint8_t sender = written[at];
    ASSERT_LT(sender, kSenders);
    EXPECT_EQ(written[at + 1] * 256 + written[at + 2], next[sender]++) << "sender " << +sender;
  }
  EXPECT_FALSE(wrapper->Send({1}));
}

// A close racing an open: either the open wins and the close ends it, or the
// close comes first and the open is refused. Nothing stays open either way.
TEST_F(BLEWrapperConcurrentTest, DisconnectRacingConnectLeavesNothingOpen) {
  for (int round = 0; round < 20; ++round) {
    auto wrapper = BLEWrapper::Create(host);
    std::latch start(2);
    std::wstring error;
    bool opened = false;
    std::thread connector([&] {
      start.arrive_and_wait();
      opened = wrapper->Connect(error);
    });
    std::thread closer([&] {
      start.arrive_and_wait();
      wrapper->Disconnect();
    });
    connector.join();
    closer.join();
    if (!opened) {
      EXPECT_EQ(error, L"Cannot initialize connection.");
    }
    wrapper->Disconnect();
    EXPECT_EQ(fake->OpenDevices(), 0u);
    EXPECT_EQ(fake->Registrations(), 0u);
  }
}

// Both directions at once: the stack notifies numbered received bytes and
// toggles flow control while senders queue messages (the two worker threads'
// queues share one lock). Every received byte reaches the host once and in
// order, and once the device lets the sender go, every accepted message is
// written, each sender's in order.
TEST_F(BLEWrapperConcurrentTest, ReceivedBytesAndSendsCrossWithoutLossOrReordering) {
  constexpr int kSenders = 3;
  constexpr int kMessages = 200;
  constexpr int kNotifications = 400;
  host.SetPayloadSize(20);
  auto wrapper = BLEWrapper::Create(host);
  std::wstring error;
  ASSERT_TRUE(wrapper->Connect(error)) << std::string(error.begin(), error.end());
  std::atomic<size_t> accepted{0};
  std::latch start(kSenders + 1);

  std::vector<std::thread> threads;
  StartSenders(threads, *wrapper, kSenders, kMessages, start, accepted);
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kNotifications; ++i) {
      fake->Notify(ble::kTxChar, {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i & 0xFF)});
      if (i % 10 == 0) fake->Notify(ble::kRtsChar, {static_cast<uint8_t>((i / 10) % 2)});
    }
    fake->Notify(ble::kRtsChar, {0x00});
  });
  for (auto& t : threads) t.join();

  ASSERT_TRUE(host.WaitForBytes(2 * kNotifications));
  const std::vector<uint8_t> received = host.Received();
  ASSERT_EQ(received.size(), 2u * kNotifications);
  for (int i = 0; i < kNotifications; ++i) {
    ASSERT_EQ(received[2 * i] * 256 + received[2 * i + 1], i) << "notification " << i;
  }

  ASSERT_TRUE(wrapper->WaitUntilSendIdle(std::chrono::seconds(30)));
  EXPECT_EQ(wrapper->QueuedBytes(), 0u);
  std::vector<uint8_t> written;
  for (const auto& chunk : fake->Writes(ble::kRxChar)) {
    EXPECT_FALSE(chunk.empty());
    EXPECT_LE(chunk.size(), 20u);
    written.insert(written.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(accepted.load(), static_cast<size_t>(kSenders * kMessages * 3));
  ASSERT_EQ(written.size(), accepted.load());
  std::map<uint8_t, int> next;
  for (size_t at = 0; at + 3 <= written.size(); at += 3) {
    const uint8_t sender = written[at];
    ASSERT_LT(sender, kSenders);
    EXPECT_EQ(written[at + 1] * 256 + written[at + 2], next[sender]++) << "sender " << +sender;
  }
  EXPECT_TRUE(wrapper->Disconnect());
}

// Notifications keep arriving on the stack's thread while the wrapper closes:
// after the close none reaches the host.
TEST_F(BLEWrapperConcurrentTest, NotificationsDuringDisconnectStopAtTheClose) {
  auto wrapper = BLEWrapper::Create(host);
  std::wstring error;
  ASSERT_TRUE(wrapper->Connect(error));
  std::atomic<bool> stop{false};
  std::thread notifier([&] {
    while (!stop) fake->Notify(ble::kTxChar, {1, 2});
  });
  ASSERT_TRUE(host.WaitForBytes(2));
  wrapper->Disconnect();
  const size_t afterClose = host.Received().size();
  stop = true;
  notifier.join();
  fake->Flush();
  EXPECT_EQ(host.Received().size(), afterClose);
}

}  // namespace ble_wrapper_concurrent_test
}  // namespace velmora
