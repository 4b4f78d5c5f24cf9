// The TCP forwarding link over real loopback sockets: the text lines of each
// kind of traffic, the columns of sample lines per sampling type, binary
// pass-through, port selection with the buffered backlog, the buffer file,
// the backlog bound of a peer that reads nothing, client mode with
// self-removal and reconnect, the registry, and the console line seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NetworkTestKit.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "data/config/AccelConfig.h"
#include "io/AsyncThread.h"
#include "io/logger/CSVLogWriter.h"
#include "io/network/SocketConnection.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

namespace velmora {
namespace socket_connection_test {

using test::LogWaiter;
using test::LoopbackListener;
using test::LoopbackPeer;

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(static_cast<uint32_t>(c) & 0xFF);
  return out;
}

StreamFilter everything(SamplingType samples = SamplingType::None) {
  return StreamFilter(samples, true, true, true, true);
}

Sample sampleAt(double time, bool valid = true) {
  Sample s;
  s.SetTimestamp(time, valid);
  s.SetAccelerometer(1.5, -2.25, 9.75);
  s.SetGyroscope(0.5, 0.25, -0.125);
  s.SetRssi(-40);
  s.SetAdcValue(0, 1.25);
  s.SetIoValue(1, 1);
  return s;
}

class SocketConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
  }
  void TearDown() override {
    SocketConnection::RemoveAll();
    std::filesystem::current_path(old);
  }

  // A listening link on a port of its own.
  std::shared_ptr<SocketConnection> Server(MessageType type, const StreamFilter& filter,
                                           uint32_t reconnectDelay = 0) {
    auto link = SocketConnection::Create(
        SocketSettings(L"", test::FreePort(), type, reconnectDelay), filter);
    EXPECT_NE(link->GetListeningPort(), 0);
    return link;
  }
  // A test peer of `link`, once the link has taken it.
  std::unique_ptr<LoopbackPeer> Join(const std::shared_ptr<SocketConnection>& link, size_t index,
                                     int receiveBuffer = 0) {
    auto peer = std::make_unique<LoopbackPeer>(link->GetListeningPort(), false, receiveBuffer);
    EXPECT_TRUE(peer->Connected());
    EXPECT_TRUE(peers.WaitForPeer(index));
    return peer;
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  std::filesystem::path old;
  test::PeerTracker peers;
};

TEST_F(SocketConnectionTest, TextLinesOfStateProgressConfigurationAndCommands) {
  auto link = Server(MessageType::Text, everything());
  auto peer = Join(link, 0);

  link->StatusUpdate(L"COM5", true, L"Opened");
  link->ProgressUpdate(L"COM5", 3, ProgressUpdateType::FlashDownload, 40, L"downloading");
  link->ProgressUpdate(L"COM5", 3, ProgressUpdateType::Replay, -1, L"x");
  link->StatusUpdate(L"COM5", false, L"");
  // No field can end or forge a line; characters above 255 keep their low byte.
  link->StatusUpdate(L"CO\nM5", true,
                     L"a\rb\x01"
                     L"\u0141");

  VelmoraConfig config;
  config.AddConfig(std::make_shared<AccelConfig>());
  const VelmoraCommands command(
      L"VelmoraCommands --group=5 --type=256 --command=\"--modeID=5 --ioID=3\"");
  link->Received(L"COM5", 3, std::make_shared<std::vector<VelmoraConfig>>(1, config),
                 std::make_shared<std::vector<VelmoraCommands>>(1, command), nullptr);

  const std::vector<std::string> expected = {
      "COM5:state=open,feedback=Opened",           "COM5,node=3: type=0, msg=downloading, count=40",
      "COM5,node=3: type=5, msg=x, count=-1",      "COM5:state=closed,feedback=",
      "CO M5:state=open,feedback=a b A",           "COM5,node=3:" + narrow(config.ToString()),
      "COM5,node=3:" + narrow(command.ToString()),
  };
  for (const auto& line : expected) EXPECT_EQ(peer->ReadLine(), line);
}

