// The serial port link end to end over a pseudo-terminal pair, on both I/O
// paths (the link's own port and the Boost.Asio stream): the node plays on
// the master, the link opens the slave (through a stable symbolic link, so a
// test can unplug and plug the device in again). Real threads and real
// timers; every wait has a watchdog only.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "io/SerialHandler.h"
#include "io/SerialPort.h"
#include "io/headers/SerialHeader.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace serial_link_test {

using namespace std::chrono_literals;
using test::FrameMessage;
using test::FramesIn;
using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;

constexpr auto kWatchdog = 20s;

size_t StatusCount(const RecordingListener::Events& events, bool open, const std::wstring& text) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
    return e.kind == Kind::Status && e.open == open && e.text == text;
  }));
}

// The message of a node's data frame (header chain and payload).
Bytes DataMessage(uint32_t source, uint32_t sn, const Bytes& payload = {}) {
  const auto frames = FramesIn(test::DataFrame(source, 0, sn, payload));
  return frames.at(0).message;
}

using FrameFilter = std::function<bool(const test::FrameSeen&)>;

// The frames of the test's own messages: node validation writes too (its
// broadcast request when the link opens, requests to every node heard).
FrameFilter EndsWith(Bytes tail) {
  return [tail = std::move(tail)](const test::FrameSeen& f) {
    return f.message.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      f.message.end() - static_cast<std::ptrdiff_t>(tail.size()));
  };
}

std::vector<test::FrameSeen> Only(const std::vector<test::FrameSeen>& frames,
                                  const FrameFilter& mine) {
  std::vector<test::FrameSeen> out;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(out), mine);
  return out;
}

// Reads the master until `count` frames that `mine` accepts came (or the
// watchdog ran out); those frames.
std::vector<test::FrameSeen> ReadFrames(test::PseudoTerminal& pty, size_t count,
                                        const FrameFilter& mine) {
  Bytes bytes;
  std::vector<test::FrameSeen> frames;
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
    const Bytes more = pty.ReceiveAvailable(100ms);
    bytes.insert(bytes.end(), more.begin(), more.end());
    frames = Only(FramesIn(bytes), mine);
  }
  return frames;
}

std::vector<int32_t> Versions(const std::vector<test::FrameSeen>& frames) {
  std::vector<int32_t> out;
  for (const auto& f : frames) out.push_back(f.version);
  return out;
}

// The sources of the decoded messages the listener got, in order.
std::vector<uint32_t> DecodedNodes(const RecordingListener& listener) {
  std::vector<uint32_t> out;
  for (const auto& e : listener.Of(Kind::Decoded)) out.push_back(e.node);
  return out;
}

class SerialLink : public ::testing::TestWithParam<bool> {
protected:
  bool StreamPath() const { return GetParam(); }

  ConnectionSettings Settings(uint32_t reconnect = 0,
                              ProtocolVersion forced = ProtocolVersion::None) const {
    ConnectionSettings s(device, ConnectionType::Serial);
    s.Link<SerialSettings>().deviceName = StreamPath() ? L"USB Serial Port (COM3)" : L"";
    s.Link<SerialSettings>().forcedProtocolVersion = forced;
    s.keepAliveInterval = 0;
    s.reconnectInterval = reconnect;
    return s;
  }

