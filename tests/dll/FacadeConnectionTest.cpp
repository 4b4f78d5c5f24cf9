// The facade against live connections: a simulated gateway with its nodes at
// the far end of an external byte pipe, answering on its own thread, and
// native logs replayed as data sources, all on the library's real threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "data/BinaryConverter.h"
#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/command/LoggingCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConvertFileSettings.h"
#include "dll/LogColumnsSource.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/SourceRegistry.h"
#include "io/logger/LogReader.h"
#include "io/logger/VmlogWriter.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace facade_connection_test {

using test::RecordingListener;
using test::SimulatedGateway;
using Kind = RecordingListener::Kind;
using Events = RecordingListener::Events;
using State = SimulatedGateway::State;

constexpr uint32_t kNode = 5;
constexpr uint32_t kOtherNode = 6;
constexpr uint64_t kSerialNr = 0x1122334455667788ULL;

size_t Opened(const Events& events) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == Kind::Status && e.open && e.text == L"opened";
  }));
}

bool HasService(const Events& events, uint32_t node, uint8_t type) {
  return std::any_of(events.begin(), events.end(), [&](const auto& e) {
    return e.kind == Kind::Service && e.node == node && e.response &&
           e.response->GetGroup() == ServiceGroup::Device && e.response->GetType() == type;
  });
}

// Command responses of a group and type that reached the listener from a node.
size_t Responses(const Events& events, uint32_t node, VelmoraCommandGroups group, uint32_t type) {
  size_t n = 0;
  for (const auto& e : events) {
    if (e.kind != Kind::Decoded || e.node != node || !e.commands) continue;
    n += static_cast<size_t>(
        std::count_if(e.commands->begin(), e.commands->end(), [&](const VelmoraCommands& c) {
          return c.GetIsResponse() && c.GetGroup() == group && c.GetType() == type;
        }));
  }
  return n;
}

// The identity records of a node as a native log carries them.
DeviceInfo LoggedIdentity(uint32_t id) {
  const std::vector<uint8_t> version = {0x05, static_cast<uint8_t>((6 << 3) | 1), 1, 2,
                                        static_cast<uint8_t>(id)};
  const std::vector<uint8_t> serial = {0, 0, 0, 0, 0, 0x30, 0, static_cast<uint8_t>(id)};
  return DeviceInfo(id, DeviceConnection::Serial, ServiceResponseGetVersion(version, 0, 5),
                    ServiceResponseGetSerialNr(serial, 0, 8));
}

class FacadeConnection : public ::testing::Test {
protected:
  void TearDown() override {
    LogReader::RemoveAll();
    EXPECT_TRUE(ConnectionHandler::RemoveAll());
  }

