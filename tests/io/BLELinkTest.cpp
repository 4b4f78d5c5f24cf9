// The Bluetooth LE link through the registry, over the fake device stack
// (and, for the traffic of a whole node, with the simulated gateway behind
// it): opening and its failures, framing and chunking, flow control,
// receiving frames cut anyhow into notifications, transport errors and the
// reaction to them, closing; and the real BlueZ backend without a stack.

#include "io/BLEHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "io/AsyncThread.h"
#include "io/BLESerialService.h"
#include "io/ConnectionHandler.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"
#include "io/platform/BlueZBackend.h"
#include "support/BLEGatewayBridge.h"
#include "support/BlueZStandIn.h"
#include "support/ConnectionKit.h"
#include "support/FakeBLEBackend.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace ble_link_test {

using namespace std::chrono_literals;
using test::FakeBLEBackend;
using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;
using Chunks = std::vector<Bytes>;

const std::wstring kMac = L"E0:D4:F5:A1:B2:C3";
const std::wstring kPath = L"/org/bluez/hci0/dev_E0_D4_F5_A1_B2_C3";
constexpr uint32_t kNode = 5;

ConnectionSettings BLESettings(const std::wstring& mac, uint32_t reconnectInterval = 0) {
  ConnectionSettings settings(mac, ConnectionType::BLE);
  settings.reconnectInterval = reconnectInterval;
  settings.keepAliveInterval = 0;
  return settings;
}

size_t CountStatus(const RecordingListener::Events& events, bool open, const std::wstring& text) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
    return e.kind == Kind::Status && e.open == open && e.text == text;
  }));
}

// A data message header chain followed by `payload`.
std::shared_ptr<HeaderMap> DataHeaders() {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return headers;
}

Bytes Joined(const Chunks& chunks) {
  Bytes all;
  for (const Bytes& c : chunks) all.insert(all.end(), c.begin(), c.end());
  return all;
}

std::vector<size_t> Sizes(const Chunks& chunks) {
  std::vector<size_t> sizes;
  for (const Bytes& c : chunks) sizes.push_back(c.size());
  return sizes;
}

class BLELink : public ::testing::Test {
protected:
  void SetUp() override {
    BLEWrapper::SetBackend(fake);
    device = &fake->AddSerialDevice(kMac, L"Node A", kPath);
  }
  void TearDown() override {
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
    EXPECT_TRUE(fake->WaitForClosed()) << "a link left the device open or registered";
    EXPECT_EQ(fake->CallsWhileFreed(), 0);
    BLEWrapper::SetBackend(nullptr);
  }

