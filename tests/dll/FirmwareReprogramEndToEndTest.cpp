// Firmware reprogramming end to end: FirmwareReprogram through the facade's
// node access, over an external byte pipe to a simulated gateway whose nodes
// take the reprogramming messages, keep their own copy of the image and
// answer as nodes do; the answers come back through the protocol stack as
// reprogramming responses to the handler's listener, and the reports reach
// the test's listener as a GUI gets them.
//
// The handler's 200 ms ticks run on the test's manual clock, stepped a tick
// at a time; between two ticks the test lets every thread of the exchange
// settle (the gateway idle, the listener thread drained), so each tick sees
// what a node would have answered by then. One test runs a short run on the
// steady clock's timer of the "Serial" I/O thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "data/ServiceMessage.h"
#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/FirmwareUpdate.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "io/QDPConnection.h"
#include "io/RRPHandler.h"
#include "io/RRPstreamListener.h"
#include "io/headers/RRPHeader.h"
#include "support/ConnectionKit.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/FwuWriter.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedFlash.h"
#include "support/SimulatedGateway.h"
#include "support/SimulatedReprogramming.h"
#include "support/TempDir.h"

namespace velmora {
namespace firmware_reprogram_end_to_end_test {

using test::RecordingListener;
using test::SimulatedGateway;
using test::SimulatedReprogramming;
using Kind = RecordingListener::Kind;
using Reply = SimulatedReprogramming::Reply;
using Rrp = RemoteReprogrammingProtocolHeader;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint32_t kNode = 5;
constexpr uint32_t kOtherNode = 6;

HexSegment Segment(uint8_t kind, uint32_t address, Bytes data) {
  HexSegment s;
  s.kind = kind;
  s.address = address;
  s.data = std::move(data);
  return s;
}

// One target: a loader (start address, then its first data segment) and a
// firmware image of `firmwareBytes` at 0x8000 (none when 0).
TargetComponent Target(uint32_t target, size_t firmwareBytes, uint32_t updateTime,
                       const std::string& name = "") {
  TargetComponent t;
  t.target = target;
  t.version = 0x10000;
  t.pca = 0x123456;
  t.name = name;
  t.updateTime = updateTime;
  t.loaderImage.segments = {Segment(5, 0, {0x10, 0x11, 0x12, 0x13}),
                            Segment(0, 0x100, {0x20, 0x21})};
  if (firmwareBytes > 0) {
    t.firmwareImage.segments = {Segment(0, 0x8000, test::PatternBytes(firmwareBytes, 0x30))};
  }
  return t;
}

FirmwareUpdateFile Package(std::vector<TargetComponent> targets) {
  FirmwareUpdateFile p;
  p.packageVersion = 0x10800;
  p.formatVersion = 0x10800;
  p.hardwareType = 6;  // the simulated node's hardware
  p.firmwareID = 0xFFFFFFFF;
  p.revisionMask = 0xFFFFFFFF;
  p.packageKind = 7;
  p.targets = std::move(targets);
  return p;
}

struct Progress {
  uint32_t node;
  int type;
  std::wstring text;
  bool success;
};

class FirmwareEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    FlashAPI::ResetShutdown();
    ConnectionHandler::AddListener(L"", listener);
  }
  void TearDown() override {
    FirmwareRemoveAll();
    FlashAPI::RemoveAll(port);
    ConnectionHandler::RemoveListener(L"", listener);
  }

