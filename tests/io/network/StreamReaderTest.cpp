// The text command console of a forwarding link's peers, driven over real
// loopback sockets: each peer of a listening link gets one by default. Its
// answers, the port and node it keeps, the filter it changes, the
// configurations and commands it sends to a simulated node, the links it
// starts and stops, and the safe forms of "open".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NetworkTestKit.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/LoggingCommands.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/network/SocketConnection.h"
#include "io/network/StreamReader.h"
#include "support/ConnectionKit.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/ManualClock.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace stream_reader_test {

namespace fs = std::filesystem;
using test::LogWaiter;
using test::LoopbackPeer;
using Lines = std::vector<std::string>;

constexpr uint32_t kNode = 5;

std::string narrow(const std::wstring& text) { return utils::wstr2str(text); }

class StreamReaderTest : public ::testing::Test {
protected:
  void SetUp() override { level = debug::GetLevel(); }
  void TearDown() override {
    for (const auto& [listener, name] : registered) ConnectionRemoveListener(listener, name);
    SocketConnection::RemoveAll();
    ConnectionHandler::RemoveAll();
    debug::SetLevel(level);
  }

  // A registered listening link on a port of its own, and a peer of it.
  void Serve(MessageType type = MessageType::Text) {
    const uint32_t port = test::FreePort();
    SocketConnection::UpdateConnection(SocketSettings(L"", port, type, 0), StreamFilter());
    link = SocketConnection::GetConnection(L"", port);
    ASSERT_TRUE(link);
    peer = std::make_unique<LoopbackPeer>(link->GetListeningPort());
    ASSERT_TRUE(peer->Connected());
  }
  // Lists /dev/<name> as a serial port.
  void ListPort(const std::string& name) {
    fs::create_directories(root.Path() / "dev");
    std::ofstream(root.Path() / "dev" / name) << "";
  }
  // Sends one line and then "use -s"; returns every answer line before the
  // answer of "use -s", whose port and node are kept. The console runs its
  // lines in order, so an answer of the line comes first.
  Lines Ask(const std::string& line) {
    peer->Write(line + "\n" + "use -s\n");
    Lines answer;
    for (;;) {
      const auto next = peer->ReadLine();
      if (!next) {
        ADD_FAILURE() << "no answer to " << line;
        return answer;
      }
      if (next->rfind("Current serial=", 0) == 0) {
        shownPort = next->substr(15);
        const auto node = peer->ReadLine();
        EXPECT_TRUE(node && node->rfind("Current nodeID=", 0) == 0);
        shownNode = node ? node->substr(15) : "";
        EXPECT_EQ(peer->ReadLine(), "");
        return answer;
      }
      answer.push_back(*next);
    }
  }
  // Lines up to (without) the next empty line.
  Lines Block() {
    Lines block;
    while (auto next = peer->ReadLine()) {
      if (next->empty()) return block;
      block.push_back(*next);
    }
    ADD_FAILURE() << "block not ended";
    return block;
  }
  // Keeps the listener registration a console made, to undo it.
  void Registered(const std::wstring& name) { registered.emplace_back(link, name); }

  test::IoThreadsGuard threads;
  test::TempDir root;
  // Port discovery looks at a tree of the test's own: nothing is listed
  // unless a test lists it.
  test::ContextScope context{test::DiscoveryRootSeam(root.Path())};
  int32_t level = 0;
  std::shared_ptr<SocketConnection> link;
  std::unique_ptr<LoopbackPeer> peer;
  std::string shownPort;
  std::string shownNode;
  std::vector<std::pair<std::shared_ptr<StreamListener>, std::wstring>> registered;
};