  // Adds the link, lets its first connect run, and returns it once the
  // listeners heard `open`.
  std::shared_ptr<BLEHandler> Open(const ConnectionSettings& settings) {
    const std::wstring port = settings.GetName();
    ConnectionHandler::AddListener(port, listener);
    EXPECT_TRUE(ConnectionHandler::AddConnection(settings));
    clock.Advance(50ms);
    test::DrainIoThread(AsyncThread::Listen);
    return test::LinkOf<BLEHandler>(port);
  }
  std::shared_ptr<BLEHandler> OpenOk(const ConnectionSettings& settings) {
    auto link = Open(settings);
    EXPECT_EQ(CountStatus(listener->All(), true, L"opened"), 1u);
    EXPECT_TRUE(link && link->CurrentWrapper());
    // The validation broadcast every open sends has gone out (or is held).
    if (link && link->CurrentWrapper()) SendSettled(link);
    return link;
  }
  Chunks RxWrites() const { return fake->Writes(ble::kRxChar); }
  // Waits until the link's send thread has nothing it may do.
  static void SendSettled(const std::shared_ptr<BLEHandler>& link) {
    ASSERT_TRUE(link->CurrentWrapper()->WaitUntilSendIdle(30s));
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{3};
  std::shared_ptr<FakeBLEBackend> fake = std::make_shared<FakeBLEBackend>();
  FakeBLEBackend::Device* device = nullptr;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// The mode byte goes out at connect; each message becomes one padded
// version 4 frame, written in chunks of the payloadSize read for each chunk.
TEST_F(BLELink, MessagesGoOutAsPaddedFramesInChunksOfTheCurrentPayloadSize) {
  auto link = OpenOk(BLESettings(kMac));
  ASSERT_TRUE(link);
  EXPECT_EQ(fake->Writes(ble::kBrspModeChar), Chunks{{0x01}});
  const auto headers = DataHeaders();
  const size_t chainSize = GeneralProtocolHeader::serialize(*headers, false).size();

  const struct {
    const char* name;
    uint32_t padding;
    uint32_t payloadSize;
    size_t messageSize;  // chain and payload
    std::vector<size_t> chunks;
    size_t zeroTail;  // padding bytes after the frame
  } cases[] = {
      {"9 bytes padded to 4 fit one default chunk", 4, 20, 9, {20}, 3},
      {"45 bytes in chunks of 20", 0, 20, 37, {20, 20, 5}, 0},
      {"a smaller chunk size taken while open", 1, 7, 12, {7, 7, 6}, 0},
      {"a larger one", 0, 64, 37, {45}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionSettings changed = link->GetSettings();
    changed.paddingMultiple = c.padding;
    changed.Link<BLEConnSettings>().payloadSize = c.payloadSize;
    ASSERT_TRUE(link->UpdateSettings(changed));
    const size_t before = RxWrites().size();
    Bytes payload(c.messageSize - chainSize);
    std::iota(payload.begin(), payload.end(), uint8_t{0x40});
    ASSERT_TRUE(link->WriteMessage(headers, payload));
    ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, before + c.chunks.size()));
    SendSettled(link);
    const Chunks all = RxWrites();
    const Chunks mine(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(Sizes(mine), c.chunks);

    // One checked frame holding exactly the chain and the payload, then the
    // zero padding.
    const Bytes stream = Joined(mine);
    size_t start = 0, end = 0;
    int32_t version = -1;
    const size_t next = SerialHeader::Parse(stream, 0, start, end, version);
    EXPECT_EQ(version, 4);
    ASSERT_NE(end, 0u);
    Bytes message = GeneralProtocolHeader::serialize(*headers, false);
    message.insert(message.end(), payload.begin(), payload.end());
    EXPECT_EQ(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(start),
                    stream.begin() + static_cast<std::ptrdiff_t>(end)),
              message);
    EXPECT_EQ(stream.size() - next, c.zeroTail);
    EXPECT_TRUE(std::all_of(stream.begin() + static_cast<std::ptrdiff_t>(next), stream.end(),
                            [](uint8_t b) { return b == 0; }));
  }
}

// A chunk size of 0 sends nothing (the send thread waits instead of asking
// again at once) until the settings give a size again.
TEST_F(BLELink, PayloadSizeZeroHoldsEverythingUntilASizeIsSet) {
  auto settings = BLESettings(kMac);
  settings.Link<BLEConnSettings>().payloadSize = 0;
  auto link = OpenOk(settings);
  ASSERT_TRUE(link);
  ASSERT_TRUE(link->WriteMessage(DataHeaders(), {1, 2, 3}));
  SendSettled(link);
  EXPECT_TRUE(RxWrites().empty());
  EXPECT_GT(link->CurrentWrapper()->QueuedBytes(), 0u);

  settings.Link<BLEConnSettings>().payloadSize = 20;
  ASSERT_TRUE(link->UpdateSettings(settings));
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
  SendSettled(link);
  EXPECT_EQ(link->CurrentWrapper()->QueuedBytes(), 0u);
}

// The device holds sending back with an rts value of 1 read at connect;
// only a notification whose first byte is 0 lets the queued bytes go.
TEST_F(BLELink, RtsReadAtConnectHoldsEverythingUntilAZeroNotification) {
  device->Find(ble::kRtsChar)->value = {0x01};
  auto link = OpenOk(BLESettings(kMac));
  ASSERT_TRUE(link);
  ASSERT_TRUE(link->WriteMessage(DataHeaders(), Bytes(30, 0x11)));
  ASSERT_TRUE(link->WriteMessage(DataHeaders(), Bytes(5, 0x22)));

  for (const Bytes& holding : {Bytes{}, Bytes{0x02}, Bytes{0x01, 0x00}}) {
    fake->Notify(ble::kRtsChar, holding);
    SendSettled(link);
    EXPECT_TRUE(RxWrites().empty()) << "after an rts of " << holding.size() << " bytes";
  }
  const size_t queued = link->CurrentWrapper()->QueuedBytes();
  fake->Notify(ble::kRtsChar, {0x00, 0x01});
  const size_t chunks = (queued + 19) / 20;
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, chunks));
  SendSettled(link);
  EXPECT_EQ(Joined(RxWrites()).size(), queued);
  EXPECT_TRUE(log.Contains("RTS gattCallback: "));
}