  // The connection and its serial link.
  static std::shared_ptr<SerialHandler> LinkOf(const std::shared_ptr<QDPConnection>& connection) {
    return connection->LinkAs<SerialHandler>();
  }
  std::shared_ptr<QDPConnection> Open(const ConnectionSettings& s) {
    ConnectionHandler::AddListener(device, listener);
    EXPECT_TRUE(ConnectionHandler::AddConnection(s));
    auto link = ConnectionHandler::GetConnection(device);
    EXPECT_TRUE(link && LinkOf(link));
    EXPECT_TRUE(listener->WaitFor(
        [](const auto& events) { return StatusCount(events, true, L"opened") == 1; }, kWatchdog));
    return link;
  }
  // True once the link's write queue is empty; false at the watchdog.
  // Others write too (node validation's requests): what they handed over
  // last may still wait for its retry, which `step` lets run (it moves the
  // test's manual clock, if it has one).
  static bool QueueEmpties(
      const std::shared_ptr<QDPConnection>& connection,
      const std::function<void()>& step = [] { std::this_thread::yield(); }) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (LinkOf(connection)->QueuedBytes() != 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      step();
    }
    return true;
  }
  // True once the link reported itself closed; false at the watchdog.
  bool WaitForClosedStatus() const {
    return listener->WaitFor(
        [](const auto& events) {
          return std::any_of(events.begin(), events.end(),
                             [](const auto& e) { return e.kind == Kind::Status && !e.open; });
        },
        kWatchdog);
  }
  // A lost port without reconnect ended the connection: the last status
  // carries the port's error (end of file on the own port), not a stop, and
  // the registry no longer knows the port.
  void ExpectEndedByTheLostPort() const {
    const auto closed = listener->Of(Kind::Status).back();
    EXPECT_FALSE(closed.open);
    EXPECT_NE(closed.text, L"stopped");
    if (!StreamPath()) {
      EXPECT_EQ(closed.text, L"End of file");
    }
    EXPECT_FALSE(ConnectionHandler::HasConnection(device));
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{1};
  test::TempDir dir;
  std::wstring device = dir.File("node-port");
  test::PseudoTerminal pty{dir.Path() / "node-port"};
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

INSTANTIATE_TEST_SUITE_P(Paths, SerialLink, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AsioStream" : "OwnPort"; });

TEST(SerialLinkPath, OnlyADescriptionThatBeginsWithTheAdapterTextsSelectsTheStream) {
  const struct {
    const wchar_t* description;
    bool stream;
  } cases[] = {
      {L"USB Serial Port (COM3)", true},
      {L"usb SERIAL port", true},
      {L"FT232R USB UART", true},
      {L"ft232r usb uart (COM7)", true},
      {L"", false},
      {L"Standard USB Serial Port", false},
      {L" USB Serial Port", false},
      {L"Node FT232R USB UART", false},
      {L"USB Serial", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SerialHandler::SelectsStream(c.description), c.stream)
        << std::string(c.description, c.description + wcslen(c.description));
  }
}

// Until the node's first checked frame every message leaves twice (version
// 4, then version 3); a frame that fails its check tells nothing; after a
// version 3 frame every message leaves once, in version 3. On the stream
// path the second copy meets the first still in flight and leaves with the
// retry, not with some later message.
TEST_P(SerialLink, WritesBothVersionsUntilTheNodesFirstCheckedFrameThenItsVersion) {
  const auto link = Open(Settings());
  EXPECT_EQ(LinkOf(link)->UsesOwnPort(), !StreamPath());
  const Bytes first{0xC1, 0xC2, 0xC3};
  ASSERT_TRUE(link->WritePayload(first, QDPConnection::kAllNodes));
  auto frames = ReadFrames(pty, 2, EndsWith(first));
  EXPECT_EQ(Versions(frames), (std::vector<int32_t>{4, 3}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].checked && frames[1].checked);
  EXPECT_EQ(frames[0].message, frames[1].message);
  EXPECT_TRUE(QueueEmpties(link));

  // A version 3 frame with a broken check sum, then a good version 4 frame
  // of another node: only the checked frame's version counts.
  Bytes broken = FrameMessage(DataMessage(6, 1), 3);
  broken[broken.size() - 2] ^= 0x55;
  pty.Send(broken);
  pty.Send(FrameMessage(DataMessage(7, 1), 4));
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 1, kWatchdog));
  EXPECT_EQ(LinkOf(link)->LastReceivedVersion(), 4);

  pty.Send(FrameMessage(DataMessage(5, 1), 3));
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 2, kWatchdog));
  EXPECT_EQ(DecodedNodes(*listener), (std::vector<uint32_t>{7, 5}));
  EXPECT_EQ(LinkOf(link)->LastReceivedVersion(), 3);
  // Whatever node validation wrote so far, in the version heard before: its
  // frames made until now have left the queue once it is empty; then the
  // master reads until the line is quiet.
  ASSERT_TRUE(QueueEmpties(link));
  while (!pty.ReceiveAvailable(100ms).empty()) {
  }

  const Bytes later{0xC4, 0xC5};
  ASSERT_TRUE(link->WritePayload(later, QDPConnection::kAllNodes));
  // Everything written from now on, validation requests included.
  Bytes raw;
  while (Only(FramesIn(raw), EndsWith(later)).empty()) {
    const Bytes more = pty.ReceiveAvailable(kWatchdog);
    ASSERT_FALSE(more.empty());
    raw.insert(raw.end(), more.begin(), more.end());
  }
  ASSERT_FALSE(FramesIn(raw).empty());
  for (const auto& f : FramesIn(raw)) EXPECT_EQ(f.version, 3);
}

