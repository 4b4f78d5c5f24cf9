// The raw Ethernet link over the in-memory capture library: the registry
// makes it from its settings, it opens a fake capture on the adapter of a
// fake interface list and runs its capture thread; frames are fed to
// HandleIncoming (or through the capture loop), sent frames are read back
// from the capture. The "Serial" timers run on a manual clock.

#include "io/EthernetHandler.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/ByteCodec.h"
#include "data/Utils.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/PcapWrapper.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "support/ConnectionKit.h"
#include "support/FakePcap.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"
#include "support/RecordingListener.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace ethernet_handler_test {

using namespace std::chrono_literals;
using test::RecordingListener;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;

constexpr MacAddress kOwn{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
constexpr MacAddress kGateway{0x00, 0x11, 0x22, 0x33, 0x01, 0x02};
constexpr MacAddress kOther{0x00, 0x11, 0x22, 0x33, 0x01, 0x03};
constexpr MacAddress kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint16_t kProtocol = 0xBABE;

// The message a node sends: its header chain, then `payload`.
Bytes NodeMessage(uint32_t node, uint32_t sn, const Bytes& payload) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false);
  headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  Bytes message = GeneralProtocolHeader::serialize(headers, false);
  message.insert(message.end(), payload.begin(), payload.end());
  return message;
}

// An Ethernet frame: header with `declared` as payload size, the message,
// then `fill` bytes up to `length` (at least the header and message).
Bytes Frame(const MacAddress& source, const Bytes& message, uint16_t protocol = kProtocol,
            std::optional<uint16_t> declared = std::nullopt, size_t length = 64,
            uint8_t fill = 0xEE) {
  Bytes frame(std::max(length, EthernetHeader::kLength + message.size()), fill);
  ByteWriter out(frame.data(), frame.size(), "test frame");
  EthernetHeader(kBroadcast, source, protocol,
                 declared.value_or(static_cast<uint16_t>(message.size())))
      .Encode(out);
  out.Write(message);
  return frame;
}

bool EndsWith(const Bytes& whole, const Bytes& tail) {
  return whole.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), whole.rbegin());
}

class EthernetHandlerTest : public ::testing::Test {
protected:
  EthernetHandlerTest() {
    PcapWrapper::SetPlatform(std::shared_ptr<platform::LibraryLoader>(&fake, [](auto*) {}),
                             [this](std::string&) { return std::optional(interfaces); });
    fake.SetDevices({"lo", "eth0"});
    // RemoveAll waits on this clock while something still holds a link it
    // closed, most often a listener call the link queued just before (the
    // listener may have recorded it while the call still holds the link):
    // each sleep of the wait lets that work run, then moves the time to the
    // sleep's end. Only the test's own thread sleeps on this clock.
    clock.OnSleep([this](Clock::Duration left) {
      test::DrainIoThread(AsyncThread::Serial);
      test::DrainIoThread(AsyncThread::Listen);
      clock.Shift(std::chrono::ceil<std::chrono::milliseconds>(left));
    });
  }
  ~EthernetHandlerTest() override { PcapWrapper::SetPlatform(nullptr, nullptr); }

  ConnectionSettings Settings() const {
    ConnectionSettings settings(port, ConnectionType::Ethernet);
    settings.Link<EthernetSettings>().adapterName = port;
    settings.reconnectInterval = 0;
    settings.keepAliveInterval = 0;
    return settings;
  }

  // Adds the link and runs its first connect.
  void Add(const ConnectionSettings& settings) {
    ConnectionHandler::AddListener(port, listener);
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    clock.Advance(QDPConnection::kOpenDelay + 10ms, 10ms);
  }
  // Adds the link and waits until its capture loop runs.
  void Open(const ConnectionSettings& settings) {
    const size_t before = fake.Captures().size();
    Add(settings);
    ASSERT_TRUE(WaitStatus(true, L"opened"));
    ASSERT_TRUE(fake.WaitCaptures(before + 1));
    ASSERT_TRUE(fake.Captures().back()->WaitLoopRunning());
    // The loop runs before the start on "Serial" has let go of the link's
    // lock, and the receive road drops a frame that meets it held.
    test::DrainIoThread(AsyncThread::Serial);
  }
  void Open() { Open(Settings()); }