  // Opens `name` on `gw` through the facade; its listener sees everything.
  void Open(const std::wstring& name, const std::shared_ptr<SimulatedGateway>& gw) {
    ConnectionAddListener(listener, name);
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(name, gw)));
    const auto reader = ConnectionHandler::GetSettings(name).Link<ExternalConnSettings>().reader;
    ASSERT_TRUE(reader);
    gw->Attach(reader);
  }
  // The node's identity has arrived and the Listen thread has handed it to
  // the transformer.
  bool Validated(uint32_t node) {
    const bool answered = listener->WaitFor([&](const Events& events) {
      return HasService(events, node, 2) && HasService(events, node, 3);
    });
    test::DrainIoThread(AsyncThread::Listen);
    return answered;
  }
  // A native log of `node`: its identity and a configuration of rate `freq`.
  std::wstring NodeLog(const std::string& name, uint32_t node, uint16_t freq) {
    VelmoraConfig config;
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = freq;
    config.AddConfig(global);
    std::vector<uint8_t> bytes = {'V', 'M', 'L', 'O', 'G'};
    for (const auto& r : {VmlogWriter::CreateDeviceInfoRecords(node, LoggedIdentity(node), false),
                          VmlogWriter::CreateConfigRecord(node, config, false)}) {
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    const std::wstring path = dir.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  // Replays the log at once (read to its end) so its transformer knows it.
  static void Replay(const std::wstring& file) {
    ASSERT_TRUE(ReplayUpdate(LogReaderSettings(file, 5000, false, LogFileType::ByName)));
    ReplayGetSamples(file, 1000);
    ASSERT_FALSE(ReplayIsActive(file));
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::TempDir dir;
  const std::wstring port = L"pipe";
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(FacadeConnection, ConnectUpdateAndRemove) {
  EXPECT_FALSE(ConnectionFind(port));
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(port, gateway);
  EXPECT_TRUE(ConnectionFind(port));
  ASSERT_TRUE(listener->WaitFor([](const Events& e) { return Opened(e) == 1; }));

  // The same name again: the link takes the new settings, no second link.
  const auto link = ConnectionHandler::GetConnection(port);
  ConnectionSettings changed = ConnectionHandler::GetSettings(port);
  changed.lastOpened = L"yesterday";
  EXPECT_TRUE(ConnectionUpdate(changed));
  EXPECT_EQ(ConnectionHandler::GetConnection(port), link);
  EXPECT_EQ(ConnectionHandler::GetSettings(port).lastOpened, L"yesterday");

  // A type without a link is refused.
  log.Clear();
  EXPECT_FALSE(ConnectionUpdate(ConnectionSettings(L"odd", ConnectionType::Unset)));
  EXPECT_TRUE(log.Contains("Unknown or unsupported ConnectionType"));
  EXPECT_FALSE(ConnectionFind(L"odd"));

  EXPECT_TRUE(ConnectionRemove(port));
  EXPECT_FALSE(ConnectionFind(port));
  ASSERT_TRUE(listener->WaitFor([](const Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Status && !e.open && e.text == L"stopped";
    });
  }));
  EXPECT_TRUE(ConnectionRemove(port)) << "gone already";
  EXPECT_TRUE(GetNodeIDs(port).empty());
}

// A listener for all ports hears every connection, also one opened later; a
// listener for a name hears nothing until a connection of that name opens,
// and only that first one.
TEST_F(FacadeConnection, ListenersForAllPortsAndForANameNotYetConnected) {
  auto all = std::make_shared<RecordingListener>();
  auto named = std::make_shared<RecordingListener>();
  ConnectionAddListener(all, L"");
  ConnectionAddListener(named, L"later");

  auto otherGateway = std::make_shared<SimulatedGateway>();
  otherGateway->AddNode(test::SimulatedNodeSpec(kOtherNode));
  Open(L"other", otherGateway);
  ASSERT_TRUE(all->WaitFor([](const Events& e) { return Opened(e) == 1; }));
  ASSERT_TRUE(Validated(kOtherNode));
  EXPECT_EQ(named->All().size(), 0u) << "no connection of its name yet";

  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(L"later", gateway);
  ASSERT_TRUE(named->WaitFor([](const Events& e) { return Opened(e) == 1; }));
  ASSERT_TRUE(named->WaitFor([](const Events& e) { return HasService(e, kNode, 3); }));
  ASSERT_TRUE(all->WaitFor([](const Events& e) { return Opened(e) == 2; }));
  for (const auto& e : named->All()) EXPECT_EQ(e.port, L"later");

  // A second connection of the name does not take the listener again.
  EXPECT_TRUE(ConnectionRemove(L"later"));
  auto thirdGateway = std::make_shared<SimulatedGateway>();
  thirdGateway->AddNode(test::SimulatedNodeSpec(kNode));
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(L"later", thirdGateway)));
  thirdGateway->Attach(
      ConnectionHandler::GetSettings(L"later").Link<ExternalConnSettings>().reader);
  ASSERT_TRUE(all->WaitFor([](const Events& e) { return Opened(e) == 3; }));
  ASSERT_TRUE(all->WaitFor([](const Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
             return e.kind == Kind::Service && e.port == L"later" && e.response->GetType() == 3;
           }) == 2;
  }));
  test::DrainIoThread(AsyncThread::Serial);
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(Opened(named->All()), 1u);

  // Removed from all ports, it hears nothing more, not even a new link.
  ConnectionRemoveListener(all, L"");
  const size_t heard = all->All().size();
  auto fourthGateway = std::make_shared<SimulatedGateway>();
  fourthGateway->AddNode(test::SimulatedNodeSpec(kNode));
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(L"fourth", fourthGateway)));
  ConnectionAddListener(listener, L"fourth");
  fourthGateway->Attach(
      ConnectionHandler::GetSettings(L"fourth").Link<ExternalConnSettings>().reader);
  ASSERT_TRUE(Validated(kNode));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(all->All().size(), heard);
}