TEST_P(SerialLink, AForcedVersionIsWrittenWhateverTheNodeSends) {
  const auto link = Open(Settings(0, ProtocolVersion::V3));
  ASSERT_TRUE(link->WritePayload({0xD1}, QDPConnection::kAllNodes));
  EXPECT_EQ(Versions(ReadFrames(pty, 1, EndsWith({0xD1}))), (std::vector<int32_t>{3}));

  pty.Send(FrameMessage(DataMessage(5, 1), 4));
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 1, kWatchdog));
  EXPECT_EQ(LinkOf(link)->LastReceivedVersion(), 4);
  pty.ReceiveAvailable(100ms);
  ASSERT_TRUE(link->WritePayload({0xD2}, QDPConnection::kAllNodes));
  EXPECT_EQ(Versions(ReadFrames(pty, 1, EndsWith({0xD2}))), (std::vector<int32_t>{3}));
}

// Two frames in one write of the node, a frame split over two writes, noise
// before a frame, a frame with a bad check sum: the good messages arrive in
// order, the bad one never.
TEST_P(SerialLink, FramesAreCutFromTheByteStreamWhateverTheReadsHold) {
  Open(Settings());
  Bytes two = FrameMessage(DataMessage(1, 1), 4);
  const Bytes second = FrameMessage(DataMessage(2, 1), 4);
  two.insert(two.end(), second.begin(), second.end());
  pty.Send(two);
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 2, kWatchdog));

  const Bytes split = FrameMessage(DataMessage(3, 1), 4);
  const size_t half = split.size() / 2;
  pty.Send(Bytes(split.begin(), split.begin() + static_cast<std::ptrdiff_t>(half)));
  // The first half alone is nothing yet: a later complete frame is handed on
  // only after the split one.
  Bytes rest(split.begin() + static_cast<std::ptrdiff_t>(half), split.end());
  const Bytes noise{0x00, 0x55, 0x2F, 0x03, 0x01};
  Bytes bad = FrameMessage(DataMessage(4, 1), 4);  // check sum broken below
  bad[6] ^= 0x01;
  const Bytes last = FrameMessage(DataMessage(5, 1), 4);
  for (const Bytes* part : std::vector<const Bytes*>{&noise, &bad, &last})
    rest.insert(rest.end(), part->begin(), part->end());
  pty.Send(rest);
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 4, kWatchdog));
  EXPECT_EQ(DecodedNodes(*listener), (std::vector<uint32_t>{1, 2, 3, 5}));
}

TEST_P(SerialLink, AMessageWhileThePortIsClosedIsRefusedAndNothingIsQueued) {
  // The device is not there: the first open fails and is reported.
  pty.CloseMaster();
  std::filesystem::remove(dir.Path() / "node-port");
  ConnectionHandler::AddListener(device, listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(Settings(10)));
  ASSERT_TRUE(listener->WaitForCount(Kind::Status, 1, kWatchdog));
  const auto status = listener->Of(Kind::Status).at(0);
  EXPECT_FALSE(status.open);
  EXPECT_FALSE(status.text.empty());
  const auto link = ConnectionHandler::GetConnection(device);
  ASSERT_TRUE(link && LinkOf(link));
  EXPECT_FALSE(LinkOf(link)->IsPortOpen());
  log.Clear();
  EXPECT_FALSE(link->WritePayload({1}, QDPConnection::kAllNodes));
  EXPECT_TRUE(log.Contains("Write: " + dir.Path().string() + "/node-port not open"));
  EXPECT_EQ(LinkOf(link)->QueuedBytes(), 0u);
}