// A node names its flash files as it likes. The wire keeps the low byte of
// each character, so every character written as a control byte (a line
// feed, a carriage return, DEL) goes out as a blank: each forwarded listing
// stays one line, and no part of a name becomes a line of its own.
TEST_F(SocketConnectionTest, ANodesFileNameNeitherEndsNorForgesALine) {
  auto link = Server(MessageType::Text, everything());
  auto peer = Join(link, 0);
  const struct {
    std::wstring name;
    std::string wire;  // the name as the peer reads it
  } cases[] = {
      {L"LOG\u000AXY.LOG", "LOG XY.LOG"},    {L"LOG\u010AXY.LOG", "LOG XY.LOG"},
      {L"LOG\u0D0DXY.LOG", "LOG XY.LOG"},    {L"LOG\u007FXY.LOG", "LOG XY.LOG"},
      {L"LOG\uFF0AXY.LOG", "LOG XY.LOG"},    {L"LOG\u0141XY.LOG", "LOGAXY.LOG"},
      {L"LOG\u00A0XY.LOG", "LOG\xA0XY.LOG"},
  };
  for (const auto& c : cases) {
    // The listing as the node sends it: each name in UTF-8, a zero, its
    // size; a zero ends the list.
    const std::string utf8 = utils::wstr2str(c.name);
    std::vector<uint8_t> payload(utf8.begin(), utf8.end());
    payload.insert(payload.end(), {0, 0x00, 0x00, 0x10, 0x00, 0});
    auto listing =
        std::make_shared<FlashListResponse>(payload.data(), static_cast<uint32_t>(payload.size()));
    ASSERT_EQ(listing->flashFile.size(), 1u);
    ASSERT_EQ(listing->flashFile[0].filename, c.name);
    link->Received(L"COM5", 3, nullptr,
                   std::make_shared<std::vector<VelmoraCommands>>(1, VelmoraCommands(listing)),
                   nullptr);
    link->StatusUpdate(L"COM5", true, L"next");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire);
    const auto line = peer->ReadLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("COM5,node=3:", 0), 0u) << *line;
    EXPECT_NE(line->find(c.wire), std::string::npos) << *line;
    EXPECT_TRUE(std::none_of(line->begin(), line->end(), [](char b) {
      const auto byte = static_cast<unsigned char>(b);
      return byte < 0x20 || byte == 0x7F;
    })) << *line;
    EXPECT_EQ(peer->ReadLine(), "COM5:state=open,feedback=next");
  }
}

// The default filter forwards state, configurations and commands only.
TEST_F(SocketConnectionTest, TheDefaultFilterSendsNeitherProgressNorSamples) {
  auto link = Server(MessageType::Text, StreamFilter());
  auto peer = Join(link, 0);
  link->ProgressUpdate(L"COM5", 3, ProgressUpdateType::FlashDownload, 40, L"downloading");
  link->Received(L"COM5", 3, nullptr, nullptr,
                 std::make_shared<std::vector<Sample>>(1, sampleAt(1.0)));
  link->StatusUpdate(L"COM5", true, L"marker");
  EXPECT_EQ(peer->ReadLine(), "COM5:state=open,feedback=marker");
}

TEST(SocketConnectionColumns, EachSamplingTypeSelectsItsColumns) {
  struct Row {
    SamplingType type;
    bool seq, acc, compass, gyro, rtc;
    int32_t quat, adc;
    bool status, highG, pressure, temperature;
    int32_t ima, io;
    bool gps;
  };
  const Row rows[] = {
      {SamplingType::All, true, true, true, true, true, 3, 4, true, true, true, true, 4, 2, true},
      {SamplingType::Motion, false, true, true, true, false, 3, 0, false, false, false, false, 0,
       -2, false},
      {SamplingType::ADC, false, false, false, false, false, -3, 4, false, false, false, false, 0,
       2, false},
      {SamplingType::Activity, false, false, false, false, true, -3, 0, false, false, false, false,
       4, -2, false},
      {SamplingType::MotionADC, false, true, true, true, false, 3, 4, false, false, false, false, 0,
       2, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.type));
    const LogColumns c = SocketConnection::ColumnsFor(r.type);
    EXPECT_EQ(c.seqNrSlotIndex, r.seq);
    EXPECT_TRUE(c.nodeID && c.lostSamples && c.rssi);
    EXPECT_EQ(c.accelerometer, r.acc);
    EXPECT_EQ(c.compass, r.compass);
    EXPECT_EQ(c.gyroscope, r.gyro);
    EXPECT_EQ(c.rtc, r.rtc);
    EXPECT_EQ(c.quaternionEuler, r.quat);
    EXPECT_EQ(c.adc, r.adc);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.accelerometerHighG, r.highG);
    EXPECT_EQ(c.pressure, r.pressure);
    EXPECT_EQ(c.temperature, r.temperature);
    EXPECT_EQ(c.ima, r.ima);
    EXPECT_EQ(c.io, r.io);
    EXPECT_EQ(c.custom, 0);
    EXPECT_EQ(c.gps, r.gps);
    EXPECT_FALSE(c.statusRaw);
  }
}