TEST_F(FacadeConnection, NodeIdsConfigurationRatesAndIdentity) {
  test::SimulatedNodeSpec spec(kNode);
  spec.serialNr = kSerialNr;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 400;
  spec.config.AddConfig(std::make_shared<RadioConfig>());
  spec.config.AddConfig(global);
  gateway->AddNode(spec);
  Open(port, gateway);
  ASSERT_TRUE(Validated(kNode));
  ASSERT_TRUE(listener->WaitFor([&](const Events&) { return !GetNodeIDs(port).empty(); }));

  EXPECT_EQ(GetNodeIDs(port), std::vector<uint32_t>{kNode});
  EXPECT_EQ(GetConfiguration(port, kNode).GetGlobalSamplingConfig().freq, 400);
  EXPECT_FALSE(GetConfiguration(port, kOtherNode).HasConfigs());
  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  EXPECT_EQ(GetSamplingFrequency(port, kNode, ConfigType::GlobalSamplingConfig, 0, -1),
            transformer->getSamplingFrequency(kNode, ConfigType::GlobalSamplingConfig, 0, -1));
  EXPECT_GT(GetSamplingFrequency(port, kNode, ConfigType::GlobalSamplingConfig, 0, -1), 0.0);
  EXPECT_EQ(GetSamplingFrequency(port, kOtherNode, ConfigType::GlobalSamplingConfig, 0, -1), -1.0);
  const DeviceInfo info = GetDeviceInfo(port, kNode);
  EXPECT_EQ(info.serialNr, kSerialNr);
  EXPECT_EQ(info.hardwareID, ServiceHardwareTypeID::Tarsyn3D);
  EXPECT_EQ(info.GetAddressingID(), kNode);
}

// A replay is found with or without "log:"; its samples, if any, are kept
// under the "log:" name only.
TEST_F(FacadeConnection, AReplayIsFoundByItsFileName) {
  const std::wstring file = NodeLog("run.vmlog", 9, 250);
  Replay(file);
  for (const std::wstring& name : {file, L"log:" + file}) {
    SCOPED_TRACE(utils::wstr2str(name));
    EXPECT_EQ(GetNodeIDs(name), std::vector<uint32_t>{9});
    EXPECT_EQ(GetConfiguration(name, 9).GetGlobalSamplingConfig().freq, 250);
    EXPECT_EQ(GetDeviceInfo(name, 9).GetNodeID(), 9u);
    EXPECT_EQ(GetDeviceInfo(name, 9).GetAddressingID(), 9u);
  }
  EXPECT_EQ(GetSamplingFrequency(file, 9, ConfigType::GlobalSamplingConfig, 0, -1),
            LogReader::getTransformer(file)->getSamplingFrequency(
                9, ConfigType::GlobalSamplingConfig, 0, -1));
  ReplayRemove(file);
  EXPECT_TRUE(GetNodeIDs(file).empty());
}