// Frames arrive cut anyhow into notifications: each complete frame is handed
// on once, in order; padding between frames is skipped; an event for a third
// attribute handle is logged and dropped.
TEST_F(BLELink, FramesAreCutOutOfNotificationsHoweverTheyAreSplit) {
  auto link = OpenOk(BLESettings(kMac));
  ASSERT_TRUE(link);
  const Bytes a = test::DataFrame(kNode, 0, 1, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
  const Bytes b = test::DataFrame(kNode, 0, 2, {0x20});
  ASSERT_GT(a.size(), 12u);

  // The records of each frame alone, in one notification each.
  fake->Notify(ble::kTxChar, a);
  fake->Notify(ble::kTxChar, b);
  ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, 2));
  const auto alone = listener->Of(Kind::Bytes);
  const Bytes recordA = alone[0].bytes, recordB = alone[1].bytes;
  ASSERT_NE(recordA, recordB);

  const auto part = [](const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
  };
  const auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const struct {
    const char* name;
    Chunks notifications;
    std::vector<Bytes> records;
  } cases[] = {
      {"one frame in three notifications",
       {part(a, 0, 3), part(a, 3, 9), part(a, 9, a.size())},
       {recordA}},
      {"two frames in one notification", {cat({a, b})}, {recordA, recordB}},
      {"zero padding between and after frames",
       {cat({a, Bytes(3, 0)}), cat({Bytes(5, 0), b, Bytes(2, 0)})},
       {recordA, recordB}},
      {"a frame cut inside its header and its checksum",
       {cat({b, part(a, 0, 2)}), part(a, 2, a.size() - 1), part(a, a.size() - 1, a.size())},
       {recordB, recordA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = listener->Count(Kind::Bytes);
    for (const Bytes& n : c.notifications) fake->Notify(ble::kTxChar, n);
    ASSERT_TRUE(listener->WaitForCount(Kind::Bytes, before + c.records.size()));
    test::DrainIoThread(AsyncThread::Listen);
    const auto events = listener->Of(Kind::Bytes);
    ASSERT_EQ(events.size(), before + c.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(events[before + i].bytes, c.records[i]);
  }

  log.Clear();
  fake->NotifyStray(ble::kTxChar, 0x99, a);
  fake->Flush();
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_TRUE(log.Contains("Unknown gattCallback: "));
  EXPECT_EQ(listener->Count(Kind::Bytes), 2u + 1 + 2 + 2 + 2);
}

// Received bytes are outside input: mutated and truncated frames, cut into
// notifications, neither crash the link nor stop it taking good frames.
TEST_F(BLELink, MutatedNotificationsNeitherCrashNorStopTheLink) {
  auto link = OpenOk(BLESettings(kMac));
  ASSERT_TRUE(link);
  test::LogCapture quiet{-2};
  Bytes two = test::DataFrame(kNode, 0, 2, test::SimulatedGateway::SamplePayload(2, 4));
  const Bytes reply = test::ServiceReplyFrame(kNode, 0, 3, {0, 0, 0, 0, 0, 0, 0x30, 0x39});
  two.insert(two.end(), 3, 0);
  two.insert(two.end(), reply.begin(), reply.end());
  size_t runs = 0;
  for (uint32_t seed = 0; seed < 2; ++seed) {
    runs += test::MutateAndParse(
                two,
                [&](const uint8_t* data, size_t size) {
                  // As the receive thread hands them over: one notification
                  // at a time.
                  for (size_t at = 0; at < size; at += 20) {
                    const size_t n = std::min<size_t>(20, size - at);
                    link->HandleIncoming(Bytes(data + at, data + at + n), {});
                  }
                },
                800, 700 + seed)
                .runs;
  }
  EXPECT_GT(runs, 1600u);

  // A mutated length may leave a frame start waiting for up to 64 KiB:
  // enough good frames follow to complete it, then a last one, which is
  // handed on only after everything before it.
  test::DrainIoThread(AsyncThread::Listen);
  listener->Clear();
  const Bytes good = test::DataFrame(kNode, 0, 77, test::SimulatedGateway::SamplePayload(77, 4));
  const Bytes lastPayload = test::SimulatedGateway::SamplePayload(78, 4);
  Bytes flush;
  while (flush.size() < 70'000) flush.insert(flush.end(), good.begin(), good.end());
  const Bytes last = test::DataFrame(kNode, 0, 78, lastPayload);
  flush.insert(flush.end(), last.begin(), last.end());
  for (size_t at = 0; at < flush.size(); at += 4096) {
    const size_t n = std::min<size_t>(4096, flush.size() - at);
    fake->Notify(ble::kTxChar, Bytes(flush.begin() + static_cast<std::ptrdiff_t>(at),
                                     flush.begin() + static_cast<std::ptrdiff_t>(at + n)));
  }
  ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Bytes && e.bytes.size() >= lastPayload.size() &&
             std::equal(lastPayload.begin(), lastPayload.end(), e.bytes.end() - lastPayload.size());
    });
  }));
  EXPECT_GT(listener->Count(Kind::Bytes), 1u);
}