  // Moves the manual time on in steps of 10 ms (each step lets the "Serial"
  // thread run what is due) until `done` holds; false after 60 s of it.
  bool AdvanceUntil(const std::function<bool()>& done) {
    for (int step = 0; step < 6000 && !done(); ++step) clock.Advance(10ms, 10ms);
    return done();
  }
  // Waits in real time (yielding, 20 s at most) for what another thread does
  // without the clock moving, such as a capture thread's hand-over.
  static bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  std::shared_ptr<EthernetHandler> Link() const { return test::LinkOf<EthernetHandler>(port); }
  bool WaitStatus(bool open, const std::wstring& text) {
    return listener->WaitFor([&](const RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        return e.kind == Kind::Status && e.open == open && e.text == text;
      });
    });
  }
  // The message records the link handed on so far.
  std::vector<Bytes> HandedOn() {
    test::DrainIoThread(AsyncThread::Listen);
    std::vector<Bytes> records;
    for (const auto& e : listener->Of(Kind::Bytes)) records.push_back(e.bytes);
    return records;
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{3};
  test::FakePcap fake;
  std::vector<platform::NetworkInterface> interfaces{
      {"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, {}},
      {"eth0", IFF_UP | IFF_RUNNING, Bytes(kOwn.begin(), kOwn.end())}};
  const std::wstring port = L"eth0";
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(EthernetHandlerTest, OpensTheChosenAdaptersCaptureAsTheLinkNeedsIt) {
  Open();
  const auto capture = fake.Captures().front();
  EXPECT_EQ(capture->Device(), "eth0");
  EXPECT_EQ(capture->SnapLength(), 65536);
  EXPECT_EQ(capture->Promiscuous(), 1);
  EXPECT_EQ(capture->TimeoutMs(), 50);
  const auto link = Link();
  ASSERT_TRUE(link);
  EXPECT_EQ(link->GetAdapter().mac, kOwn);
  EXPECT_EQ(link->GetAdapter().macText, L"02:00:00:00:00:01");
  EXPECT_FALSE(link->IsGatewayLocked());
  EXPECT_EQ(link->GetDestination(), kBroadcast);
}

TEST_F(EthernetHandlerTest, FramesAreFilteredByProtocolOwnAddressAndLengthBeforeAnyLock) {
  Open();
  const auto link = Link();
  const Bytes payload{0xA1, 0xA2, 0xA3};
  const Bytes message = NodeMessage(5, 1, payload);
  struct Case {
    const char* what;
    Bytes frame;
    std::string logged;  // empty: nothing expected
  };
  const std::vector<Case> cases{
      {"shorter than the header", Bytes(10, 0x01), ""},
      {"another protocol ID", Frame(kGateway, message, 0xBABF),
       "Ignore message with protocolID=47807, expected=47806"},
      {"our own frame", Frame(kOwn, message), "Ignore our own (broadcast) message"},
      // Own frames go before the length check: no payload-size line.
      {"our own frame with a bad size", Frame(kOwn, message, kProtocol, 100),
       "Ignore our own (broadcast) message"},
      {"a payload size beyond the frame", Frame(kGateway, message, kProtocol, 100),
       "Ignore packet with incorrect payload size: header.payloadSize=100, dataSize=48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    EXPECT_TRUE(link->HandleIncoming(c.frame, {}));
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Contains(c.logged));
    }
    EXPECT_FALSE(log.Contains("incorrect payload size") &&
                 c.logged.find("own") != std::string::npos);
    EXPECT_FALSE(log.Contains("Using destAddr"));
  }
  EXPECT_TRUE(HandedOn().empty());
  EXPECT_FALSE(link->IsGatewayLocked());
  EXPECT_EQ(link->GetDestination(), kBroadcast);

  // 20 bytes claimed in a 64-byte frame: only bytes 16 to 35 are the message,
  // the filler after them is not handed on.
  const Bytes twenty = NodeMessage(5, 2, Bytes(20 - NodeMessage(5, 2, {}).size(), 0x5A));
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_TRUE(link->HandleIncoming(Frame(kGateway, twenty, kProtocol, 20, 64, 0xEE), {}));
  const auto records = HandedOn();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(EndsWith(records[0], Bytes(20 - NodeMessage(5, 2, {}).size(), 0x5A)));
  EXPECT_TRUE(log.Contains("Using destAddr=00:11:22:33:01:02"));
  EXPECT_TRUE(link->IsGatewayLocked());
  EXPECT_EQ(link->GetDestination(), kGateway);
}

TEST_F(EthernetHandlerTest, TheGatewayLockOnWithAndWithoutAPinnedGatewayID) {
  struct Step {
    MacAddress sender;
    bool handedOn;
  };
  struct Case {
    const char* what;
    uint32_t gatewayID;
    std::vector<Step> steps;
    MacAddress lockedTo;
  };
  const std::vector<Case> cases{
      {"first sender wins", 0, {{kOther, true}, {kGateway, false}, {kOther, true}}, kOther},
      // A pinned ID ignores other senders before the lock as after it.
      {"pinned 0x0102",
       0x0102,
       {{kOther, false}, {kGateway, true}, {kOther, false}, {kGateway, true}},
       kGateway},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = Settings();
    settings.Link<EthernetSettings>().gatewayID = c.gatewayID;
    Open(settings);
    auto link = Link();
    ASSERT_TRUE(link);
    size_t expected = 0;
    uint32_t sn = 1;
    for (const auto& step : c.steps) {
      log.Clear();
      const Bytes payload{static_cast<uint8_t>(sn), 0x42};
      EXPECT_TRUE(link->HandleIncoming(Frame(step.sender, NodeMessage(5, sn++, payload)), {}));
      if (step.handedOn) {
        ++expected;
      } else {
        EXPECT_TRUE(log.Contains("Ignore message from " +
                                 utils::wstr2str(EthernetHeader::MacToString(step.sender))));
      }
      const auto records = HandedOn();
      ASSERT_EQ(records.size(), expected);
      if (step.handedOn) {
        EXPECT_TRUE(EndsWith(records.back(), payload));
      }
    }
    EXPECT_EQ(link->GetDestination(), c.lockedTo);
    link.reset();  // the registry waits for the link to go
    ASSERT_TRUE(ConnectionHandler::RemoveAll());
    listener->Clear();
  }
}

TEST_F(EthernetHandlerTest, SentFramesArePaddedTo64BytesAndAddressedToTheLockedGateway) {
  auto settings = Settings();
  settings.Link<EthernetSettings>().protocolID = 0x1BABE;  // only the low 16 bits go out
  Open(settings);
  const auto link = Link();
  const auto capture = fake.Captures().front();
  const auto headers = std::make_shared<HeaderMap>();
  struct Case {
    size_t messageSize;
    size_t frameSize;
  };
  for (const auto& c : std::vector<Case>{{10, 64}, {48, 64}, {49, 65}}) {
    SCOPED_TRACE(c.messageSize);
    Bytes payload(c.messageSize);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(link->WriteMessage(headers, payload));
    const Bytes frame = capture->Sent().back();
    ASSERT_EQ(frame.size(), c.frameSize);
    const EthernetHeader header(frame);
    EXPECT_EQ(header.destinationMAC, kBroadcast);
    EXPECT_EQ(header.sourceMAC, kOwn);
    EXPECT_EQ(header.protocolID, 0xBABE);
    EXPECT_EQ(header.payloadSize, c.messageSize);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 16));
    EXPECT_TRUE(std::all_of(frame.begin() + 16 + static_cast<long>(c.messageSize), frame.end(),
                            [](uint8_t b) { return b == 0; }));
  }
  // The whole 32-bit ID is expected: a frame of the low 16 bits matches nothing.
  log.Clear();
  EXPECT_TRUE(link->HandleIncoming(Frame(kGateway, NodeMessage(5, 1, {1})), {}));
  EXPECT_TRUE(log.Contains("Ignore message with protocolID=47806, expected=113342"));
  EXPECT_FALSE(link->IsGatewayLocked());

  // The header chain comes first, then the payload.
  auto settingsNow = settings;
  settingsNow.Link<EthernetSettings>().protocolID = kProtocol;
  EXPECT_TRUE(link->UpdateSettings(settingsNow));
  EXPECT_TRUE(link->HandleIncoming(Frame(kGateway, NodeMessage(5, 1, {1})), {}));
  HeaderMap chain;
  chain[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(0, 5, false);
  chain[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  Bytes expected = GeneralProtocolHeader::serialize(chain, false);
  expected.push_back(0x77);
  const size_t before = capture->Sent().size();
  ASSERT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(chain), {0x77}));
  // The node just heard is checked by the library, whose requests go out on
  // another thread meanwhile: this write's frame is the one with its bytes.
  const auto sent = capture->Sent();
  const auto frame = std::find_if(
      sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(), [&](const Bytes& f) {
        return f.size() >= 16 + expected.size() &&
               EthernetHeader(f).payloadSize == expected.size() &&
               std::equal(expected.begin(), expected.end(), f.begin() + 16);
      });
  ASSERT_NE(frame, sent.end()) << "no frame carried the chain and the payload";
  EXPECT_EQ(EthernetHeader(*frame).destinationMAC, kGateway);
  EXPECT_EQ(fake.Captures().size(), 1u);  // the update kept the open capture
}