// A paced replay keeps its samples under its "log:" name only: the data
// functions take the name as it is.
TEST_F(FacadeConnection, AReplaysSamplesAreBufferedUnderItsLogName) {
  test::ManualClock clock(AsyncThread::Replay);
  // A CSV log of node 9: a legend, then twelve rows 10 ms apart.
  std::string text = "timestamp,node-id,ax,ay,az\n";
  for (int i = 1; i <= 12; ++i)
    text += std::to_string(0.01 * i) + ",9," + std::to_string(i) + ",0,1\n";
  const std::wstring file = dir.File("paced.csv");
  test::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_TRUE(ReplayUpdate(LogReaderSettings(file, 1000, true, LogFileType::ByName)));
  for (int i = 0; i < 1000 && ReplayIsActive(file); ++i)
    clock.Advance(std::chrono::milliseconds(5));
  ASSERT_FALSE(ReplayIsActive(file));

  uint32_t lost = 0, received = 0;
  DataGetStats(file, 9, lost, received);
  EXPECT_EQ(received, 0u) << "untouched: no buffer under the bare file name";
  EXPECT_TRUE(DataGetSamples(file, 9, 100, false).empty());
  DataGetStats(L"log:" + file, 9, lost, received);
  EXPECT_EQ(received, 12u);
  EXPECT_EQ(DataGetSamples(L"log:" + file, 9, 100, false).size(), 12u);
  EXPECT_EQ(GetDeviceInfo(file, 9).GetNodeID(), 9u) << "the lookups add the prefix";
  DataBuffer::Remove(L"");
}

// A name that is both a connection and a replay answers from the
// connection; ClearNodeIDs clears both.
TEST_F(FacadeConnection, ClearNodeIdsOfANameThatIsAConnectionAndAReplay) {
  const std::wstring file = NodeLog("both.vmlog", 9, 250);
  const std::wstring name = L"log:" + file;
  Replay(file);
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(name, gateway);
  ASSERT_TRUE(Validated(kNode));
  ASSERT_TRUE(listener->WaitFor([&](const Events&) { return !GetNodeIDs(name).empty(); }));
  EXPECT_EQ(GetNodeIDs(name), std::vector<uint32_t>{kNode});
  // Without the prefix only the replay has the name.
  EXPECT_EQ(GetNodeIDs(file), std::vector<uint32_t>{9});
  const auto connection = ConnectionHandler::getTransformer(name);
  const auto replay = LogReader::getTransformer(file);
  ASSERT_TRUE(connection && replay);

  // The node goes quiet, so nothing it says brings it back meanwhile.
  gateway->SetSilent(true);
  ClearNodeIDs(name, {kNode, 9}, true);  // the validators' records only
  EXPECT_EQ(connection->getNodeIDs(), std::vector<uint32_t>{kNode});
  EXPECT_EQ(replay->getNodeIDs(), std::vector<uint32_t>{9});

  const std::vector<uint32_t> nodes = {kNode, 9};
  ClearNodeIDs(name, nodes, false);
  EXPECT_EQ(nodes, (std::vector<uint32_t>{kNode, 9})) << "the list is not changed";
  EXPECT_TRUE(connection->getNodeIDs().empty());
  EXPECT_TRUE(replay->getNodeIDs().empty());
  EXPECT_FALSE(GetConfiguration(name, kNode).HasConfigs());
}