  // Opens the pipe to the gateway with nodes `ids` (each with its own
  // reprogramming side) and waits until every node is known.
  void Open(std::vector<uint32_t> ids = {kNode}, bool routed = false) {
    for (uint32_t id : ids) {
      test::SimulatedNodeSpec spec(id, routed);
      spec.config = test::QuietNodeConfig();
      spec.flash = flash;
      spec.reprogramming = std::make_shared<SimulatedReprogramming>();
      nodes[id] = spec.reprogramming;
      gateway->AddNode(spec);
    }
    ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(port, gateway)));
    // The link's first connect is due on the same clock as the ticks.
    if (clock) clock->Advance(QDPConnection::kOpenDelay);
    reader = test::AttachGateway(port, *gateway, *listener, ids);
    ASSERT_TRUE(reader);
    Settle();
  }

  std::wstring Write(const FirmwareUpdateFile& package) {
    const std::wstring path = dir.File("p" + std::to_string(++files) + ".fwu");
    test::WriteFileBytes(path, test::WriteFwu(package).bytes);
    return path;
  }
  static FirmwareSettings Settings(const std::wstring& file) {
    FirmwareSettings s;
    s.file = file;
    return s;
  }

  // Starts a reprogramming run through the facade and returns its handler
  // once the start routine has run.
  std::shared_ptr<RRPHandler> Reprogram(const FirmwareSettings& settings, uint32_t node = kNode) {
    FirmwareReprogram(port, node, settings);
    auto h = RRPHandler::Find(port, node);
    EXPECT_TRUE(h);
    if (h) h->JoinStart();
    return h;
  }

  // Until nothing moves: the gateway has handled all it was sent, and the
  // listener thread has handed on every answer, which the handler takes on
  // its strand of "Serial" (an answer may send the next block, so round
  // again until the gateway has had nothing new).
  void Settle() {
    auto before = gateway->WaitIdle();
    ASSERT_TRUE(before) << "the gateway did not settle";
    for (;;) {
      test::DrainIoThread(AsyncThread::Listen);
      test::DrainIoThread(AsyncThread::Serial);
      const auto now = gateway->WaitIdle();
      ASSERT_TRUE(now) << "the gateway did not settle";
      if (*now == *before) return;
      before = now;
    }
  }

  // What the far end does between two ticks: a node that dropped the link
  // has the link closed, a node that applied another target says so once its
  // handler waits for it, and a reopened link gets the gateway's answers.
  void BetweenTicks() {
    for (const auto& [id, side] : nodes) {
      if (side->TakeLinkDrop()) DropLink();
      const auto h = RRPHandler::Find(port, id);
      if (reportUpdated && h && h->State() == 14) {
        if (const auto updated = side->TakeUpdated()) {
          gateway->SendReprogramming(id, updated->msgType, updated->value);
        }
      }
    }
    if (auto now = ConnectionHandler::GetSettings(port).LinkOr<ExternalConnSettings>().reader;
        now && now != reader) {
      reader = now;
      gateway->Rebind(reader);
      ++rebinds;
    }
    if (beforeTick) beforeTick();
    Settle();
  }

  // Closes the link and waits until its listeners have heard so: the close
  // runs on the link's own time, not on the handler's ticks. On the manual
  // clock that time is let pass here; every Tick leaves the time 100 ms past
  // the tick it ran, so the close delay moves no handler's tick.
  void DropLink() {
    const size_t closed = StatusCount(false);
    ConnectionRemove(port);
    if (clock) clock->Advance(QDPConnection::kCloseDelay);
    ASSERT_TRUE(WaitStatus(false, closed + 1));
  }
  bool WaitStatus(bool open, size_t count) const {
    return listener->WaitFor([&](const RecordingListener::Events& events) {
      return StatusCount(events, open) >= count;
    });
  }

  // While the node restarts, the handler has closed the direct link; the
  // link reports that on its own time (waited for here), so the notice
  // reaches the handler while it counts down (state 13).
  void FollowRestart() {
    const auto h = RRPHandler::Find(port, kNode);
    if (h && h->State() == 13) {
      ASSERT_TRUE(WaitStatus(false, 1));
    }
  }

  // One tick's time on the manual clock: each registered handler whose tick
  // is due ticks once (in steps of the shortest pace, so no due tick is
  // stepped over).
  void Tick() { clock->Advance(RRPHandler::kTick, 100ms); }

  // Ticks until `done` holds.
  bool Drive(const std::function<bool()>& done, int maxTicks = 3000) {
    for (int i = 0; i < maxTicks; ++i) {
      Settle();
      BetweenTicks();
      if (done()) return true;
      Tick();
    }
    Settle();
    return done();
  }
  bool DriveToEnd(int maxTicks = 3000) {
    return Drive([] { return RRPHandler::Count() == 0; }, maxTicks);
  }

  std::vector<Progress> Reports() const {
    std::vector<Progress> out;
    for (const auto& e : listener->Of(Kind::Service)) {
      const auto p = std::dynamic_pointer_cast<RRPProgress>(e.response);
      if (p) out.push_back({e.node, static_cast<int>(p->type), p->message, p->success});
    }
    return out;
  }
  std::vector<std::wstring> TextsOf(int type, uint32_t node = kNode) const {
    std::vector<std::wstring> texts;
    for (const auto& r : Reports()) {
      if (r.type == type && r.node == node) texts.push_back(r.text);
    }
    return texts;
  }
  bool HasReport(int type, const std::wstring& text, uint32_t node = kNode) const {
    const auto texts = TextsOf(type, node);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The reprogramming message types a node got, in order.
  static std::vector<uint8_t> TypesOf(const SimulatedReprogramming::Log& log) {
    std::vector<uint8_t> types;
    for (const auto& [type, payload] : log.messages) types.push_back(type);
    return types;
  }
  size_t StatusCount(bool open) const { return StatusCount(listener->All(), open); }
  size_t StatusCount(const RecordingListener::Events& events, bool open) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Status && e.port == port && e.open == open;
    }));
  }

  test::IoThreadsGuard threads;
  // Installed before anything that reads the clock is made, gone after.
  std::optional<test::ManualClock> clock{std::in_place};
  test::LogCapture log{0};
  test::TempDir dir;
  int files = 0;
  const std::wstring port = L"fw-" + [] {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::wstring(name.begin(), name.end());
  }();
  bool reportUpdated = true;
  std::function<void()> beforeTick;
  std::map<uint32_t, std::shared_ptr<SimulatedReprogramming>> nodes;
  std::shared_ptr<test::SimulatedFlash> flash = std::make_shared<test::SimulatedFlash>();
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<ExternalConnReader> reader;
  int rebinds = 0;  // links reopened with the gateway's pipe
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