TEST_F(EthernetHandlerTest, SendsThatCannotGoOutAreRefusedWithAReason) {
  Open();
  const auto link = Link();
  const auto capture = fake.Captures().front();
  log.Clear();
  EXPECT_FALSE(link->WriteMessage(nullptr, {1}));
  EXPECT_TRUE(log.Contains("WriteMessage: HeaderMap=nullptr"));

  capture->FailSends("adapter gone");
  EXPECT_FALSE(link->WriteMessage(std::make_shared<HeaderMap>(), {1}));
  EXPECT_TRUE(log.Contains("Error sending the packet: adapter gone"));
  capture->FailSends("");

  const size_t sent = capture->Sent().size();
  EXPECT_FALSE(link->WriteMessage(std::make_shared<HeaderMap>(), Bytes(0x10000)));
  EXPECT_TRUE(log.Contains("does not fit a frame"));
  EXPECT_EQ(capture->Sent().size(), sent);

  link->Disconnect(false);
  EXPECT_TRUE(capture->Closed());
  EXPECT_FALSE(link->WriteMessage(std::make_shared<HeaderMap>(), {1}));
  EXPECT_TRUE(log.Contains("Write: eth0 not open"));
}

TEST_F(EthernetHandlerTest, AConnectThatCannotOpenReportsWhyOrRetriesSilently) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::wstring status;
  };
  const std::vector<Case> cases{
      {"no capture library", [this] { fake.SetLoadable(false); },
       L"Npcap or WinPcap not available!"},
      {"no adapter of that name", [this] { interfaces[1].name = "eth1"; },
       L"No network adapter found!"},
      {"capture cannot open", [this] { fake.FailOpenLive("eth0: permission denied"); },
       L"eth0: permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    auto settings = Settings();
    settings.reconnectInterval = 5;  // the first attempt reports anyway
    Add(settings);
    EXPECT_TRUE(WaitStatus(false, c.status));
    ASSERT_TRUE(ConnectionHandler::RemoveAll());
    listener->Clear();
    fake.SetLoadable(true);
    fake.FailOpenLive("");
    interfaces[1].name = "eth0";
    PcapWrapper::UpdateNetworkAdapterList();
  }
}