// Configurations and commands go through the connection's validator and
// reach the nodes; node 0xFFFF reaches every node; the nodes' responses come
// back to the listeners.
TEST_F(FacadeConnection, ConfigurationsCommandsAndServiceRequestsReachTheNodes) {
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  gateway->AddNode(test::SimulatedNodeSpec(kOtherNode));
  Open(port, gateway);
  ASSERT_TRUE(Validated(kNode));
  ASSERT_TRUE(Validated(kOtherNode));

  VelmoraConfig radio;
  radio.AddConfig(std::make_shared<RadioConfig>());
  EXPECT_TRUE(SendConfiguration(port, radio, kNode));
  ASSERT_TRUE(gateway->WaitFor([](const State& s) { return s.configsWritten.count(kNode) == 1; }));
  EXPECT_TRUE(
      gateway->Snapshot().configsWritten.at(kNode).front().HasConfig(ConfigType::RadioConfig));
  EXPECT_EQ(gateway->Snapshot().configsWritten.count(kOtherNode), 0u);
  EXPECT_TRUE(SendConfiguration(port, radio, TransformSample::kAllNodes));
  ASSERT_TRUE(gateway->WaitFor([](const State& s) {
    return s.configsWritten.count(kNode) == 1 && s.configsWritten.at(kNode).size() == 2 &&
           s.configsWritten.count(kOtherNode) == 1 && s.configsWritten.at(kOtherNode).size() == 1;
  }));

  const VelmoraCommands command(std::make_shared<LoggingGetFirstRequest>());
  EXPECT_TRUE(SendCommand(port, command, TransformSample::kAllNodes));
  for (const uint32_t node : {kNode, kOtherNode}) {
    SCOPED_TRACE(node);
    ASSERT_TRUE(listener->WaitFor([&](const Events& e) {
      return Responses(e, node, VelmoraCommandGroups::Logging, LoggingGetFirst) == 1;
    }));
    const auto commands = gateway->Snapshot().commands.at(node);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const VelmoraCommands& c) {
                              return c.GetGroup() == VelmoraCommandGroups::Logging &&
                                     c.GetType() == LoggingGetFirst;
                            }),
              1);
  }

  const auto versionAnswers = [](const Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Service && e.node == kOtherNode && e.response->GetType() == 3;
    });
  };
  const auto before = versionAnswers(listener->All());
  EXPECT_TRUE(SendServiceRequest(
      port, ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V1, {}), kOtherNode));
  ASSERT_TRUE(listener->WaitFor([&](const Events& e) { return versionAnswers(e) == before + 1; }));

  EXPECT_FALSE(SendConfiguration(L"elsewhere", radio, kNode));
  EXPECT_FALSE(SendCommand(L"elsewhere", command, TransformSample::kAllNodes));
  EXPECT_FALSE(SendServiceRequest(
      L"elsewhere", ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V1, {}), kNode));
}

// The connection's logging: the file it would use, started and stopped
// through the facade; for another name the settings' own file name.
TEST_F(FacadeConnection, LoggingUpdateAndTheFileName) {
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(port, gateway);
  LogWriterSettings settings;
  settings.fileSettings = LogWriterFileSettings(
      true, dir.File("pipe.vmlog"), ExistBehaviour::AutoNumber, L"", LogFileType::ByName);
  const std::wstring planned = LoggingCheckFileName(port, settings);
  EXPECT_EQ(planned, LoggingCheckFileName(L"elsewhere", settings));
  EXPECT_FALSE(std::filesystem::exists(planned));

  ASSERT_TRUE(LoggingUpdate(port, settings));
  EXPECT_TRUE(std::filesystem::exists(planned));
  EXPECT_EQ(LoggingCheckFileName(port, settings), planned) << "the running writer's file";
  // Another name gets a fresh name beside the file that now exists.
  const std::wstring fresh = LoggingCheckFileName(L"elsewhere", settings);
  EXPECT_NE(fresh, planned);
  EXPECT_FALSE(std::filesystem::exists(fresh));

  settings.fileSettings.enableLogging = false;
  EXPECT_TRUE(LoggingUpdate(port, settings));
  EXPECT_FALSE(LoggingUpdate(port, settings)) << "no writer left to stop";
  EXPECT_FALSE(LoggingUpdate(L"elsewhere", settings));
}

// Holds a conversion's worker at its "Writing file..." report, when its
// transformer knows every node of the file, until released; notes its end.
class ConversionGate : public StreamListener {
public:
  explicit ConversionGate(std::wstring file) : file_(std::move(file)) {}
  void ProgressUpdate(const std::wstring& port, uint32_t, ProgressUpdateType type, int32_t,
                      const std::wstring& text) const override {
    if (type != ProgressUpdateType::Conversion || port != file_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (text == L"Finished.") {
      finished_ = true;
      changed_.notify_all();
      return;
    }
    if (text != L"Writing file...") return;
    held_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
  }
  bool WaitHeld() const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
  }
  bool WaitFinished() const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return finished_; });
  }
  void Release() const {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

private:
  std::wstring file_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool held_ = false;
  mutable bool released_ = false;
  mutable bool finished_ = false;
};