// "use" and "close" choose port and node; a line is split into keyword and
// arguments at spaces and tabs; unknown keywords are ignored unanswered.
TEST_F(StreamReaderTest, UseAndCloseChoosePortAndNode) {
  Serve();
  struct Step {
    std::string line;
    Lines answer;
    std::string port;
    std::string node;
  };
  const std::vector<Step> steps = {
      {"use", {"Please add device to use as argument", ""}, "", "65535"},
      {"use com3", {}, "com3", "65535"},
      {"use --nodeID=12", {}, "com3", "12"},
      {"use", {}, "com3", "65535"},
      {" \t use\tcom4 --nodeID=7  ", {}, "com4", "7"},
      {"use -d com5", {}, "com5", "65535"},
      {"close com3", {}, "com3", "65535"},
      {"use --nodeID=12", {}, "com3", "12"},
      {"close", {}, "com3", "65535"},
      {"OPEN com3", {}, "com3", "65535"},
      {"useless com9", {}, "com3", "65535"},
      {"   ", {}, "com3", "65535"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(Ask(step.line), step.answer);
    EXPECT_EQ(shownPort, step.port);
    EXPECT_EQ(shownNode, step.node);
  }
  // A value that does not parse changes nothing.
  const Lines bad = Ask("use com8 --nodeID=x");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].rfind("UseSettings exception: ", 0), 0u) << bad[0];
  EXPECT_EQ(shownPort, "com3");
  // A line cut across reads, ended by CR LF, runs once.
  peer->Write("us");
  peer->Write("e com6 --nodeID=9\r");
  EXPECT_EQ(Ask("\n"), Lines{});
  EXPECT_EQ(shownPort, "com6");
  EXPECT_EQ(shownNode, "9");
}

// A console carries settings of no link kind named by its peer's address and
// is no registered connection; it keeps the port and node its lines choose.
TEST_F(StreamReaderTest, AConsoleIsNamedByItsPeerAndIsNoRegisteredConnection) {
  std::promise<std::shared_ptr<StreamReader>> made;
  const auto old = SocketConnection::SetPeerFactory(
      [&made](const std::shared_ptr<SocketConnection>& owner,
              const std::shared_ptr<AsyncStream>& stream, const std::wstring& port) {
        auto console = std::make_shared<StreamReader>(owner, stream, port);
        made.set_value(console);
        return console;
      });
  Serve();
  const auto console = made.get_future().get();
  SocketConnection::SetPeerFactory(old);
  EXPECT_EQ(narrow(console->GetName()), peer->LocalName());
  EXPECT_EQ(console->GetSettings().GetConnectionType(), ConnectionType::Unset);
  EXPECT_FALSE(ConnectionHandler::HasConnection(console->GetName()));

  EXPECT_EQ(Ask("use com3 --nodeID=4"), Lines{});
  std::wstring port;
  uint32_t node = 0;
  test::RunOnIoThread(AsyncThread::Network, [&] {
    port = console->GetPort();
    node = console->GetNodeID();
  });
  EXPECT_EQ(port, L"com3");
  EXPECT_EQ(node, 4u);
}

// "close" takes the connection of its port down.
TEST_F(StreamReaderTest, CloseRemovesTheConnectionOfItsPort) {
  auto gateway = std::make_shared<test::SimulatedGateway>();
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(L"pipe", gateway)));
  Serve();
  EXPECT_TRUE(ConnectionHandler::HasConnection(L"pipe"));
  EXPECT_EQ(Ask("close pipe --nodeID=4"), Lines{});
  EXPECT_FALSE(ConnectionHandler::HasConnection(L"pipe"));
  EXPECT_EQ(shownPort, "pipe");
  EXPECT_EQ(shownNode, "4");
}