// Opening fails without a matching device (the address matches exactly) or
// with a service the link cannot use: the listeners hear the reason once,
// the link stays registered without a wrapper, writes answer false, and
// closing it reports nothing more.
TEST_F(BLELink, AFailedOpenIsReportedOnceAndLeavesNothingToWriteTo) {
  fake->AddSerialDevice(L"E0:D4:F5:A1:B2:C4", L"Node B", L"/dev/b")
      .Find(ble::kRtsChar)
      ->descriptors = 2;
  const struct {
    std::wstring mac;
    std::wstring text;
  } cases[] = {
      {L"e0:d4:f5:a1:b2:c3", L"Device not found."},
      {L"E0D4F5A1B2C3", L"Device not found."},
      {L"E0:D4:F5:A1:B2:C9", L"Device not found."},
      {L"E0:D4:F5:A1:B2:C4", L"Cannot initialize connection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utils::wstr2str(c.mac));
    listener->Clear();
    auto link = Open(BLESettings(c.mac, 5));
    ASSERT_TRUE(link);
    const auto events = listener->Of(Kind::Status);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].open);
    EXPECT_EQ(events[0].text, c.text);
    EXPECT_EQ(link->ErrorText(), c.text);
    EXPECT_FALSE(link->CurrentWrapper());
    EXPECT_TRUE(ConnectionHandler::HasConnection(c.mac));
    EXPECT_FALSE(link->WriteMessage(DataHeaders(), {1}));
    // A failed first attempt is not retried, whatever reconnectInterval says.
    clock.Advance(6000ms, 1000ms);
    EXPECT_FALSE(link->CurrentWrapper());

    ASSERT_TRUE(ConnectionHandler::RemoveConnection(c.mac));
    clock.Advance(50ms);
    test::DrainIoThread(AsyncThread::Listen);
    EXPECT_EQ(listener->Count(Kind::Status), 1u);
  }
  EXPECT_EQ(fake->OpenDevices(), 0u);
  EXPECT_TRUE(RxWrites().empty());
}