const std::vector<uint8_t> kFullRun = {Rrp::LOCK_FLASH,    Rrp::SET_TARGET, Rrp::FIRMWARE_DATA,
                                       Rrp::FIRMWARE_DATA, Rrp::VERIFY_CRC, Rrp::RUN_LOADER};

TEST_F(FirmwareEndToEnd, MainTargetRunLeavesTheImageOnTheNodeAndCountsDown) {
  Open();
  const auto package = Package({Target(0, 3000, 2)});
  // The link's close notice comes while the handler counts down, and must
  // not end the run.
  beforeTick = [&] { FollowRestart(); };
  auto h = Reprogram(Settings(Write(package)));
  ASSERT_TRUE(h);
  ASSERT_TRUE(DriveToEnd());

  const auto node = nodes[kNode]->Snapshot();
  EXPECT_EQ(TypesOf(node), kFullRun);
  // The node's copy of the image is the package's segment, and the target
  // header it asked for (answering the lock with a code) came first.
  ASSERT_EQ(node.images.count(0), 1u);
  EXPECT_EQ(
      node.images.at(0),
      (std::map<uint32_t, Bytes>{{0x8000, package.targets[0].firmwareImage.segments[0].data}}));
  EXPECT_FALSE(node.malformed);
  EXPECT_EQ(node.targetHeader, (Bytes{0xFF, 0x12, 0x34, 0x56}));
  EXPECT_EQ(node.checksMatched, 1u);
  EXPECT_EQ(node.loaderInfo, (Bytes{0x10, 0x11, 0x12, 0x13, 0x20, 0x21}));
  EXPECT_EQ(TextsOf(0), std::vector<std::wstring>{L"Validating and Reprogramming..."});
  EXPECT_TRUE(HasReport(13, L"OK"));
  EXPECT_EQ(TextsOf(14), (std::vector<std::wstring>{L"50%", L"100%", L"CRC valid", L"OK"}));
  EXPECT_EQ(TextsOf(15), (std::vector<std::wstring>{L"Reprogramming component main...",
                                                    L"Updating...", L"1s", L"0s", L"OK"}));
  EXPECT_TRUE(TextsOf(16).empty());
  // The direct link was closed while the node restarted, and reopened with
  // the same pipe.
  EXPECT_EQ(StatusCount(false), 1u);
  EXPECT_TRUE(ConnectionFind(port));
  EXPECT_EQ(rebinds, 1);
}