TEST_F(StreamReaderTest, HelpAnswers) {
  Serve();
  peer->Write("help\n");
  EXPECT_EQ(Block(), (Lines{"Available commands (use \"help\", \"help <command>\" for more help):",
                            " open close use start stop get set default help cmd  debug tcp-start "
                            "tcp-stop"}));
  struct Case {
    std::string line;
    Lines answer;
  };
  const std::vector<Case> cases = {
      {"help foo", {"Unknown command=\"foo\", use help without argument to see available ones"}},
      {"help debug", {"debug <level> for changing debug level to stdout"}},
      {"help help", {"Use \"help\", or \"help <command>\" for more help:"}},
      {"help stop",
       {"stop <type> for starting/stopping messages of a certain type",
        " type can be: state, config, command, progress or samples"}},
      {"help start",
       {"start <type> [<SamplingType>] for starting/stopping messages of a certain type",
        " type can be: state, config, command, progress or samples",
        " SamplingType can be:  none all rizozezu ADC activity VEL+ADC"}},
      {"help tcp-stop",
       {"tcp-stop <port> [<hostname>] for stopping TCP connection, when hostname is omitted a "
        "local TCP server is stopped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    peer->Write(c.line + "\n");
    EXPECT_EQ(Block(), c.answer);
  }

  peer->Write("help set\n");
  const Lines set = Block();
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[3].rfind(" RadioConfig GlobalSamplingConfig AccelConfig", 0), 0u) << set[3];
  EXPECT_NE(set[3].find(" OtherAxisConfig"), std::string::npos);

  peer->Write("help cmd\n");
  const Lines cmd = Block();
  ASSERT_EQ(cmd.size(), 5u);
  EXPECT_EQ(cmd[0], "Available Velmora commands (use \"cmd <command> -h\" for help):");
  EXPECT_NE(cmd[3].find(" " + narrow(LoggingCommand::GetName(LoggingGetFirst))), std::string::npos)
      << cmd[3];
  EXPECT_EQ(cmd[4].rfind("RemoteIO commands: ", 0), 0u);

  // The options of "use", with the current port as the device's default.
  EXPECT_EQ(Ask("use com3"), Lines{});
  peer->Write("help use\n");
  const Lines use = Block();
  ASSERT_GE(use.size(), 3u);
  EXPECT_EQ(use[0],
            "use <serial> for using specific serial connection for next "
            "commands/configurations");
  EXPECT_EQ(use[1], "Allowed usage options:");
  std::string all;
  for (const auto& line : use) all += line + "|";
  for (const char* part : {"-h [ --help ]", "produce help message", "-s [ --show ]",
                           "-d [ --device ] arg (=com3)", "--nodeID arg (=65535)"}) {
    EXPECT_NE(all.find(part), std::string::npos) << part << " in " << all;
  }
}

// "start" and "stop" change the link's filter and never answer.
TEST_F(StreamReaderTest, StartAndStopChangeTheLinksFilter) {
  Serve();
  struct Step {
    std::string line;
    SamplingType samples;
    bool state, config, command, progress;
  };
  const std::vector<Step> steps = {
      {"start samples", SamplingType::All, true, true, true, false},
      {"start samples ADC", SamplingType::ADC, true, true, true, false},
      {"start samples adc", SamplingType::ADC, true, true, true, false},
      {"start samples VEL+ADC", SamplingType::MotionADC, true, true, true, false},
      {"stop samples ADC", SamplingType::None, true, true, true, false},
      {"start samples rizozezu", SamplingType::Motion, true, true, true, false},
      {"stop state", SamplingType::Motion, false, true, true, false},
      {"stop config", SamplingType::Motion, false, false, true, false},
      {"stop command", SamplingType::Motion, false, false, false, false},
      {"start progress", SamplingType::Motion, false, false, false, true},
      {"start bogus", SamplingType::Motion, false, false, false, true},
      {"start", SamplingType::Motion, false, false, false, true},
      {"start state", SamplingType::Motion, true, false, false, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(Ask(step.line), Lines{});
    const StreamFilter filter = link->GetFilter();
    EXPECT_EQ(filter.forwardSamples, step.samples);
    EXPECT_EQ(filter.forwardState, step.state);
    EXPECT_EQ(filter.forwardConfig, step.config);
    EXPECT_EQ(filter.forwardCommand, step.command);
    EXPECT_EQ(filter.forwardProgress, step.progress);
  }
}

// "set", "get", "default" and "cmd" reach the node chosen with "use"; what
// they send is built from the text after the name alone.
TEST_F(StreamReaderTest, ConfigurationsAndCommandsReachTheChosenNode) {
  using State = test::SimulatedGateway::State;
  auto gateway = std::make_shared<test::SimulatedGateway>();
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  auto listener = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(listener, L"pipe");
  registered.emplace_back(listener, L"pipe");
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(L"pipe", gateway)));
  gateway->Attach(ConnectionHandler::GetSettings(L"pipe").Link<ExternalConnSettings>().reader);
  // The node is known once its identity has come back.
  ASSERT_TRUE(listener->WaitFor([](const test::RecordingListener::Events& events) {
    size_t identity = 0;
    for (const auto& e : events) {
      identity += e.kind == test::RecordingListener::Kind::Service && e.node == kNode;
    }
    return identity >= 2;
  }));
  test::DrainIoThread(AsyncThread::Listen);
  Serve();
  EXPECT_EQ(Ask("use pipe --nodeID=5"), Lines{});

  VelmoraConfig radio;
  radio.AddConfig(std::make_shared<RadioConfig>());
  const std::string radioText = narrow(radio.ToString());
  ASSERT_EQ(radioText.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Ask("set RadioConfig " + radioText), Lines{});
  ASSERT_TRUE(gateway->WaitFor([](const State& s) { return s.configsWritten.count(kNode) == 1; }));
  EXPECT_TRUE(
      gateway->Snapshot().configsWritten.at(kNode).front().HasConfig(ConfigType::RadioConfig));

  const uint32_t requests = gateway->Snapshot().configRequests[kNode];
  EXPECT_EQ(Ask("get AccelConfig"), Lines{});
  ASSERT_TRUE(gateway->WaitFor([&](const State& s) {
    return s.configRequests.count(kNode) && s.configRequests.at(kNode) > requests;
  }));

  const VelmoraCommands command(std::make_shared<LoggingGetFirstRequest>());
  EXPECT_EQ(Ask("cmd LoggingGetFirst " + narrow(command.ToString())), Lines{});
  ASSERT_TRUE(gateway->WaitFor([](const State& s) {
    if (!s.commands.count(kNode)) return false;
    const auto& sent = s.commands.at(kNode);
    return std::any_of(sent.begin(), sent.end(), [](const VelmoraCommands& c) {
      return c.GetGroup() == VelmoraCommandGroups::Logging && c.GetType() == LoggingGetFirst;
    });
  }));

  // Refusals and failures, each answered.
  const std::string refused = "Commands \"get\" and \"default\" do not support arguments";
  EXPECT_EQ(Ask("get AccelConfig " + radioText), Lines{refused});
  EXPECT_EQ(Ask("default AccelConfig x"), Lines{refused});
  EXPECT_EQ(Ask("use nowhere"), Lines{});
  EXPECT_EQ(Ask("set RadioConfig " + radioText),
            Lines{"Writing configuration to serial port=\"nowhere\" failed"});
  EXPECT_EQ(Ask("cmd LoggingGetFirst " + narrow(command.ToString())),
            Lines{"Writing command to serial port=\"nowhere\" failed"});
  for (const std::string line : {"cmd x --group=abc", "set x VelmoraConfig --bogus=\""}) {
    SCOPED_TRACE(line);
    const Lines answer = Ask(line);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_NE(answer[0].find("to serial port=\"nowhere\" failed, exception="), std::string::npos)
        << answer[0];
  }
  // Nothing more reached the node.
  EXPECT_EQ(gateway->Snapshot().configsWritten.at(kNode).size(), 1u);
}