TEST_F(EthernetHandlerTest, ALaterAttemptRetriesAfterTheIntervalOrReportsWithoutOne) {
  auto settings = Settings();
  settings.reconnectInterval = 5;
  Open(settings);
  const auto link = Link();
  fake.FailOpenLive("no such device");
  link->Disconnect(false);
  listener->Clear();

  link->Connect(false);  // silent: a retry in 5 s
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(listener->Count(Kind::Status), 0u);
  fake.FailOpenLive("");
  clock.Advance(4900ms, 100ms);
  EXPECT_EQ(fake.Captures().size(), 1u);
  clock.Advance(200ms, 100ms);
  ASSERT_TRUE(fake.WaitCaptures(2));
  EXPECT_TRUE(WaitStatus(true, L"opened"));

  // New settings on a closed link reopen it; a later attempt without an
  // interval reports the error.
  link->Disconnect(false);
  listener->Clear();
  fake.FailOpenLive("no such device");
  settings.reconnectInterval = 0;
  EXPECT_TRUE(link->UpdateSettings(settings));
  clock.Advance(10ms);
  EXPECT_TRUE(WaitStatus(false, L"no such device"));
  EXPECT_EQ(fake.Captures().size(), 2u);
}

TEST_F(EthernetHandlerTest, AGatewayLockSurvivesAReconnect) {
  auto settings = Settings();
  settings.reconnectInterval = 1;
  Open(settings);
  const auto link = Link();
  EXPECT_TRUE(link->HandleIncoming(Frame(kGateway, NodeMessage(5, 1, {1})), {}));
  link->Disconnect(false);
  link->Connect(false);
  ASSERT_TRUE(fake.WaitCaptures(2));
  ASSERT_TRUE(fake.Captures().back()->WaitLoopRunning());
  ASSERT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {1}));
  EXPECT_EQ(EthernetHeader(fake.Captures().back()->Sent().back()).destinationMAC, kGateway);
}