// The node's end goes away (the master closes: the slave reads EIO, the own
// path reports "End of file"); with a reconnect interval the link closes
// without a report, refuses messages, and opens again once the device is
// back. The version learned before stays.
TEST_P(SerialLink, ALostPortIsReopenedAfterTheReconnectInterval) {
  const auto link = Open(Settings(1));
  pty.Send(FrameMessage(DataMessage(5, 1), 3));
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 1, kWatchdog));

  pty.CloseMaster();
  ASSERT_TRUE(log.WaitFor("Stopping serial"));
  if (!StreamPath()) {
    EXPECT_TRUE(log.Contains("error=End of file"));
  }
  EXPECT_FALSE(link->WritePayload({1}, QDPConnection::kAllNodes));
  EXPECT_TRUE(log.Contains(" not open"));
  pty.Replace();
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) { return StatusCount(events, true, L"opened") == 2; }, kWatchdog));
  EXPECT_EQ(StatusCount(listener->All(), false, L"stopped"), 0u);
  EXPECT_EQ(LinkOf(link)->LastReceivedVersion(), 3);
  ASSERT_TRUE(link->WritePayload({0xE7}, QDPConnection::kAllNodes));
  const auto frames = ReadFrames(pty, 1, EndsWith({0xE7}));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].version, 3);

  // And the node is heard again.
  pty.Send(FrameMessage(DataMessage(5, 2), 3));
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 2, kWatchdog));
}

// Without a reconnect interval the lost port ends the connection: the
// status carries the error, and the registry no longer knows the port.
TEST_P(SerialLink, ALostPortWithoutReconnectRemovesTheConnection) {
  Open(Settings(0));
  pty.CloseMaster();
  ASSERT_TRUE(WaitForClosedStatus());
  ExpectEndedByTheLostPort();
}

// A port held by someone else fails to open with the system's text.
TEST_P(SerialLink, ABusyPortIsReportedWithTheSystemsText) {
  SerialPort holder(device);
  std::string expected;
  try {
    SerialPort second(device);
  } catch (const std::exception& e) {
    expected = e.what();
  }
  ASSERT_FALSE(expected.empty());
  ConnectionHandler::AddListener(device, listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(Settings()));
  ASSERT_TRUE(listener->WaitForCount(Kind::Status, 1, kWatchdog));
  const auto status = listener->Of(Kind::Status).at(0);
  EXPECT_FALSE(status.open);
  EXPECT_NE(status.text.find(std::wstring(expected.begin(), expected.end())), std::wstring::npos)
      << std::string(status.text.begin(), status.text.end());
}

// Settings updates: on an open link only a new baud rate or flow control
// reopens (a new description or device name does not, and the path stays);
// a link whose first open failed stays down until an update, which tries
// again after the reconnect interval.
TEST_P(SerialLink, UpdatedSettingsReopenOnlyForLineSettingsOrAFailedPort) {
  auto settings = Settings(1);
  const auto link = Open(settings);
  const bool ownPort = LinkOf(link)->UsesOwnPort();

  auto renamed = settings;
  renamed.Link<SerialSettings>().deviceName = StreamPath() ? L"" : L"USB Serial Port";
  ASSERT_TRUE(ConnectionHandler::AddConnection(renamed));  // an update of the same port
  auto faster = renamed;
  faster.Link<SerialSettings>().baudrate = 115200;
  ASSERT_TRUE(ConnectionHandler::AddConnection(faster));
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) { return StatusCount(events, true, L"opened") == 2; }, kWatchdog));
  EXPECT_EQ(LinkOf(link)->UsesOwnPort(), ownPort);
  const auto messages = log.Messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("Stopping serial") == 0; }),
            1);
  EXPECT_TRUE(LinkOf(link)->IsPortOpen());
}