// Five failed writes in a row are borne silently; the sixth reports the
// transport error, and the link then reopens after reconnectInterval seconds
// or, with 0, leaves the registry with the error's text as its closed status.
TEST_F(BLELink, TransportErrorsReopenOrRemoveTheLink) {
  const std::wstring aborted = utils::str2wstr(
      boost::system::error_code(ECONNABORTED, boost::system::system_category()).message());
  const struct {
    const char* name;
    int failures;
    uint32_t reconnectInterval;
    bool reported;
  } cases[] = {
      {"five failures are silent", 5, 0, false},
      {"the sixth removes the link", 6, 0, true},
      {"the sixth reopens after 5 s", 6, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listener->Clear();
    log.Clear();
    auto link = OpenOk(BLESettings(kMac, c.reconnectInterval));
    ASSERT_TRUE(link);
    const auto wrapper = link->CurrentWrapper();
    const size_t before = RxWrites().size();
    fake->FailWrites(ble::kRxChar, -EIO, c.failures);
    ASSERT_TRUE(link->WriteMessage(DataHeaders(), {1, 2, 3}));
    // The send thread stops trying once the write after the failures went
    // out or the reopen closed the wrapper; by then the error (if any) has
    // been handed to the "Serial" thread, which has decided once it drains.
    wrapper->WaitUntilSendIdle(30s);
    test::DrainIoThread(AsyncThread::Serial);
    EXPECT_EQ(log.Contains("error=" + utils::wstr2str(aborted)), c.reported);
    if (c.reconnectInterval == 0) {
      // The removal closes the link only later: the bytes went out first.
      EXPECT_EQ(RxWrites().size(), before + 1);
    }

    if (!c.reported) {
      EXPECT_FALSE(wrapper->IsClosed());
      EXPECT_TRUE(ConnectionHandler::HasConnection(kMac));
      ASSERT_TRUE(ConnectionHandler::RemoveConnection(kMac));
      clock.Advance(50ms);
      ASSERT_TRUE(listener->WaitFor(
          [](const auto& events) { return CountStatus(events, false, L"stopped") == 1; }));
    } else if (c.reconnectInterval == 0) {
      EXPECT_FALSE(ConnectionHandler::HasConnection(kMac));
      clock.Advance(50ms);
      ASSERT_TRUE(listener->WaitFor(
          [&](const auto& events) { return CountStatus(events, false, aborted) == 1; }));
      EXPECT_TRUE(wrapper->IsClosed());
    } else {
      // Disconnected without a report; the new attempt comes 5 s later.
      EXPECT_TRUE(wrapper->IsClosed());
      EXPECT_TRUE(ConnectionHandler::HasConnection(kMac));
      EXPECT_FALSE(link->WriteMessage(DataHeaders(), {4}));
      clock.Advance(4999ms, 1000ms);
      EXPECT_EQ(link->CurrentWrapper(), wrapper);
      clock.Advance(1ms);
      ASSERT_TRUE(listener->WaitFor(
          [](const auto& events) { return CountStatus(events, true, L"opened") == 2; }));
      const auto reopened = link->CurrentWrapper();
      ASSERT_TRUE(reopened);
      EXPECT_NE(reopened, wrapper);
      EXPECT_FALSE(reopened->IsClosed());
      const size_t now = RxWrites().size();
      EXPECT_TRUE(link->WriteMessage(DataHeaders(), {5}));
      EXPECT_TRUE(fake->WaitForWrites(ble::kRxChar, now + 1));
      EXPECT_EQ(listener->Count(Kind::Status), 2u);
      ASSERT_TRUE(ConnectionHandler::RemoveConnection(kMac));
      clock.Advance(50ms);
      ASSERT_TRUE(listener->WaitFor(
          [](const auto& events) { return CountStatus(events, false, L"stopped") == 1; }));
    }
    EXPECT_TRUE(fake->WaitForClosed());
  }
}

// A reopen that fails again is retried every reconnectInterval seconds
// without a report; the device coming back opens the link.
TEST_F(BLELink, AFailedReopenIsRetriedSilently) {
  auto link = OpenOk(BLESettings(kMac, 2));
  ASSERT_TRUE(link);
  fake->Fail(FakeBLEBackend::Op::ServicesSize, static_cast<FakeBLEBackend::Result>(-ENODEV), 2);
  ConnectionHandler::GetConnection(kMac)->TimedReOpen();
  clock.Advance(2000ms, 1000ms);  // the first retry fails
  EXPECT_FALSE(link->CurrentWrapper());
  EXPECT_EQ(link->ErrorText(), L"Cannot initialize connection.");
  clock.Advance(2000ms, 1000ms);  // so does the second
  EXPECT_FALSE(link->CurrentWrapper());
  clock.Advance(2000ms, 1000ms);
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) { return CountStatus(events, true, L"opened") == 2; }));
  EXPECT_EQ(listener->Count(Kind::Status), 2u);
  EXPECT_TRUE(link->ErrorText().empty());
}