// A change of the sampling type changes the very next sample line; invalid
// samples are skipped; an unknown type keeps the columns and is logged once.
TEST_F(SocketConnectionTest, SampleLinesFollowTheSamplingTypeAtRunTime) {
  auto link = Server(MessageType::Text, everything(SamplingType::Motion));
  auto peer = Join(link, 0);
  const auto row = [](SamplingType type, const Sample& s) {
    return "sample:COM5:" + narrow(CSVLogWriter::SampleToString(
                                DeviceInfo(), s, SocketConnection::ColumnsFor(type)));
  };
  const auto send = [&](const Sample& s) {
    link->Received(L"COM5", 3, nullptr, nullptr, std::make_shared<std::vector<Sample>>(1, s));
  };
  send(sampleAt(1.0));
  send(sampleAt(1.5, false));  // skipped
  link->SetForwardSamples(SamplingType::ADC);
  send(sampleAt(2.0));
  LogWaiter log(0);
  link->SetForwardSamples(static_cast<SamplingType>(7));
  send(sampleAt(3.0));
  send(sampleAt(4.0));

  const auto motion = row(SamplingType::Motion, sampleAt(1.0));
  const auto adc = row(SamplingType::ADC, sampleAt(2.0));
  EXPECT_NE(motion.substr(motion.find(',')), adc.substr(adc.find(',')));
  EXPECT_EQ(peer->ReadLine(), motion);
  EXPECT_EQ(peer->ReadLine(), adc);
  EXPECT_EQ(peer->ReadLine(), row(SamplingType::ADC, sampleAt(3.0)));
  EXPECT_EQ(peer->ReadLine(), row(SamplingType::ADC, sampleAt(4.0)));
  EXPECT_EQ(log.Count("StreamFilter:setForwardSamples unknown forwardSamples=7"), 1u);
}

// Binary mode passes the source's bytes as they are and sends no line.
TEST_F(SocketConnectionTest, BinaryModePassesRawBlocksUnchanged) {
  auto link = Server(MessageType::Binary, everything(SamplingType::All));
  auto peer = Join(link, 0);
  LogWaiter log(1);
  std::vector<uint8_t> block(37);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 250);
  block[3] = '\n';
  block[4] = 0;
  link->StatusUpdate(L"COM5", true, L"Opened");
  link->Received(L"COM5", 3, nullptr, nullptr,
                 std::make_shared<std::vector<Sample>>(1, sampleAt(1.0)));
  link->Received(L"COM5", block);
  link->Received(L"COM6", std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(peer->ReadBytes(40), std::string(block.begin(), block.end()) + "\x01\x02\x03");
  EXPECT_EQ(log.Count("SocketConnection::StatusUpdate: non-supported messageType=1"), 1u);
}