TEST_F(FirmwareEndToEnd, OtherTargetKeepsTheLinkAndCountsSevenAfterItsNotice) {
  Open();
  nodes[kNode]->SetLockAnswersWithCode(false);  // a node that takes no target header
  const auto package = Package({Target(2, 100, 3, "radio")});
  auto h = Reprogram(Settings(Write(package)));
  ASSERT_TRUE(h);
  ASSERT_TRUE(DriveToEnd());
  const auto node = nodes[kNode]->Snapshot();
  EXPECT_TRUE(node.targetHeader.empty());
  EXPECT_EQ(node.messages[1].second, Bytes{2});  // SET_TARGET
  ASSERT_EQ(node.images.count(2), 1u);
  EXPECT_EQ(node.images.at(2).at(0x8000), package.targets[0].firmwareImage.segments[0].data);
  EXPECT_EQ(TextsOf(15),
            (std::vector<std::wstring>{L"Reprogramming component radio...", L"radio updated", L"7s",
                                       L"6s", L"5s", L"4s", L"3s", L"2s", L"1s", L"OK"}));
  EXPECT_EQ(StatusCount(false), 0u);
}

TEST_F(FirmwareEndToEnd, RefusalsReportTheirStateAndCodeThenUnlock) {
  Open();
  struct Case {
    uint8_t refused;
    uint8_t code;
    std::wstring text;
  } cases[] = {
      {Rrp::LOCK_FLASH, 3, L"Error (Can't access flash) (7 - 3)"},
      {Rrp::FIRMWARE_DATA, 0, L"Error (9)"},
      {Rrp::VERIFY_CRC, 2, L"Error CRC invalid (10 - 2)"},
  };
  const std::wstring file = Write(Package({Target(0, 100, 1)}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const size_t before = nodes[kNode]->Snapshot().messages.size();
    nodes[kNode]->SetReply(c.refused, Reply::Refuse, c.code);
    auto h = Reprogram(Settings(file));
    ASSERT_TRUE(h);
    ASSERT_TRUE(DriveToEnd());
    nodes[kNode]->SetReply(c.refused, Reply::Answer);
    const auto node = nodes[kNode]->Snapshot();
    const std::vector<uint8_t> types = TypesOf(node);
    const std::vector<uint8_t> run(types.begin() + static_cast<std::ptrdiff_t>(before),
                                   types.end());
    EXPECT_TRUE(HasReport(14, c.text));
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.back(), Rrp::UNLOCK_FLASH);
    EXPECT_EQ(std::count(run.begin(), run.end(), Rrp::RUN_LOADER), 0);
    EXPECT_FALSE(node.locked);
    EXPECT_TRUE(node.images.empty());
  }
}

TEST_F(FirmwareEndToEnd, SilenceEndsTheComponentWithTheStatesTimeout) {
  struct Case {
    uint8_t silent;  // the message left unanswered (0: none)
    uint32_t target;
    std::wstring text;
  } cases[] = {
      {Rrp::LOCK_FLASH, 0, L"Uploading timeout (7)"},
      {Rrp::RUN_LOADER, 0, L"Uploading timeout (11)"},
      // A node that never says another target was updated no longer holds
      // the run (and its port) for ever.
      {0, 2, L"Reprogramming timeout (14)"},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    listener->Clear();
    if (c.silent != 0) nodes[kNode]->SetReply(c.silent, Reply::Silent);
    reportUpdated = c.silent != 0;
    auto h = Reprogram(Settings(Write(Package({Target(c.target, 100, 1, "t")}))));
    ASSERT_TRUE(h);
    ASSERT_TRUE(DriveToEnd());
    EXPECT_EQ(TextsOf(16), std::vector<std::wstring>{c.text});
    if (c.silent != 0) nodes[kNode]->SetReply(c.silent, Reply::Answer);
  }
}