TEST_P(SerialLink, AFailedFirstOpenIsRetriedOnlyAfterAnUpdate) {
  pty.CloseMaster();
  std::filesystem::remove(dir.Path() / "node-port");
  ConnectionHandler::AddListener(device, listener);
  const auto settings = Settings(1);
  ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
  ASSERT_TRUE(listener->WaitForCount(Kind::Status, 1, kWatchdog));
  EXPECT_FALSE(listener->Of(Kind::Status).at(0).open);

  // The device appears; only the update makes the link try again.
  test::PseudoTerminal back{dir.Path() / "node-port"};
  ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) { return StatusCount(events, true, L"opened") == 1; }, kWatchdog));
  EXPECT_EQ(listener->Count(Kind::Status), 2u);
  back.Send(FrameMessage(DataMessage(5, 1), 4));
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, 1, kWatchdog));
}

// The node does not read for a while: writes pile up in the write queue
// (partly written, or refused while the stream's write is in flight). Once
// the node reads again, everything queued leaves by the 3 ms retry, without
// a further message, complete and in order. The timers run on a manual
// clock here, so only the retries it steps write: a message while bytes are
// queued (node validation's broadcasts) joins the queue behind them.
TEST_P(SerialLink, QueuedBytesLeaveByTheRetryOnceTheNodeReadsAgain) {
  test::ManualClock clock;
  ConnectionHandler::AddListener(device, listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(Settings(0, ProtocolVersion::V4)));
  const auto link = ConnectionHandler::GetConnection(device);
  ASSERT_TRUE(link && LinkOf(link));
  clock.Advance(QDPConnection::kOpenDelay);
  ASSERT_TRUE(LinkOf(link)->IsPortOpen());

  uint32_t sent = 0;
  while (LinkOf(link)->QueuedBytes() == 0 && sent < 4000) {
    Bytes payload(200, static_cast<uint8_t>(sent));
    payload[0] = static_cast<uint8_t>(sent >> 8);
    ASSERT_TRUE(link->WritePayload(payload, QDPConnection::kAllNodes));
    ++sent;
  }
  ASSERT_GT(LinkOf(link)->QueuedBytes(), 0u) << "the port never filled up";

  std::atomic<bool> drained{false};
  std::promise<std::vector<test::FrameSeen>> read;
  std::thread node([&] {
    read.set_value(
        ReadFrames(pty, sent, [](const test::FrameSeen& f) { return f.message.size() >= 200; }));
    drained = true;
  });
  // Time moves until the node has everything, however late its thread gets
  // to read: a retry that finds the port still full only waits for the next.
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (!drained && std::chrono::steady_clock::now() < deadline) {
    clock.Advance(SerialHandler::kWriteRetry);
  }
  const auto frames = read.get_future().get();
  node.join();
  ASSERT_EQ(frames.size(), sent);
  for (uint32_t i = 0; i < sent; ++i) {
    ASSERT_TRUE(frames[i].checked) << i;
    const Bytes& m = frames[i].message;
    ASSERT_GE(m.size(), 200u);
    EXPECT_EQ(m[m.size() - 200], static_cast<uint8_t>(i >> 8)) << i;
    EXPECT_EQ(m.back(), static_cast<uint8_t>(i)) << i;
  }
  EXPECT_TRUE(QueueEmpties(link, [&] { clock.Advance(SerialHandler::kWriteRetry); }));

  ConnectionHandler::RemoveConnection(device);
  clock.Advance(QDPConnection::kCloseDelay);
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) { return StatusCount(events, false, L"stopped") == 1; }, kWatchdog));
}

// The simulated gateway on the master validates its node over the link and
// streams samples, which reach the listener decoded.
TEST_P(SerialLink, AGatewayOnThePortIsValidatedAndItsSamplesArrive) {
  test::SimulatedGateway gateway;
  gateway.AddNode(test::SimulatedNodeSpec(5));
  test::PtyGatewayBridge bridge(pty, gateway);
  gateway.Attach(std::shared_ptr<ExternalConnReader>(&bridge, [](ExternalConnReader*) {}));
  bridge.Start();
  Open(Settings());
  gateway.StreamSamples(5, 0, 4, 50);
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) {
        size_t samples = 0;
        for (const auto& e : events)
          if (e.kind == Kind::Decoded && e.samples) samples += e.samples->size();
        return samples >= 200;
      },
      kWatchdog));
  EXPECT_TRUE(gateway.WaitFor([](const auto& s) { return s.configRequests.count(5) > 0; }));
  ConnectionHandler::RemoveAll();
  gateway.Stop();
  bridge.Stop();
}