// An unknown message type forwards nothing and says so for each item.
TEST_F(SocketConnectionTest, AnUnknownMessageTypeForwardsNothing) {
  auto link = Server(static_cast<MessageType>(2), everything());
  auto peer = Join(link, 0);
  LogWaiter log(1);
  link->StatusUpdate(L"COM5", true, L"Opened");
  link->ProgressUpdate(L"COM5", 3, ProgressUpdateType::Merge, 1, L"m");
  link->ReceivedConfig(L"COM5", 3, std::make_shared<VelmoraConfig>());
  link->ReceivedConfig(L"COM5", 3, nullptr);
  link->Received(L"COM5", std::vector<uint8_t>{1});
  EXPECT_EQ(log.Count("non-supported messageType=2"), 1u);
  EXPECT_EQ(log.Count("ProgressUpdate unknown messageType=2"), 1u);
  EXPECT_EQ(log.Count("ReceivedConfig unknown messageType=2"), 1u);
  EXPECT_EQ(log.Count("ReceivedConfig nullptr config from source=COM5, nodeID=3"), 1u);
  link->Stop(true);
  EXPECT_TRUE(peer->WaitClosed());
  EXPECT_EQ(peer->ReadBytes(1), "");
}

// A peer that selected a port gets only that port's traffic and never the
// backlog of the buffer file; the file goes once a peer taking every port
// got it.
TEST_F(SocketConnectionTest, SelectedPortsAndTheBacklog) {
  auto link = Server(MessageType::Text, everything(), 1);
  const std::string file = narrow(link->GetBufferFileName());
  EXPECT_EQ(file, "." + std::to_string(link->GetSettings().port) + ".buf");
  link->StatusUpdate(L"COM6", true, L"old");
  ASSERT_TRUE(std::filesystem::exists(file));

  auto a = Join(link, 0);
  peers.WaitForPeer(0)->SetPortName(L"COM5");
  link->StatusUpdate(L"COM5", true, L"x");
  EXPECT_EQ(a->ReadLine(), "COM5:state=open,feedback=x");
  link->StatusUpdate(L"COM6", true, L"y");  // taken by nobody: buffered
  EXPECT_TRUE(std::filesystem::exists(file));

  auto b = Join(link, 1);
  link->StatusUpdate(L"COM5", true, L"z");
  EXPECT_EQ(b->ReadLine(), "COM6:state=open,feedback=old");
  EXPECT_EQ(b->ReadLine(), "COM6:state=open,feedback=y");
  EXPECT_EQ(b->ReadLine(), "COM5:state=open,feedback=z");
  EXPECT_EQ(a->ReadLine(), "COM5:state=open,feedback=z");
  EXPECT_FALSE(std::filesystem::exists(file));

  // Both take every port again: each text to both.
  peers.WaitForPeer(0)->SetPortName(L"");
  link->StatusUpdate(L"COM7", false, L"both");
  EXPECT_EQ(a->ReadLine(), "COM7:state=closed,feedback=both");
  EXPECT_EQ(b->ReadLine(), "COM7:state=closed,feedback=both");
}

// Text left by an earlier process is taken up by the first peer, in whole
// lines from at most the last 100000 bytes, and only as much as fits the
// peer's pending bound together with the next text.
TEST_F(SocketConnectionTest, ABufferFileFromBeforeGoesToTheFirstPeer) {
  const uint16_t port = test::FreePort();
  const std::string big(99980, 'k');
  {
    // 100001 bytes: the read cut falls into the first line.
    std::ofstream out("." + std::to_string(port) + ".buf", std::ios::binary);
    out << "cut" << std::string(11, 'c') << "\n" << big << "\nlast\n";
  }
  auto link =
      SocketConnection::Create(SocketSettings(L"", port, MessageType::Text, 5), everything());
  auto peer = Join(link, 0);
  // 99986 buffered characters and this line exceed the bound: the long
  // line goes, the rest is delivered.
  link->StatusUpdate(L"P", true, L"now");
  EXPECT_EQ(peer->ReadLine(), "last");
  EXPECT_EQ(peer->ReadLine(), "P:state=open,feedback=now");
  EXPECT_FALSE(std::filesystem::exists("." + std::to_string(port) + ".buf"));

  // A smaller backlog goes whole.
  link->Stop(false);
  {
    std::ofstream out("." + std::to_string(port) + ".buf", std::ios::binary);
    out << "one\n\ntwo\n";
  }
  auto second =
      SocketConnection::Create(SocketSettings(L"", port, MessageType::Text, 5), everything());
  auto other = Join(second, 1);
  second->StatusUpdate(L"P", true, L"then");
  EXPECT_EQ(other->ReadLine(), "one");
  EXPECT_EQ(other->ReadLine(), "two");
  EXPECT_EQ(other->ReadLine(), "P:state=open,feedback=then");
}