TEST_F(EthernetHandlerTest, ACaptureLoopThatEndsByItselfIsAReadError) {
  // With an interval the link reopens after it; without one the registry
  // drops the link.
  auto settings = Settings();
  settings.reconnectInterval = 2;
  Open(settings);
  const auto first = fake.Captures().front();
  const auto ended = clock.Now();
  first->EndLoop(-1);
  // The capture thread hands the ended loop to "Serial", whose reopen closes
  // the capture at once: only the wait for the reopen needs the clock to
  // move (stepping it before the hand-over came would outrun it).
  ASSERT_TRUE(Eventually([&] { return first->Closed(); }));
  ASSERT_TRUE(AdvanceUntil([&] { return fake.Captures().size() == 2; }));
  EXPECT_GE(clock.Now() - ended, 2s);
  EXPECT_TRUE(log.Contains("pcap_loop finished result=-1"));
  EXPECT_TRUE(first->Closed());
  EXPECT_TRUE(fake.Captures().back()->WaitLoopRunning());
  EXPECT_TRUE(ConnectionHandler::HasConnection(port));

  settings.reconnectInterval = 0;
  ASSERT_TRUE(Link()->UpdateSettings(settings));
  const auto second = fake.Captures().back();
  second->EndLoop(-1);
  // Without an interval the registry drops the link on the hand-over; its
  // close follows on the clock.
  ASSERT_TRUE(Eventually([&] { return !ConnectionHandler::HasConnection(port); }));
  ASSERT_TRUE(AdvanceUntil([&] { return second->Closed(); }));
  EXPECT_FALSE(ConnectionHandler::HasConnection(port));
  EXPECT_TRUE(WaitStatus(false, L"stopped"));
  EXPECT_EQ(fake.Captures().size(), 2u);
}

TEST_F(EthernetHandlerTest, DamagedAndCutFramesAreDroppedWithoutAnError) {
  Open();
  const auto link = Link();
  // Locked first, so mutated frames meet every filter, the sender's too.
  ASSERT_TRUE(link->HandleIncoming(Frame(kGateway, NodeMessage(5, 1, {1, 2, 3})), {}));
  size_t refused = 0;
  const auto stats = test::MutateAndParse(Frame(kGateway, NodeMessage(5, 2, {4, 5, 6, 7, 8, 9})),
                                          [&](const uint8_t* data, size_t n) {
                                            if (!link->HandleIncoming(Bytes(data, data + n), {}))
                                              ++refused;
                                          });
  // Nothing escapes the receive road, and no frame counts as a read error.
  EXPECT_EQ(stats.accepted, stats.runs);
  EXPECT_EQ(refused, 0u);
  EXPECT_TRUE(ConnectionHandler::HasConnection(port));
}

// Suites named Concurrent run under ThreadSanitizer too.
class EthernetHandlerConcurrentTest : public EthernetHandlerTest {};