// One name that is a live connection, a running conversion and a replay:
// the facade answers from the connection, then, once it is removed, from
// the conversion, and once that ends, from the replay. Each kind knows
// another node, so the answer tells which kind gave it.
TEST_F(FacadeConnection, ANameThatIsLiveConvertedAndReplayedAnswersInThatOrder) {
  const std::wstring file = NodeLog("three.vmlog", 9, 250);
  Replay(file);
  NodeLog("three.vmlog", 7, 100);  // what the conversion reads: another node
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(file, gateway);
  ASSERT_TRUE(Validated(kNode));
  ASSERT_TRUE(listener->WaitFor([&](const Events&) { return !GetNodeIDs(file).empty(); }));

  const auto gate = std::make_shared<ConversionGate>(file);
  ConnectionAddListener(gate, L"");
  struct Ungate {
    std::shared_ptr<ConversionGate> gate;
    std::wstring file;
    ~Ungate() {
      gate->Release();
      ConnectionRemoveListener(gate, L"");
      ConvertFileStop(file);
    }
  } ungate{gate, file};
  ConvertFileSettings settings;
  settings.validateFileSettings.validateHeader = true;
  settings.logWriterSettings.fileSettings = LogWriterFileSettings(
      true, dir.File("three.csv"), ExistBehaviour::Overwrite, L"", LogFileType::ByName);
  std::wstring output;
  ASSERT_TRUE(ConvertFileStart(file, settings, output));
  ASSERT_TRUE(gate->WaitHeld());
  ASSERT_TRUE(ConvertFileIsActive(file));

  const auto live = ConnectionHandler::getTransformer(file);
  const auto converter = BinaryConverter::FindConverter(file);
  ASSERT_TRUE(converter);
  const auto converted = converter->getTransformer();
  const auto replayed = LogReader::getTransformer(file);
  ASSERT_TRUE(live && converted && replayed);
  EXPECT_EQ(SourceRegistry::All(file), (std::vector{live, converted, replayed}));

  const auto lookup = LogColumnsSource::GetDefault();
  ASSERT_TRUE(lookup);
  const auto frequency = [&](uint32_t node) {
    return GetSamplingFrequency(file, node, ConfigType::GlobalSamplingConfig, 0, -1);
  };
  // Each step: the node the facade and the process-wide lookup (dead
  // reckoning, TCP forwarding) answer with, and the rates they give of the
  // conversion's node 7 and the replay's node 9 (-1: not the answering kind).
  struct Step {
    const char* what;
    uint32_t node;
    double node7, node9;
  };
  const auto check = [&](const Step& step) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(GetNodeIDs(file), std::vector<uint32_t>{step.node});
    EXPECT_EQ(lookup->GetNodeIDs(file), std::vector<uint32_t>{step.node});
    EXPECT_EQ(frequency(7), step.node7);
    EXPECT_EQ(frequency(9), step.node9);
  };
  check({"live", kNode, -1.0, -1.0});

  ASSERT_TRUE(ConnectionRemove(file));
  check({"conversion", 7, 100.0, -1.0});
  EXPECT_TRUE(lookup->ConvertFileIsActive(file));

  gate->Release();
  ASSERT_TRUE(gate->WaitFinished());
  EXPECT_FALSE(ConvertFileIsActive(file));
  EXPECT_FALSE(lookup->ConvertFileIsActive(file));
  check({"replay", 9, -1.0, 250.0});
  EXPECT_EQ(SourceRegistry::All(file), std::vector{replayed});
}

}  // namespace facade_connection_test
}  // namespace velmora