// Port 0: the link refuses to start but buffers with a reconnect delay
// until it is stopped; a host name that is no plain name keeps no file.
TEST_F(SocketConnectionTest, ThePortZeroLinkBuffersUntilStopped) {
  LogWaiter log(1);
  auto idle = SocketConnection::Create(SocketSettings(L"", 0, MessageType::Text, 3), everything());
  EXPECT_EQ(log.Count("Refusing to start TCP/IP socket on port 0"), 1u);
  idle->StatusUpdate(L"A", true, L"1");
  idle->StatusUpdate(L"A", true, L"2");
  {
    std::ifstream in(".0.buf", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "A:state=open,feedback=1\nA:state=open,feedback=2\n");
  }
  idle->Stop(false);
  EXPECT_FALSE(std::filesystem::exists(".0.buf"));

  for (const std::wstring host : {L"../up", L"a/b", L"sp ace", L"new\nline"}) {
    auto link =
        SocketConnection::Create(SocketSettings(host, 0, MessageType::Text, 3), everything());
    EXPECT_EQ(link->GetBufferFileName(), L"");
    link->StatusUpdate(L"A", true, L"1");
    link->Stop(false);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  EXPECT_EQ(SocketConnection::Create(SocketSettings(L"[fe80::1%eth0]", 0, MessageType::Text, 3),
                                     everything())
                ->GetBufferFileName(),
            L"[fe80::1%eth0].0.buf");
}

// A peer that reads nothing: once its write stalls, texts collect until
// they pass the bound; then the peer is closed, with a logged reason, and
// let go, so the process does not grow. (Its queue was dropped and the
// peer kept, its stream then missing the lines dropped.)
TEST_F(SocketConnectionTest, AStalledPeerIsClosedOnceItsBacklogPassesTheBound) {
  auto link = Server(MessageType::Text, everything());
  auto peer = Join(link, 0, 4096);
  LogWaiter log(0);
  const std::wstring text(30000, L'w');
  const size_t enough = 2 * SocketConnection::kMaxPeerBacklog / text.size();
  for (size_t i = 0; i < enough && log.Count("closing ConnectionID=0") == 0; ++i) {
    link->StatusUpdate(L"P", true, text);
    test::RunOnIoThread(AsyncThread::Network, [] {});
  }
  EXPECT_TRUE(log.WaitFor("closing ConnectionID=0 ("));
  EXPECT_TRUE(peer->WaitClosed());
  EXPECT_TRUE(log.WaitFor("Dropped "));
  EXPECT_EQ(link->PeerCount(), 0u);
  EXPECT_EQ(log.Count(" high, resetting"), 0u);
}

// Client mode: a client without reconnect that loses its peer (or never
// gets one) leaves the registry; a later update makes a fresh link.
TEST_F(SocketConnectionTest, AClientWithoutReconnectRemovesItself) {
  LoopbackListener listener;
  LogWaiter log(1);
  const SocketSettings settings(L"127.0.0.1", listener.Port(), MessageType::Text, 0);
  auto first = SocketConnection::UpdateConnection(settings, everything());
  auto far = listener.Accept();
  ASSERT_TRUE(far);
  ASSERT_TRUE(peers.WaitForPeer(0));
  first->StatusUpdate(L"COM5", true, L"Opened");
  EXPECT_EQ(far->ReadLine(), "COM5:state=open,feedback=Opened");
  far->Close();
  ASSERT_TRUE(log.WaitFor("tcp_client: client stopped"));
  EXPECT_FALSE(SocketConnection::FindConnection(L"127.0.0.1", listener.Port()));

  // Refused: "Cannot connect to", then out of the registry.
  listener.Close();
  auto second = SocketConnection::UpdateConnection(settings, everything());
  EXPECT_NE(second, first);
  ASSERT_TRUE(log.WaitFor("tcp_client: client stopped", 2));
  EXPECT_EQ(log.Count("Cannot connect to 127.0.0.1:" + std::to_string(listener.Port())), 1u);
  EXPECT_FALSE(SocketConnection::FindConnection(L"127.0.0.1", listener.Port()));
}

// A client with a reconnect delay connects again; what no peer took
// meanwhile is in the buffer file and goes out first.
TEST_F(SocketConnectionTest, AClientWithReconnectDelayConnectsAgainAndCatchesUp) {
  LoopbackListener listener;
  LogWaiter log(0);
  auto link = SocketConnection::Create(
      SocketSettings(L"127.0.0.1", listener.Port(), MessageType::Text, 1), everything());
  auto far = listener.Accept();
  ASSERT_TRUE(far);
  ASSERT_TRUE(peers.WaitForPeer(0));
  const uint16_t port = listener.Port();
  far->Close();
  listener.Close();
  // The first attempt again is refused: no peer now, the text is buffered.
  ASSERT_TRUE(log.WaitFor("Restarting client connection to host=\"127.0.0.1\""));
  ASSERT_TRUE(log.WaitFor("tcp_AsyncStream: handle_connect failed: "));
  const std::string file = "127.0.0.1." + std::to_string(port) + ".buf";
  EXPECT_EQ(narrow(link->GetBufferFileName()), file);
  link->StatusUpdate(L"COM5", false, L"away");
  EXPECT_TRUE(std::filesystem::exists(file));

  LoopbackListener reopened(port);
  auto again = reopened.Accept();
  ASSERT_TRUE(again);
  ASSERT_TRUE(peers.WaitForPeer(1));
  EXPECT_GE(log.Count("Restarting client connection"), 2u);
  link->StatusUpdate(L"COM5", true, L"back");
  EXPECT_EQ(again->ReadLine(), "COM5:state=closed,feedback=away");
  EXPECT_EQ(again->ReadLine(), "COM5:state=open,feedback=back");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// "bind" is written only when given, so the text of a loopback server is
// what it always was.
TEST(SocketSettingsBind, TheBindAddressTravelsInTheText) {
  const SocketSettings loopback(L"SocketSettings --port=4000");
  EXPECT_EQ(loopback.bind, L"");
  EXPECT_EQ(loopback.ToString().find(L"bind"), std::wstring::npos);
  const SocketSettings every(L"SocketSettings --port=4000 --bind=::");
  EXPECT_EQ(every.bind, L"::");
  EXPECT_EQ(SocketSettings(every.ToString()).bind, L"::");
}

TEST_F(SocketConnectionTest, TheRegistryKeepsTheFirstLinkOfAKey) {
  const uint16_t port = test::FreePort();
  auto first = SocketConnection::UpdateConnection(SocketSettings(L"", port, MessageType::Text, 0),
                                                  StreamFilter());
  auto second = SocketConnection::UpdateConnection(
      SocketSettings(L"", port, MessageType::Binary, 4), everything(SamplingType::ADC));
  EXPECT_EQ(first, second);
  auto link = SocketConnection::GetConnection(L"", port);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->GetSettings().messageType, MessageType::Text);
  EXPECT_EQ(link->GetFilter().ToString(), StreamFilter().ToString());
  EXPECT_TRUE(SocketConnection::FindConnection(L"", port));
  EXPECT_FALSE(SocketConnection::FindConnection(L"x", port));
  EXPECT_TRUE(SocketConnection::RemoveConnection(L"", port));
  EXPECT_TRUE(link->IsStopped());
  EXPECT_FALSE(SocketConnection::FindConnection(L"", port));
  EXPECT_TRUE(SocketConnection::RemoveConnection(L"", port));

  SocketConnection::UpdateConnection(SocketSettings(L"", 0, MessageType::Text, 0), StreamFilter());
  EXPECT_TRUE(SocketConnection::FindConnection(L"", 0));
  EXPECT_TRUE(SocketConnection::RemoveAll());
  EXPECT_FALSE(SocketConnection::FindConnection(L"", 0));
}

// The peer's input reaches its console as lines, however the bytes are
// cut; an overlong line is dropped and answered; a closing peer leaves.
TEST_F(SocketConnectionTest, PeerInputBecomesConsoleLines) {
  auto link = Server(MessageType::Text, everything());
  auto peer = Join(link, 0);
  auto console = peers.WaitForPeer(0);
  peer->Write("sta");
  peer->Write("rt samples\r\n");
  peer->Write(std::string(5000, 'x') + "\nnext\n");
  const auto lines = console->WaitForLines(2);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"start samples", L"next"}));
  EXPECT_EQ(peer->ReadLine(), "Line too long (more than 4096 characters)");
  LogWaiter log(-1);
  peer->Close();
  EXPECT_TRUE(log.WaitFor("Closed peer="));
}