// "open" opens only a port the discovery lists; a file path, a pseudo
// terminal or any other name is refused with the usual answer, and the
// link still listens to that name.
TEST_F(StreamReaderTest, OpenAcceptsOnlyListedSerialPorts) {
  ListPort("ttyUSB7");
  test::PseudoTerminal pty;
  Serve();
  const std::string outside = (root.Path() / "evil").string();
  for (const std::string& device :
       {outside, narrow(pty.Device()), std::string("/dev/ttyUSB77"), std::string("com3")}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(Ask("open " + device), Lines{"Could not open serial=" + device});
    Registered(utils::str2wstr(device));
    EXPECT_FALSE(ConnectionHandler::HasConnection(utils::str2wstr(device)));
    EXPECT_EQ(shownPort, device);
  }
  EXPECT_FALSE(fs::exists(outside));

  // No device named: the current port stays and nothing opens.
  EXPECT_EQ(Ask("open --baudrate=115200"), Lines{"Could not open serial=com3"});
  Registered(L"");
  EXPECT_EQ(shownPort, "com3");
}

// What "open" answers when its log settings do not parse, and that a listed
// port is opened and reported to the peer that opened it.
TEST_F(StreamReaderTest, OpenOfAListedPortReportsItsState) {
  ListPort("ttyUSB7");
  Serve();
  peer->Write("open /dev/ttyUSB7 --fileSettings=\"--enableLogging=1 --maxFileSize=x\"\n");
  Registered(L"/dev/ttyUSB7");
  const auto first = peer->ReadLine();
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("maxFileSize"), std::string::npos) << *first;
  // The port does not exist on this machine: its closing is forwarded.
  const auto state = peer->ReadLine();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->rfind("/dev/ttyUSB7:state=", 0), 0u) << *state;
  EXPECT_EQ(Ask(""), Lines{});
  EXPECT_EQ(shownPort, "/dev/ttyUSB7");
}