TEST_F(FirmwareEndToEnd, TimeoutsCountTicksNotAnswersFromOtherNodes) {
  // 300 ticks after the lock went unanswered: not one earlier.
  Open({kNode, kOtherNode});
  nodes[kNode]->SetReply(Rrp::LOCK_FLASH, Reply::Silent);
  auto h = Reprogram(Settings(Write(Package({Target(0, 100, 1)}))));
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive([&] { return h->State() == 7; }));
  for (int i = 0; i < 299; ++i) {
    gateway->SendReprogramming(kOtherNode, Rrp::RETURN, 1);  // another node's answer
    Settle();
    Tick();
  }
  Settle();
  EXPECT_EQ(h->State(), 7u);
  ASSERT_TRUE(DriveToEnd());
  EXPECT_EQ(TextsOf(16), std::vector<std::wstring>{L"Uploading timeout (7)"});
}

TEST_F(FirmwareEndToEnd, ResetOnlyRunFormatsTheNodesConfiguration) {
  Open();
  FirmwareSettings reset;
  reset.resetFactoryDefaults = true;
  auto h = Reprogram(reset);
  ASSERT_TRUE(h);
  ASSERT_TRUE(DriveToEnd());
  const auto commands = gateway->Snapshot().commands[kNode];
  const auto format = std::find_if(commands.begin(), commands.end(), [](const auto& c) {
    return c.GetGroup() == VelmoraCommandGroups::Flash && c.GetType() == FlashFormat &&
           !c.GetIsResponse();
  });
  ASSERT_NE(format, commands.end());
  EXPECT_TRUE(
      std::dynamic_pointer_cast<const FlashFormatRequest>(format->GetCommand())->formatConfig);
  EXPECT_EQ(TextsOf(17), std::vector<std::wstring>{L"OK"});
  EXPECT_TRUE(TextsOf(0).empty());  // a reset alone is no validation
  EXPECT_TRUE(nodes[kNode]->Snapshot().messages.empty());
}

TEST_F(FirmwareEndToEnd, DataFileGoesToTheNodesFlashThenTheNodeRestarts) {
  Open();
  TargetComponent dataOnly;
  dataOnly.target = 0;
  dataOnly.name = "cfg";
  dataOnly.updateTime = 1;
  const Bytes content = test::PatternBytes(3000, 3);
  dataOnly.dataFile = BinaryFile{"CONFIG.CFG", content};
  // The upload runs on the flash worker at its own pace: the ticks wait for
  // its end as the 60 s answer wait would.
  beforeTick = [&] {
    FollowRestart();
    if (auto h = RRPHandler::Find(port, kNode); h && h->State() == 5) {
      ASSERT_TRUE(listener->WaitFor([](const RecordingListener::Events& events) {
        return std::any_of(events.begin(), events.end(), [](const auto& e) {
          return e.kind == Kind::Progress &&
                 e.progressType == static_cast<int32_t>(ProgressUpdateType::FlashUpload) &&
                 e.text.find(L"Finished") != std::wstring::npos;
        });
      }));
    }
  };
  auto h = Reprogram(Settings(Write(Package({dataOnly}))));
  ASSERT_TRUE(h);
  ASSERT_TRUE(DriveToEnd());
  EXPECT_EQ(flash->File(L"CONFIG.CFG"), content);
  const auto commands = gateway->Snapshot().commands[kNode];
  EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const auto& c) {
    return c.GetGroup() == VelmoraCommandGroups::Service && c.GetType() == ServiceReboot &&
           !c.GetIsResponse();
  }));
  const auto texts = TextsOf(14);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), L"OK");
  EXPECT_TRUE(nodes[kNode]->Snapshot().messages.empty());  // nothing to lock or program
  EXPECT_TRUE(TextsOf(16).empty());
}