// Whether the write to a peer stays in flight: the loop runs on several
// times without the write's end handing the next bytes over.
bool WriteStalled(const LogWaiter& log) {
  const size_t written = log.Count("written message");
  for (int i = 0; i < 3; ++i) test::RunOnIoThread(AsyncThread::Network, [] {});
  return log.Count("written message") == written;
}

// A peer's console changes the port the peer takes while the link's write
// to it is stalled (the peer reads nothing for a while) and the lines for it
// gather. Every line accepted for the peer before the change still goes out,
// once and in order, and so does everything after it: the console's answer
// and the lines of the new port. (The retry once tested the backlog against
// the port of the line that armed it and dropped it all, later lines too.)
TEST(SocketConnectionBacklog, APortChangeDuringAStalledWriteLosesNoLine) {
  test::IoThreadsGuard threads;
  auto link = SocketConnection::Create(SocketSettings(L"", test::FreePort(), MessageType::Text, 0),
                                       everything());
  LoopbackPeer peer(link->GetListeningPort(), false, 2048);
  ASSERT_TRUE(peer.Connected());
  peer.Write("use -s\n");  // the console answers once the link has taken the peer
  ASSERT_EQ(peer.ReadLine(), "Current serial=");
  ASSERT_EQ(peer.ReadLine(), "Current nodeID=65535");
  ASSERT_EQ(peer.ReadLine(), "");

  LogWaiter log(2);
  const std::wstring pad(1000, L'b');
  size_t sent = 0;
  bool stalled = false;
  while (!stalled && sent < 20000) {
    const size_t offered = log.Count("write remembering message");
    link->StatusUpdate(L"B", true, std::to_wstring(sent++) + L" " + pad);
    test::RunOnIoThread(AsyncThread::Network, [] {});  // its write step has run
    // The step found the write before it in flight; does it stay so?
    if (log.Count("write remembering message") > offered) stalled = WriteStalled(log);
  }
  ASSERT_TRUE(stalled) << sent << " lines written without a stall";

  peer.Write("use A\nuse -s\n");
  ASSERT_TRUE(log.WaitFor("Remote input line: use -s"));
  // The console's answer is queued once the line's handler has ended.
  test::RunOnIoThread(AsyncThread::Network, [] {});
  constexpr int kAfter = 10;
  for (int i = 0; i < kAfter; ++i) {
    link->StatusUpdate(L"A", true, std::to_wstring(i));
    link->StatusUpdate(L"B", true, L"not taken any more");
  }

  const std::string padding(pad.begin(), pad.end());
  for (size_t i = 0; i < sent; ++i) {
    ASSERT_EQ(peer.ReadLine(), "B:state=open,feedback=" + std::to_string(i) + " " + padding);
  }
  EXPECT_EQ(peer.ReadLine(), "Current serial=A");
  EXPECT_EQ(peer.ReadLine(), "Current nodeID=65535");
  EXPECT_EQ(peer.ReadLine(), "");
  for (int i = 0; i < kAfter; ++i) {
    EXPECT_EQ(peer.ReadLine(), "A:state=open,feedback=" + std::to_string(i));
  }
  EXPECT_EQ(log.Count(" high, resetting"), 0u);
  link->Stop(true);
}

}  // namespace socket_connection_test
}  // namespace velmora