// "tcp-start" and "tcp-stop" start and stop links of the registry; "debug"
// sets the diagnostics level.
TEST_F(StreamReaderTest, TcpStartStopAndDebug) {
  Serve();
  const uint32_t port = test::FreePort();
  const std::string p = std::to_string(port);
  EXPECT_EQ(Ask("tcp-start --port=" + p + " --forwardSamples=3"), Lines{});
  ASSERT_TRUE(SocketConnection::FindConnection(L"", port));
  const auto started = SocketConnection::GetConnection(L"", port);
  registered.emplace_back(started, L"");
  EXPECT_EQ(started->GetFilter().forwardSamples, SamplingType::ADC);
  // Starting it again keeps the one there.
  EXPECT_EQ(Ask("tcp-start --port=" + p), Lines{});
  EXPECT_EQ(SocketConnection::GetConnection(L"", port), started);

  const Lines bad = Ask("tcp-start --port=" + p + "1 --forwardConfig=maybe");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_NE(bad[0].find("forwardConfig"), std::string::npos) << bad[0];
  EXPECT_FALSE(SocketConnection::FindConnection(L"", port * 10 + 1));
  const Lines badPort = Ask("tcp-start --port=x");
  ASSERT_EQ(badPort.size(), 1u);
  EXPECT_FALSE(badPort[0].empty());

  EXPECT_EQ(Ask("tcp-stop"), Lines{});
  EXPECT_TRUE(SocketConnection::FindConnection(L"", port));
  EXPECT_EQ(Ask("tcp-stop " + p), Lines{});
  EXPECT_FALSE(SocketConnection::FindConnection(L"", port));
  EXPECT_TRUE(started->IsStopped());

  // A number that does not parse is port 0.
  EXPECT_EQ(Ask("tcp-start --port=0"), Lines{});
  registered.emplace_back(SocketConnection::GetConnection(L"", 0), L"");
  EXPECT_TRUE(SocketConnection::FindConnection(L"", 0));
  EXPECT_EQ(Ask("tcp-stop abc"), Lines{});
  EXPECT_FALSE(SocketConnection::FindConnection(L"", 0));

  for (const auto& [line, expected] : std::vector<std::pair<std::string, int32_t>>{
           {"debug 2", 2}, {"debug x", 0}, {"debug -1", -1}, {"debug 3abc", 3}}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Ask(line), Lines{});
    EXPECT_EQ(debug::GetLevel(), expected);
  }

  // A console may stop its own link: its peer is let go.
  EXPECT_EQ(Ask("use"), (Lines{"Please add device to use as argument", ""}));
  peer->Write("tcp-stop " + std::to_string(link->GetListeningPort()) + "\n");
  EXPECT_TRUE(peer->WaitClosed());
  EXPECT_TRUE(link->IsStopped());
}

// With binary messages the console runs every command but answers nothing.
TEST_F(StreamReaderTest, BinaryLinksRunCommandsWithoutAnswers) {
  Serve(MessageType::Binary);
  LogWaiter log(1);
  // Lines run in order: once the last one is read the others have run.
  peer->Write("help\nuse -s\nuse\nstart samples ADC\nlast\n");
  ASSERT_TRUE(log.WaitFor("Remote input line: last"));
  EXPECT_EQ(link->GetFilter().forwardSamples, SamplingType::ADC);
  link->Received(L"COM5", std::vector<uint8_t>{'Z'});
  EXPECT_EQ(peer->ReadBytes(1), "Z");
}

}  // namespace stream_reader_test
}  // namespace velmora