// The firmware data upload is a seam of the context: a context of the test's
// own brings one that records each call and starts nothing, or none at all.
// Either way the data file never reaches the node and the component ends by
// its answer wait.
struct RecordedUploads {
  struct Call {
    std::wstring port;
    uint32_t node;
    std::wstring name;
    Bytes bytes;
  };
  std::vector<Call> Calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }

  mutable std::mutex mutex;  // the handlers call on "Serial"
  std::vector<Call> calls;
  // Built before the fixture's parts (a base of it), ended after them.
  test::ContextScope context{
      test::FirmwareUploadSeam([this](const std::wstring& port, uint32_t node,
                                      const std::wstring& name, const Bytes& bytes) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({port, node, name, bytes});
        return false;
      })};
};
class FirmwareOwnUpload : protected RecordedUploads, public FirmwareEndToEnd {};

struct NoUpload {
  test::ContextScope context{test::FirmwareUploadSeam({})};
};
class FirmwareWithoutUpload : protected NoUpload, public FirmwareEndToEnd {};

TargetComponent DataOnly(const Bytes& content) {
  TargetComponent dataOnly;
  dataOnly.target = 0;
  dataOnly.name = "cfg";
  dataOnly.updateTime = 1;
  dataOnly.dataFile = BinaryFile{"CONFIG.CFG", content};
  return dataOnly;
}

TEST_F(FirmwareOwnUpload, TheContextsUploadTakesTheDataFile) {
  Open();
  const Bytes content = test::PatternBytes(3000, 3);
  ASSERT_TRUE(Reprogram(Settings(Write(Package({DataOnly(content)})))));
  ASSERT_TRUE(DriveToEnd());
  const auto uploads = Calls();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].port, port);
  EXPECT_EQ(uploads[0].node, kNode);
  EXPECT_EQ(uploads[0].name, L"CONFIG.CFG");
  EXPECT_EQ(uploads[0].bytes, content);
  EXPECT_FALSE(flash->File(L"CONFIG.CFG"));
  EXPECT_EQ(TextsOf(16), std::vector<std::wstring>{L"Validating timeout (5)"});
}

TEST_F(FirmwareWithoutUpload, ADataFileFailsWithALogLine) {
  Open();
  ASSERT_TRUE(Reprogram(Settings(Write(Package({DataOnly(test::PatternBytes(300, 3))})))));
  ASSERT_TRUE(DriveToEnd());
  EXPECT_TRUE(log.Contains("FirmwareUpdate: no flash upload available for CONFIG.CFG to node 5"));
  EXPECT_FALSE(flash->File(L"CONFIG.CFG"));
  EXPECT_EQ(TextsOf(16), std::vector<std::wstring>{L"Validating timeout (5)"});
}

// Two data files in one package: the second upload starts on a tick, under
// the handler's lock, while the flash worker may still be reporting the first
// one's end under its queue lock. The reports reach the handler on its ticks,
// so neither thread takes the other's lock while holding its own.
class FirmwareEndToEndConcurrent : public FirmwareEndToEnd {};