TEST_F(EthernetHandlerConcurrentTest, FramesThroughTheCaptureLoopReachTheListenersUntilDisconnect) {
  Open();
  const auto link = Link();
  const auto capture = fake.Captures().front();
  for (uint32_t sn = 1; sn <= 3; ++sn) capture->Deliver(Frame(kGateway, NodeMessage(5, sn, {9})));
  ASSERT_TRUE(capture->WaitDelivered());
  EXPECT_EQ(HandedOn().size(), 3u);

  // Frames keep coming while the link closes; once Disconnect returns the
  // loop has ended, the handle is closed and nothing more is handed on.
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    for (uint32_t sn = 10; feeding; ++sn)
      capture->Deliver(Frame(kGateway, NodeMessage(5, sn, {9})));
  });
  link->Disconnect(true);
  const size_t afterClose = HandedOn().size();
  feeding = false;
  feeder.join();
  EXPECT_TRUE(capture->Closed());
  EXPECT_FALSE(capture->ClosedWhileInUse());
  EXPECT_EQ(capture->LoopsStarted(), 1u);
  EXPECT_EQ(HandedOn().size(), afterClose);
  EXPECT_TRUE(WaitStatus(false, L"stopped"));
}

TEST_F(EthernetHandlerConcurrentTest, ASendAndADisconnectNeverUseAClosedCapture) {
  Open();
  const auto link = Link();
  const auto capture = fake.Captures().front();
  // A send is inside the capture library when Disconnect comes.
  std::promise<void> inSend;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  capture->SetOnSend([&] {
    if (first.exchange(false)) {
      inSend.set_value();
      released.wait();
    }
  });
  auto send = std::async(std::launch::async,
                         [&] { return link->WriteMessage(std::make_shared<HeaderMap>(), {1}); });
  inSend.get_future().wait();
  std::promise<pid_t> closerId;
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    closerId.set_value(test::CurrentThreadId());
    link->Disconnect(false);
    closed = true;
  });
  // The close waits for the send, which then completes on the open handle.
  EXPECT_TRUE(test::WaitUntilBlocked(closerId.get_future().get(), [&] { return closed.load(); }));
  EXPECT_FALSE(capture->Closed());
  release.set_value();
  EXPECT_TRUE(send.get());
  closer.join();
  EXPECT_TRUE(capture->Closed());
  EXPECT_FALSE(capture->ClosedWhileInUse());
  EXPECT_FALSE(link->WriteMessage(std::make_shared<HeaderMap>(), {1}));
}

// Senders keep writing while the gateway's first frames arrive on the
// capture thread, which locks onto it under the lock the sends hold: no
// send fails, each frame goes to the broadcast address until the lock and
// to the gateway after it (never back), and every frame received is handed
// on.
TEST_F(EthernetHandlerConcurrentTest, SendsRacingTheGatewayLockGoToBroadcastThenTheGateway) {
  Open();
  const auto link = Link();
  const auto capture = fake.Captures().front();
  constexpr int kSenders = 3;
  constexpr int kFramesIn = 50;
  std::atomic<bool> sending{true};
  std::atomic<int> failed{0};
  std::atomic<size_t> sent{0};
  std::latch start(kSenders + 1);
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&] {
      start.arrive_and_wait();
      while (sending) {
        if (link->WriteMessage(std::make_shared<HeaderMap>(), {1, 2, 3})) {
          ++sent;
        } else {
          ++failed;
        }
      }
    });
  }
  start.arrive_and_wait();
  for (uint32_t sn = 1; sn <= kFramesIn; ++sn) {
    capture->Deliver(Frame(kGateway, NodeMessage(5, sn, {9})));
  }
  ASSERT_TRUE(capture->WaitDelivered());
  EXPECT_TRUE(link->IsGatewayLocked());
  // A few more sends after the lock, then the senders stop.
  const size_t lockedAt = sent.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sent.load() < lockedAt + 3 * kSenders && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  sending = false;
  for (auto& t : senders) t.join();

  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(HandedOn().size(), static_cast<size_t>(kFramesIn));
  bool toGateway = false;
  size_t index = 0;
  for (const Bytes& frame : capture->Sent()) {
    ASSERT_GE(frame.size(), 6u);
    const MacAddress destination{frame[0], frame[1], frame[2], frame[3], frame[4], frame[5]};
    if (destination == kGateway) {
      toGateway = true;
    } else {
      EXPECT_EQ(destination, EthernetHandler::kBroadcast) << "frame " << index;
      EXPECT_FALSE(toGateway) << "frame " << index << " went to broadcast after the lock";
    }
    ++index;
  }
  EXPECT_TRUE(toGateway);
}

}  // namespace ethernet_handler_test
}  // namespace velmora