// Senders on several threads at once: every message leaves whole, and the
// messages of one sender in the order sent.
class SerialLinkConcurrent : public SerialLink {};
INSTANTIATE_TEST_SUITE_P(Paths, SerialLinkConcurrent, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AsioStream" : "OwnPort"; });

TEST_P(SerialLinkConcurrent, SendersEachKeepTheirOrder) {
  const auto link = Open(Settings(0, ProtocolVersion::V4));
  constexpr uint32_t kThreads = 4, kEach = 100;
  const FrameFilter Sent = [](const test::FrameSeen& f) {
    const Bytes& m = f.message;
    return m.size() >= 4 && m[m.size() - 4] == 0xEE && m[m.size() - 3] < kThreads &&
           m.back() == 0xAB;
  };
  std::promise<Bytes> drained;
  std::thread reader([&] {
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (Only(FramesIn(bytes), Sent).size() < kThreads * kEach &&
           std::chrono::steady_clock::now() < deadline) {
      const Bytes more = pty.ReceiveAvailable(50ms);
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
    drained.set_value(bytes);
  });
  std::vector<std::thread> senders;
  std::atomic<uint32_t> refused{0};
  for (uint32_t t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (uint32_t i = 0; i < kEach; ++i) {
        if (!link->WritePayload({0xEE, static_cast<uint8_t>(t), static_cast<uint8_t>(i), 0xAB},
                                QDPConnection::kAllNodes)) {
          ++refused;
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  const auto frames = Only(FramesIn(drained.get_future().get()), Sent);
  reader.join();
  EXPECT_EQ(refused.load(), 0u);
  ASSERT_EQ(frames.size(), kThreads * kEach);
  std::vector<int> next(kThreads, 0);
  for (const auto& f : frames) {
    ASSERT_TRUE(f.checked);
    ASSERT_GE(f.message.size(), 3u);
    const uint8_t t = f.message[f.message.size() - 3];
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(f.message[f.message.size() - 2], next[t]++);
    EXPECT_EQ(f.message.back(), 0xAB);
  }
}

// The port is lost while senders keep writing as fast as they can: the
// writes they hand to the link's write strand never hold up the loop that
// also carries the read error, whose text still reaches the closing report;
// the connection goes, and the senders are refused from then on instead of
// waiting.
TEST_P(SerialLinkConcurrent, APortLostWhileSendersWriteEndsTheLinkWithTheError) {
  const auto link = Open(Settings(0, ProtocolVersion::V4));
  constexpr uint32_t kThreads = 3;
  std::atomic<bool> done{false};
  std::atomic<uint32_t> written{0};
  std::vector<std::thread> senders;
  for (uint32_t t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (uint8_t i = 0; !done; ++i) {
        if (link->WritePayload({0xEE, static_cast<uint8_t>(t), i, 0xAB},
                               QDPConnection::kAllNodes)) {
          ++written;
        }
      }
    });
  }
  // The senders' bytes arrive: they are writing when the port goes.
  Bytes seen;
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while (seen.size() < 256 && std::chrono::steady_clock::now() < deadline) {
    const Bytes more = pty.ReceiveAvailable(50ms);
    seen.insert(seen.end(), more.begin(), more.end());
  }
  ASSERT_GE(seen.size(), 256u);
  pty.CloseMaster();
  const bool closed = WaitForClosedStatus();
  done = true;
  for (auto& s : senders) s.join();
  ASSERT_TRUE(closed);
  EXPECT_GT(written.load(), 0u);
  ExpectEndedByTheLostPort();
}

// The node streams from the moment the link reports "opened" (its Connect
// is still binding validation and starting the reader), and Connects that
// come while the link is open (a timer one late) run on "Serial" meanwhile:
// neither they nor the receive road wait for the other, nothing the node
// sends is dropped, and the link reports "opened" once.
TEST_P(SerialLinkConcurrent, ConnectsOnTheOpenLinkWhileTheNodeStreamsDropNothing) {
  const auto link = LinkOf(Open(Settings()));
  constexpr uint32_t kStreamed = 2000;
  std::atomic<bool> streaming{true};
  std::thread node([&] {
    for (uint32_t sn = 1; sn <= kStreamed; ++sn) pty.Send(FrameMessage(DataMessage(1, sn), 4));
    streaming = false;
  });
  // Connects one after another on "Serial" for as long as the node streams
  // and the link has not read everything; each round waits for its own.
  auto& serial = AsyncThread::GetIOContext(AsyncThread::Serial);
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  while ((streaming || listener->Of(Kind::Decoded).size() < kStreamed) &&
         std::chrono::steady_clock::now() < deadline) {
    std::promise<void> connected;
    boost::asio::post(serial, [&] {
      link->Connect(false);
      connected.set_value();
    });
    ASSERT_EQ(connected.get_future().wait_for(kWatchdog), std::future_status::ready);
  }
  node.join();
  EXPECT_TRUE(link->IsPortOpen());
  ASSERT_TRUE(listener->WaitForCount(Kind::Decoded, kStreamed, kWatchdog));
  const std::vector<uint32_t> nodes = DecodedNodes(*listener);
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 1u), kStreamed);
  EXPECT_FALSE(log.Contains("mutex already locked"));
  EXPECT_EQ(StatusCount(listener->Of(Kind::Status), true, L"opened"), 1u);
}

// Whatever bytes the port delivers, the receive road neither crashes nor
// reads outside them (the sanitizers watch), and goes on cutting frames
// afterwards. Driven directly, on a link whose port did not open, so no
// reader competes for the bytes.
TEST_P(SerialLink, MutatedFramesOnTheReceiveRoadAreSurvived) {
  pty.CloseMaster();
  std::filesystem::remove(dir.Path() / "node-port");
  ConnectionHandler::AddListener(device, listener);
  ASSERT_TRUE(ConnectionHandler::AddConnection(Settings()));
  ASSERT_TRUE(listener->WaitForCount(Kind::Status, 1, kWatchdog));
  const auto link = ConnectionHandler::GetConnection(device);
  ASSERT_TRUE(link && LinkOf(link));

  Bytes valid = FrameMessage(DataMessage(5, 1, {0x08, 0x02, 0, 1, 0, 2, 0, 3}), 4);
  const Bytes v3 = FrameMessage(DataMessage(6, 2), 3);
  valid.insert(valid.end(), v3.begin(), v3.end());
  // Every single-byte mutation, and fewer random rounds than the default:
  // the mutations run one after the other through one receive buffer, which
  // a damaged length field holds open for up to 64 KiB, so each round costs
  // far more than a stateless parse (minutes under the sanitizers).
  const auto stats = test::MutateAndParse(
      valid,
      [&](const uint8_t* p, size_t n) { EXPECT_TRUE(link->HandleIncoming(Bytes(p, p + n), {})); },
      500);
  EXPECT_GT(stats.runs, 0u);
  EXPECT_EQ(stats.rejected, 0u);  // the receive road throws nothing out

  // Padding ends whatever partial frame the mutations left (a version 4
  // frame announces at most 65,535 bytes); then a good frame is handed on.
  EXPECT_TRUE(link->HandleIncoming(Bytes(65600, 0), {}));
  const auto before = DecodedNodes(*listener);
  EXPECT_TRUE(link->HandleIncoming(FrameMessage(DataMessage(9, 1), 4), {}));
  ASSERT_TRUE(listener->WaitFor(
      [](const auto& events) {
        return std::any_of(events.begin(), events.end(),
                           [](const auto& e) { return e.kind == Kind::Decoded && e.node == 9; });
      },
      kWatchdog));
}

}  // namespace serial_link_test
}  // namespace velmora