TEST_F(FirmwareEndToEndConcurrent, ASecondUploadStartsWhileTheWorkerReportsTheFirst) {
  Open();
  std::vector<TargetComponent> components;
  std::vector<Bytes> contents;
  for (int i = 0; i < 2; ++i) {
    TargetComponent data;
    data.target = 0;
    data.name = "cfg" + std::to_string(i);
    data.updateTime = 1;
    contents.push_back(test::PatternBytes(2500 + 700 * static_cast<size_t>(i), 5 + i));
    data.dataFile = BinaryFile{"CONFIG" + std::to_string(i) + ".CFG", contents.back()};
    components.push_back(data);
  }
  const auto uploads = [](const RecordingListener::Events& events, const wchar_t* word) {
    return std::count_if(events.begin(), events.end(), [word](const auto& e) {
      return e.kind == Kind::Progress &&
             e.progressType == static_cast<int32_t>(ProgressUpdateType::FlashUpload) &&
             e.text.find(word) != std::wstring::npos;
    });
  };
  // Each upload is waited for, as the answer wait would; the next tick then
  // starts the next one at once, while the worker may still be in its pass.
  beforeTick = [&] {
    FollowRestart();
    if (auto h = RRPHandler::Find(port, kNode); h && h->State() == 5) {
      ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
        return uploads(events, L"Finished") >= uploads(events, L":Queued.");
      }));
    }
  };
  auto h = Reprogram(Settings(Write(Package(components))));
  ASSERT_TRUE(h);
  ASSERT_TRUE(DriveToEnd());
  EXPECT_EQ(flash->File(L"CONFIG0.CFG"), contents[0]);
  EXPECT_EQ(flash->File(L"CONFIG1.CFG"), contents[1]);
  EXPECT_EQ(uploads(listener->All(), L"Finished"), 2);
  const auto texts = TextsOf(14);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), L"OK");
}

TEST_F(FirmwareEndToEnd, TwoNodesOfOnePortTakeTurns) {
  Open({kNode, kOtherNode}, true);  // behind the gateway: the link stays open
  const std::wstring file = Write(Package({Target(0, 100, 1)}));
  auto first = Reprogram(Settings(file), kNode);
  auto second = Reprogram(Settings(file), kOtherNode);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(Drive([&] { return first->State() >= 12 && HasReport(14, L"Queued", kOtherNode); }));
  EXPECT_EQ(second->State(), 3u);
  EXPECT_TRUE(nodes[kOtherNode]->Snapshot().messages.empty());
  // A second start for the busy node changes nothing.
  FirmwareReprogram(port, kNode, Settings(file));
  first->JoinStart();
  ASSERT_TRUE(DriveToEnd());
  EXPECT_TRUE(HasReport(1, L"Reprogramming already in progress!"));
  EXPECT_EQ(TypesOf(nodes[kNode]->Snapshot()).size(), 5u);
  EXPECT_EQ(TypesOf(nodes[kOtherNode]->Snapshot()).size(), 5u);
  EXPECT_EQ(StatusCount(false), 0u);
  // The other node's turn came after the first node's run command.
  size_t lastOfFirst = 0, firstOfOther = 0;
  const auto deliveries = gateway->Snapshot().deliveries;
  for (size_t i = 0; i < deliveries.size(); ++i) {
    if (deliveries[i].content != VelmoraProtocol::RRP) continue;
    if (deliveries[i].node == kNode) lastOfFirst = i;
    if (deliveries[i].node == kOtherNode && firstOfOther == 0) firstOfOther = i;
  }
  EXPECT_GT(firstOfOther, lastOfFirst);
  EXPECT_EQ(TextsOf(15, kOtherNode).back(), L"OK");
}