// Closing reports "stopped" once; the closed wrapper stays held and takes no
// more messages; a second close changes nothing.
TEST_F(BLELink, ASecondDisconnectIsHarmlessAndAClosedLinkTakesNoMessages) {
  auto link = OpenOk(BLESettings(kMac));
  ASSERT_TRUE(link);
  const auto wrapper = link->CurrentWrapper();
  for (int round = 0; round < 2; ++round) {
    link->Disconnect(true);
    test::DrainIoThread(AsyncThread::Listen);
    EXPECT_EQ(CountStatus(listener->All(), false, L"stopped"), 1u) << "round " << round;
    EXPECT_EQ(link->CurrentWrapper(), wrapper);
    EXPECT_TRUE(wrapper->IsClosed());
    EXPECT_FALSE(link->WriteMessage(DataHeaders(), {1, 2}));
    EXPECT_EQ(wrapper->QueuedBytes(), 0u);
  }
  EXPECT_EQ(fake->OpenDevices(), 0u);
  EXPECT_EQ(fake->Registrations(), 0u);
  EXPECT_FALSE(link->WriteMessage(nullptr, {1}));
  EXPECT_TRUE(log.Contains("WriteMessage: HeaderMap=nullptr"));
}

// The whole road with a node behind the device: the node's samples arrive
// decoded, and the validation it triggers goes out through the chunked
// writes and is answered through notifications.
class BLELinkEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    BLEWrapper::SetBackend(fake);
    fake->AddSerialDevice(kMac, L"Node A", kPath);
    gateway->AddNode(test::SimulatedNodeSpec(kNode));
    bridge->Attach();
  }
  void TearDown() override {
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
    bridge->Detach();
    gateway->Stop();
    EXPECT_TRUE(fake->WaitForClosed());
    BLEWrapper::SetBackend(nullptr);
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  std::shared_ptr<FakeBLEBackend> fake = std::make_shared<FakeBLEBackend>();
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::BLEGatewayBridge> bridge =
      std::make_shared<test::BLEGatewayBridge>(*fake, *gateway);
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(BLELinkEndToEnd, ANodeBehindTheDeviceStreamsAndIsValidated) {
  ConnectionHandler::AddListener(kMac, listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(BLESettings(kMac)));
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) { return CountStatus(events, true, L"opened") == 1; }));

  gateway->StreamSamples(kNode, 0, 4, 10);
  ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    size_t samples = 0;
    for (const auto& e : events) {
      if (e.kind == Kind::Decoded && e.samples) samples += e.samples->size();
    }
    return samples >= 40;
  }));
  // Validation: requests written in chunks reach the node, its answers come
  // back as notifications.
  ASSERT_TRUE(gateway->WaitFor([](const test::SimulatedGateway::State& s) {
    const auto it = s.serviceRequests.find(kNode);
    return s.configRequests.count(kNode) != 0 && it != s.serviceRequests.end() &&
           it->second.size() >= 2;
  }));
  ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
             return e.kind == Kind::Service && e.node == kNode;
           }) >= 2;
  }));
  for (const Bytes& chunk : fake->Writes(ble::kRxChar)) EXPECT_LE(chunk.size(), 20u);
}

// The real BlueZ backend without a Bluetooth stack: the link reports
// "Device not found.", whichever part of the stack is missing.
TEST(BLELinkWithoutBluetooth, OpeningReportsDeviceNotFound) {
  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::TempDir dir;
  test::BlueZStandIn busOnly(false);
  auto listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
  for (const std::string& address :
       {"unix:path=" + (dir.Path() / "absent").string(), busOnly.Address()}) {
    SCOPED_TRACE(address);
    listener->Clear();
    BLEWrapper::SetBackend(std::make_shared<platform::BlueZBackend>(address));
    ConnectionHandler::AddListener(kMac, listener);
    ASSERT_TRUE(ConnectionHandler::AddConnection(BLESettings(kMac)));
    ASSERT_TRUE(listener->WaitForCount(Kind::Status, 1));
    const auto events = listener->Of(Kind::Status);
    EXPECT_FALSE(events[0].open);
    EXPECT_EQ(events[0].text, L"Device not found.");
    auto link = ConnectionHandler::GetConnection(kMac);
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->WritePayload({1, 2, 3}, QDPConnection::kAllNodes));
    link.reset();
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
    ConnectionHandler::RemoveListener(kMac, listener);
  }
  BLEWrapper::SetBackend(nullptr);
}

}  // namespace ble_link_test
}  // namespace velmora