TEST_F(FirmwareEndToEnd, LinkLossAbortsWhileProgrammingNotWhileApplying) {
  struct Case {
    bool routed;
    unsigned at;
  } cases[] = {{false, 9}, {true, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    Open({kNode}, c.routed);
    if (c.at == 9) {
      nodes[kNode]->SetReply(Rrp::FIRMWARE_DATA, Reply::DropLink);
    } else {
      beforeTick = [&] {
        auto h = RRPHandler::Find(port, kNode);
        if (h && h->State() == 13 && ConnectionFind(port)) DropLink();
      };
    }
    auto h = Reprogram(Settings(Write(Package({Target(0, 3000, 2)}))));
    ASSERT_TRUE(h);
    ASSERT_TRUE(DriveToEnd());
    EXPECT_FALSE(ConnectionFind(port));
    EXPECT_GE(StatusCount(false), 1u);
    EXPECT_EQ(HasReport(16, L"Forcefully disconnected"), c.at == 9);
    EXPECT_EQ(HasReport(15, L"OK"), c.at == 13);
    const auto types = TypesOf(nodes[kNode]->Snapshot());
    EXPECT_EQ(std::count(types.begin(), types.end(), Rrp::RUN_LOADER), c.at == 9 ? 0 : 1);
    if (c.at == 9) {
      // Reset for the next case: a fresh gateway on the same port name.
      gateway->Stop();
      gateway = std::make_shared<SimulatedGateway>();
      nodes.clear();
      listener->Clear();
    }
  }
}

// The node's answer to the flash lock reaches the run on its strand as it
// comes, with nothing of the registry to wait for or try: taken before the
// next tick, in the state that asked for it.
TEST_F(FirmwareEndToEnd, TheLockAnswerIsTakenAsItComes) {
  Open();
  const auto package = Package({Target(0, 100, 1)});
  auto h = Reprogram(Settings(Write(package)));
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive([&] { return h->State() == 6; }));
  // Drive stops before the tick that would lock: tick until the lock goes
  // out, then let the node answer with no tick.
  while (h->State() == 6) Tick();
  Settle();
  EXPECT_EQ(TypesOf(nodes[kNode]->Snapshot()), std::vector<uint8_t>{Rrp::LOCK_FLASH});
  EXPECT_EQ(h->Listener()->Queued(), 0u);
  EXPECT_EQ(h->State(), 7u);
  ASSERT_TRUE(DriveToEnd());
  // Taken in state 7: the lock's code asked for the target header.
  const auto node = nodes[kNode]->Snapshot();
  EXPECT_EQ(node.targetHeader, (Bytes{0xFF, 0x12, 0x34, 0x56}));
  EXPECT_EQ(node.images.at(0).at(0x8000), package.targets[0].firmwareImage.segments[0].data);
  EXPECT_TRUE(TextsOf(16).empty());
}

// A package whose name has characters the locale may not know (the tests
// run in the C locale) is read as any other: the run ends with the image on
// the node.
TEST_F(FirmwareEndToEnd, APackageNamedWithCharactersBeyondTheLocaleIsRead) {
  Open();
  const auto package = Package({Target(0, 300, 1)});
  const std::wstring path = dir.File("p\xC3\xA4ket \xE6\xB8\xAC.fwu");
  test::WriteFileBytes(path, test::WriteFwu(package).bytes);
  beforeTick = [&] { FollowRestart(); };
  auto h = Reprogram(Settings(path));
  ASSERT_TRUE(h);
  ASSERT_TRUE(DriveToEnd());
  EXPECT_TRUE(HasReport(13, L"OK"));
  EXPECT_EQ(nodes[kNode]->Snapshot().images.count(0), 1u);
}

TEST_F(FirmwareEndToEnd, RealTimerRunsAResetOnlyRunToItsReport) {
  // Before anything of the run reads the clock; its context goes with it,
  // and the next one (on the steady clock) is told of the listener again.
  clock.reset();
  ConnectionHandler::AddListener(L"", listener);
  Open();
  FirmwareSettings reset;
  reset.resetFactoryDefaults = true;
  FirmwareReprogram(port, kNode, reset);
  const std::weak_ptr<RRPHandler> handler = RRPHandler::Find(port, kNode);
  ASSERT_FALSE(handler.expired());
  // The ticks of the "Serial" I/O thread carry the run; the wait is a watchdog.
  EXPECT_TRUE(listener->WaitFor(
      [](const RecordingListener::Events& events) {
        return std::any_of(events.begin(), events.end(), [](const auto& e) {
          const auto p = std::dynamic_pointer_cast<RRPProgress>(e.response);
          return p && static_cast<int>(p->type) == 17 && p->message == L"OK";
        });
      },
      30s));
  const auto reports = Reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().type, 17);
  EXPECT_TRUE(reports.back().success);
  // Nobody joined the start thread (the facade never does): once let go,
  // the handler goes, and its listener with it.
  FirmwareRemoveAll();
  test::DrainIoThread(AsyncThread::Serial);  // a tick in flight holds it
  EXPECT_TRUE(handler.expired());
}

}  // namespace firmware_reprogram_end_to_end_test
}  // namespace velmora
