// Flash file transfers end to end: the library's queue, worker, download and
// upload against a simulated node with a flash file system, over the
// external byte pipe. The waits run on the real clock where the node
// answers, and on a manual clock where a test needs a time-out.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/ByteCodec.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "io/QDPConnection.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedFlash.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace flash_transfer_test {

using test::PatternBytes;
using test::RecordingListener;
using test::SimulatedFlash;
using test::SimulatedGateway;
using Kind = RecordingListener::Kind;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint32_t kNode = 5;

// One progress report: what the flash transfer reports, split.
struct Report {
  std::wstring remote, message, local;
  int value = 0;
  int32_t type = -1;
  uint32_t node = 0;
};

Report Split(const RecordingListener::Event& e) {
  Report r;
  const size_t first = e.text.find(L':');
  const size_t second = e.text.find(L':', first + 1);
  r.remote = e.text.substr(0, first);
  r.message = e.text.substr(first + 1, second - first - 1);
  r.local = second == std::wstring::npos ? L"" : e.text.substr(second + 1);
  r.value = e.value;
  r.type = e.progressType;
  r.node = e.node;
  return r;
}

class FlashTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    FlashAPI::ResetShutdown();
    // Progress reports go to the listeners of all ports.
    ConnectionHandler::AddListener(L"", listener);
    flash->PutFile(L"DATA.BIN", content);
  }
  void TearDown() override {
    FlashAPI::RemoveAll(port);
    EXPECT_TRUE(FlashAPI::DownloadGetActive(port, kNode).empty());
    ConnectionHandler::RemoveListener(L"", listener);
  }

  // Opens the pipe to a gateway whose node has `flash`, and waits until the
  // node is known (its identity and its configuration).
  void Open(std::shared_ptr<SimulatedGateway> gw, const std::wstring& name,
            std::vector<uint32_t> nodes = {kNode}) {
    for (uint32_t id : nodes) {
      test::SimulatedNodeSpec spec(id);
      spec.config = config;
      spec.flash = flash;
      gw->AddNode(spec);
    }
    ASSERT_TRUE(ConnectionHandler::AddConnection(test::PipeSettings(name, gw)));
    LetLinkOpen();
    ASSERT_TRUE(test::AttachGateway(name, *gw, *listener, nodes));
    test::DrainIoThread(AsyncThread::Listen);
  }
  void Open() { Open(gateway, port); }
  // What lets a new link make its first connect (nothing while time passes
  // by itself).
  virtual void LetLinkOpen() {}

  // The node's listing, as its FlashListEx response gives it.
  void List(const std::wstring& name, uint32_t size, uint32_t created = 1'700'000'000,
            const std::wstring& source = L"", uint32_t node = kNode) {
    Bytes payload{0};
    for (uint32_t v : {created, created + 1, created + 2, size}) {
      for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(uint8_t(v >> shift));
    }
    for (wchar_t c : name) payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    payload.push_back(0);
    const FlashListExResponse listing(payload.data(), static_cast<uint32_t>(payload.size()));
    const auto transformer = ConnectionHandler::getTransformer(source.empty() ? port : source);
    ASSERT_TRUE(transformer);
    transformer->addFlashFiles(node, listing);
  }

  LogWriterSettings Settings(const std::string& file) const {
    LogWriterSettings settings;
    settings.fileSettings = LogWriterFileSettings(true, dir.File(file), ExistBehaviour::Overwrite,
                                                  L"", LogFileType::VMLog);
    return settings;
  }

  std::vector<Report> Reports(const std::wstring& remote = L"") const {
    std::vector<Report> out;
    for (const auto& e : listener->Of(Kind::Progress)) {
      Report r = Split(e);
      if (remote.empty() || r.remote == remote) out.push_back(r);
    }
    return out;
  }
  std::vector<std::wstring> Messages(const std::wstring& remote) const {
    std::vector<std::wstring> out;
    for (const Report& r : Reports(remote)) out.push_back(r.message);
    return out;
  }
  // Waits for the report that ends the item of `remote`.
  Report Ended(const std::wstring& remote, std::chrono::milliseconds timeout = 20s) {
    Report ended;
    const bool done = listener->WaitFor(
        [&](const RecordingListener::Events& events) {
          for (const auto& e : events) {
            if (e.kind != Kind::Progress) continue;
            Report r = Split(e);
            if (r.remote == remote && (r.message == L"Finished." || r.message == L"Aborted.")) {
              ended = r;
              return true;
            }
          }
          return false;
        },
        timeout);
    EXPECT_TRUE(done) << "no end reported for the transfer";
    return ended;
  }
  bool Reported(const std::wstring& remote, const std::wstring& message) {
    return listener->WaitFor([&](const RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        if (e.kind != Kind::Progress) return false;
        const Report r = Split(e);
        return r.remote == remote && r.message == message;
      });
    });
  }
  // The flash requests of one type the node has seen.
  static size_t Requests(const SimulatedGateway::State& s, uint8_t type) {
    const auto it = s.commands.find(kNode);
    if (it == s.commands.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [&](auto& c) {
      return c.GetGroup() == VelmoraCommandGroups::Flash && c.GetType() == type &&
             !c.GetIsResponse();
    }));
  }
  bool WaitRequests(uint8_t type, size_t n) {
    return gateway->WaitFor(
        [&](const SimulatedGateway::State& s) { return Requests(s, type) >= n; });
  }
  // Read responses the listeners have seen, and the transfer with them: it
  // takes them in the same listener pass, which has ended once "Listen" has
  // run what was queued, and hands their blocks to "Logging", which has
  // stored them once it has run what was queued there.
  bool WaitReadResponses(size_t n) {
    const bool seen = listener->WaitFor([&](const RecordingListener::Events& events) {
      size_t count = 0;
      for (const auto& e : events) {
        if (e.kind != Kind::Decoded || !e.commands) continue;
        for (const auto& c : *e.commands) {
          count += c.GetGroup() == VelmoraCommandGroups::Flash && c.GetType() == FlashRead;
        }
      }
      return count >= n;
    });
    test::DrainIoThread(AsyncThread::Listen);
    test::DrainIoThread(AsyncThread::Logging);
    return seen;
  }

  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::TempDir dir;
  // A port name of its own for every run of a test: the registry may keep a
  // node's transfer object (without a worker) after its last transfer, and
  // with it the clock it was made with. A repeated test reaching that object
  // would run its next worker on a previous test's manual clock.
  static std::wstring PortName() {
    static std::atomic<int> runs{0};
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return L"flash-" + std::wstring(name, name + std::char_traits<char>::length(name)) + L"-" +
           std::to_wstring(++runs);
  }
  const std::wstring port = PortName();
  const Bytes content = PatternBytes(1000);
  VelmoraConfig config = test::QuietNodeConfig();
  std::shared_ptr<SimulatedFlash> flash = std::make_shared<SimulatedFlash>();
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// ---- downloads ----

TEST_F(FlashTransfer, DownloadCopiesAPlainFileByteForByteWithItsReports) {
  Open();
  List(L"DATA.BIN", static_cast<uint32_t>(content.size()));
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("copy.bin")));
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Finished.");
  EXPECT_EQ(end.value, 100);
  EXPECT_EQ(end.type, static_cast<int32_t>(ProgressUpdateType::FlashDownload));
  EXPECT_EQ(end.node, kNode);
  EXPECT_EQ(test::ReadFileBytes(end.local), content);

  const auto reports = Reports(L"DATA.BIN");
  ASSERT_GE(reports.size(), 3u);
  // Queued before the local file exists: the text ends with the second colon.
  EXPECT_EQ(reports[0].message, L"Queued.");
  EXPECT_EQ(reports[0].value, -1);
  EXPECT_EQ(reports[0].local, L"");
  EXPECT_EQ(listener->Of(Kind::Progress).front().text, L"DATA.BIN:Queued.:");
  EXPECT_EQ(reports[1].message, L"Starting...");
  EXPECT_EQ(reports[1].value, -1);
  EXPECT_EQ(reports[1].local, end.local);
  for (const Report& r : reports) {
    if (r.message == L"Downloading...") {
      EXPECT_GE(r.value, 0);
      EXPECT_LE(r.value, 99);
    }
  }
  const auto seen = flash->Snapshot();
  EXPECT_EQ(seen.opens, 1u);
  EXPECT_EQ(seen.reads, 1u);  // one request: the node streams the whole file
  EXPECT_EQ(seen.readSizes, std::vector<uint32_t>{1000});
  EXPECT_EQ(seen.closes, 1u);
}

TEST_F(FlashTransfer, NodeLogsBecomeNativeLogs) {
  Open();
  struct Case {
    std::wstring remote;
    bool configRecord;
  };
  for (const Case& c : {Case{L"RUN1.LOG", false}, Case{L"CONFIG.CFG", true}}) {
    SCOPED_TRACE(std::string(c.remote.begin(), c.remote.end()));
    flash->PutFile(c.remote, content);
    List(c.remote, static_cast<uint32_t>(content.size()));
    ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, c.remote, Settings("node.vmlog")));
    const Report end = Ended(c.remote);
    ASSERT_EQ(end.message, L"Finished.");
    const Bytes file = test::ReadFileBytes(end.local);
    ASSERT_GT(file.size(), content.size() + 5);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "VMLOG");
    EXPECT_TRUE(std::equal(content.begin(), content.end(), file.end() - 1000));
    if (c.configRecord) {
      // One configuration record: length (size + 5), type 4, the bytes.
      const Bytes header(file.end() - 1005, file.end() - 1000);
      EXPECT_EQ(header, (Bytes{0, 0, 0x03, 0xED, 4}));
    }
  }
}

TEST_F(FlashTransfer, BlocksArePlacedByTheirPositionsWhateverTheirOrder) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes& file, uint32_t) {
    const auto block = [&](uint32_t from, uint32_t to) {
      Bytes payload{uint8_t(from >> 24), uint8_t(from >> 16), uint8_t(from >> 8), uint8_t(from)};
      payload.insert(payload.end(), file.begin() + from, file.begin() + to);
      return payload;
    };
    // Out of order, repeated, overlapping; the block ending at the size last.
    return std::vector<Bytes>{block(400, 800), block(0, 200), block(0, 200), block(150, 450),
                              block(800, 1000)};
  });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("order.bin")));
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Finished.");
  EXPECT_EQ(test::ReadFileBytes(end.local), content);
}

TEST_F(FlashTransfer, HostilePositionsAndShortResponsesNeitherCorruptNorComplete) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes& file, uint32_t) {
    std::vector<Bytes> out;
    out.push_back(Bytes{0x00, 0x01});  // too short to carry a position
    out.push_back(Bytes{0, 0, 0, 0});  // a position and no data
    // Starts far beyond the size; position + length wraps to exactly the
    // size in 32 bits.
    const uint32_t wrapAt = 0xFFFFFFFFu - 499u;  // + 1500 bytes = 2^32 + 1000
    Bytes wrap{uint8_t(wrapAt >> 24), uint8_t(wrapAt >> 16), uint8_t(wrapAt >> 8), uint8_t(wrapAt)};
    wrap.insert(wrap.end(), 1500, 0xEE);
    out.push_back(wrap);
    // Exactly at the size: outside the file.
    out.push_back(Bytes{0, 0, 0x03, 0xE8, 0xAA, 0xBB});
    Bytes whole{0, 0, 0, 0};
    whole.insert(whole.end(), file.begin(), file.end());
    out.push_back(whole);
    return out;
  });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("hostile.bin")));
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Finished.");
  EXPECT_EQ(test::ReadFileBytes(end.local), content);
  const auto messages = Messages(L"DATA.BIN");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), L"Invalid response."), 2);
  EXPECT_TRUE(log.Contains("beyond the size 1000"));
}

TEST_F(FlashTransfer, RefusedOpenIsRetriedAfterACloseThenReported) {
  Open();
  flash->SetReply(FlashOpen, SimulatedFlash::Reply::Refuse);
  List(L"DATA.BIN", 1000);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("refused.bin")));
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Aborted.");
  EXPECT_EQ(end.value, -1);
  const auto messages = Messages(L"DATA.BIN");
  EXPECT_NE(std::find(messages.begin(), messages.end(), L"Error opening remote file."),
            messages.end());
  const auto seen = flash->Snapshot();
  EXPECT_EQ(seen.opens, 2u);
  EXPECT_EQ(seen.closes, 1u);
  EXPECT_EQ(seen.reads, 0u);
  EXPECT_TRUE(log.Contains("SDCard opened failed"));
}

TEST_F(FlashTransfer, MutatedReadResponsesAreStoredOrRefusedNeverMisread) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{}; });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("mutated.bin")));
  ASSERT_TRUE(WaitRequests(FlashRead, 1));
  // Replies as the receive path hands them over, while the download runs
  // (and, once a block completes it, after it).
  const Bytes valid = SimulatedFlash::ReadResponse(600, PatternBytes(300));
  const auto stats = test::MutateAndParse(valid, [&](const uint8_t* data, size_t size) {
    const VelmoraCommands commands(data, static_cast<uint32_t>(size));
    if (commands.GetCommand() && commands.GetIsResponse() &&
        commands.GetGroup() == VelmoraCommandGroups::Flash) {
      FlashAPI::OnFlashResponse(port, kNode, commands);
    }
  });
  EXPECT_GT(stats.accepted, 0u);
  FlashAPI::RemoveAll(port);
  const Report end = Ended(L"DATA.BIN");
  EXPECT_TRUE(end.message == L"Finished." || end.message == L"Aborted.");
  // Every block stored starts inside the listed file (one that starts there
  // may run past its end); none lands at a hostile position.
  EXPECT_LT(test::ReadFileBytes(end.local).size(), 1000u + VelmoraCommands::kMaxMessageSize);
}

// ---- time-outs on the manual clock ----

class FlashTransferTimed : public FlashTransfer {
protected:
  // The links' first connect is due on the same clock.
  void LetLinkOpen() override { clock.Advance(QDPConnection::kOpenDelay); }

  // Moves the time once the worker and the item's thread both sleep on the
  // clock: a step that caught either in the middle of its work would let it
  // sleep from the moved time, past the step that should wake it.
  void Step(std::chrono::milliseconds by) {
    EXPECT_TRUE(clock.WaitAsleep(2)) << Asleep();
    clock.Shift(by);
  }
  std::string Asleep() const {
    std::string text = "asleep until:";
    for (const auto t : clock.Asleep()) text += " " + std::to_string(t.count()) + " ms";
    return text;
  }

  test::ManualClock clock;
};

TEST_F(FlashTransferTimed, ASilentNodeGetsThreeOpensPerTryAndTwoTries) {
  Open();
  flash->SetReply(FlashOpen, SimulatedFlash::Reply::Silent);
  List(L"DATA.BIN", 1000);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("silent.bin")));
  for (size_t n = 1; n <= 6; ++n) {
    ASSERT_TRUE(WaitRequests(FlashOpen, n)) << n;
    // Nothing is sent again before 2.5 s have passed.
    Step(2400ms);
    EXPECT_EQ(Requests(gateway->Snapshot(), FlashOpen), n);
    Step(200ms);
  }
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Aborted.");
  EXPECT_EQ(end.value, -1);
  const auto s = gateway->Snapshot();
  EXPECT_EQ(Requests(s, FlashOpen), 6u);
  EXPECT_EQ(Requests(s, FlashClose), 1u);  // between the two tries
  EXPECT_EQ(Requests(s, FlashRead), 0u);
}

// The node's replies reach the transfer on the "Listen" thread. A reply held
// up there behind other listeners' work is still the answer to its request
// while the request's wait lasts: nothing is sent again, and the transfer
// goes on once "Listen" does.
TEST_F(FlashTransferTimed, AReplyHeldUpOnTheListenThreadStillAnswersItsRequest) {
  Open();
  List(L"DATA.BIN", 1000);
  // Holds "Listen" until released (also when an assertion leaves early).
  struct Hold {
    std::promise<void> release;
    bool released = false;
    void Release() {
      if (!std::exchange(released, true)) release.set_value();
    }
    ~Hold() { Release(); }
  } hold;
  boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Listen),
                    [held = hold.release.get_future().share()] { held.wait(); });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("held.bin")));
  ASSERT_TRUE(WaitRequests(FlashOpen, 1));
  // The node has answered; its reply waits behind the held "Listen" thread.
  ASSERT_TRUE(gateway->WaitIdle());
  Step(2400ms);
  EXPECT_EQ(Requests(gateway->Snapshot(), FlashOpen), 1u);
  hold.Release();
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Finished.");
  EXPECT_EQ(test::ReadFileBytes(end.local), content);
  EXPECT_EQ(Requests(gateway->Snapshot(), FlashOpen), 1u);
}

TEST_F(FlashTransferTimed, AnEmptyListedFileEndsWithAReadErrorWhenNothingComes) {
  Open();
  flash->PutFile(L"EMPTY.BIN", {});
  List(L"EMPTY.BIN", 0);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"EMPTY.BIN", Settings("empty.bin")));
  for (size_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(WaitRequests(FlashRead, n)) << n;
    Step(2600ms);
  }
  const Report end = Ended(L"EMPTY.BIN");
  EXPECT_EQ(end.message, L"Aborted.");
  EXPECT_EQ(flash->Snapshot().readSizes, (std::vector<uint32_t>{0, 0, 0}));
  const auto messages = Messages(L"EMPTY.BIN");
  const auto read = std::find(messages.begin(), messages.end(), L"Error reading remote file.");
  ASSERT_NE(read, messages.end());
  EXPECT_NE(std::find(read, messages.end(), L"Aborting..."), messages.end());
  EXPECT_EQ(flash->Snapshot().closes, 1u);
}

TEST_F(FlashTransferTimed, AnUnlistedFileIsStoredAndEndsBySixtySecondsWithoutData) {
  Open();
  flash->SetBlockSize(250);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("unlisted.bin")));
  ASSERT_TRUE(WaitReadResponses(4));
  EXPECT_EQ(flash->Snapshot().readSizes, std::vector<uint32_t>{0xFFFFFFFFu});
  Step(59'000ms);  // not yet
  Step(1'500ms);
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Aborted.");
  const auto reports = Reports(L"DATA.BIN");
  const auto timeout = std::find_if(reports.begin(), reports.end(), [](const Report& r) {
    return r.message == L"Download timeout.";
  });
  ASSERT_NE(timeout, reports.end());
  EXPECT_EQ(timeout->value, 0);  // 1000 of 4294967295 bytes
  for (const Report& r : reports) EXPECT_LE(r.value, 99);
  EXPECT_EQ(test::ReadFileBytes(end.local), content);
  EXPECT_TRUE(log.Contains("Download timeout!"));
}

// A read answered with nothing to store (a reply too short to carry a
// position) is still the node's answer: the download then waits its whole
// time-out for blocks, sixty seconds from the read request, and is not cut
// at the worker's next pass.
TEST_F(FlashTransferTimed, AReadAnsweredWithoutABlockWaitsTheWholeTimeOut) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{Bytes{0x00, 0x01}}; });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("short.bin")));
  ASSERT_TRUE(WaitReadResponses(1));
  Step(59'000ms);
  // The worker has made its pass at the moved time and sleeps again.
  ASSERT_TRUE(clock.WaitAsleep(2)) << Asleep();
  auto messages = Messages(L"DATA.BIN");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), L"Invalid response."), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), L"Download timeout."), 0) << "not yet";
  Step(1'500ms);
  EXPECT_EQ(Ended(L"DATA.BIN").message, L"Aborted.");
  messages = Messages(L"DATA.BIN");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), L"Download timeout."), 1);
}

// A stopped download closes its local file before it closes the node's: a
// block that comes in between (here, the whole file, while the node leaves
// the close unanswered) lands nowhere, counts as no progress, and has the
// node's transmission cut; the download still ends "Aborted." with the file
// as it was closed.
TEST_F(FlashTransferTimed, ABlockAfterTheLocalFileClosedNeitherLandsNorFinishesTheDownload) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{}; });
  flash->SetReply(FlashClose, SimulatedFlash::Reply::Silent);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("late.bin")));
  ASSERT_TRUE(WaitRequests(FlashRead, 1));
  ASSERT_TRUE(FlashAPI::DownloadStop(port, kNode, L"DATA.BIN"));
  ASSERT_TRUE(WaitRequests(FlashClose, 1));

  const Bytes late = SimulatedFlash::ReadResponse(0, content);
  const VelmoraCommands commands(late.data(), static_cast<uint32_t>(late.size()));
  ASSERT_EQ(commands.GetType(), FlashRead);
  FlashAPI::OnFlashResponse(port, kNode, commands);
  test::DrainIoThread(AsyncThread::Logging);
  EXPECT_TRUE(log.Contains("No logWriter for 5, aborting."));

  // The close's three unanswered attempts.
  for (size_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(WaitRequests(FlashClose, n)) << n;
    Step(2600ms);
  }
  const Report end = Ended(L"DATA.BIN");
  EXPECT_EQ(end.message, L"Aborted.");
  EXPECT_EQ(end.value, -1);
  EXPECT_TRUE(test::ReadFileBytes(end.local).empty());
  const auto messages = Messages(L"DATA.BIN");
  EXPECT_NE(std::find(messages.begin(), messages.end(), L"Error closing remote file."),
            messages.end());
}

TEST_F(FlashTransferTimed, UploadReportsFollowTheBytesSent) {
  Open();
  flash->SetReply(FlashWrite, SimulatedFlash::Reply::Silent);
  const Bytes data = PatternBytes(3 * 2033, 9);
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"UP.BIN", L"", data));
  const auto acknowledge = [&] {
    gateway->SendData(kNode, SimulatedFlash::Container(FlashWrite, {1}));
  };
  for (int block = 1; block <= 3; ++block) {
    ASSERT_TRUE(WaitRequests(FlashWrite, static_cast<size_t>(block)));
    if (block > 1) {
      // The worker's next pass reports the share of the bytes sent so far.
      Step(200ms);
      const int expected = (block - 1) * 2033 * 100 / (3 * 2033);
      ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
        return std::any_of(events.begin(), events.end(), [&](const auto& e) {
          if (e.kind != Kind::Progress) return false;
          const Report r = Split(e);
          return r.remote == L"UP.BIN" && r.message == L"Uploading..." && r.value == expected;
        });
      }));
    }
    acknowledge();
  }
  const Report end = Ended(L"UP.BIN");
  EXPECT_EQ(end.message, L"Finished.");
  EXPECT_EQ(end.value, 100);
  EXPECT_EQ(end.type, static_cast<int32_t>(ProgressUpdateType::FlashUpload));
  std::vector<int> values;
  for (const Report& r : Reports(L"UP.BIN")) {
    if (r.message == L"Uploading...") values.push_back(r.value);
  }
  EXPECT_EQ(values, (std::vector<int>{33, 66}));
}

// ---- uploads ----

TEST_F(FlashTransfer, UploadsAreCutInBlocksOf2033Bytes) {
  Open();
  struct Case {
    size_t size;
    std::vector<size_t> writes;
  };
  int n = 0;
  for (const Case& c : {Case{2033, {2033}}, Case{2034, {2033, 1}}}) {
    SCOPED_TRACE(c.size);
    const std::wstring remote = L"UP" + std::to_wstring(++n) + L".BIN";
    const Bytes data = PatternBytes(c.size, static_cast<uint8_t>(n));
    const std::wstring local = dir.File("up" + std::to_string(n) + ".bin");
    test::WriteFileBytes(local, data);
    const size_t before = flash->Snapshot().writes.size();
    ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, remote, local, {}));
    const Report end = Ended(remote);
    EXPECT_EQ(end.message, L"Finished.");
    EXPECT_EQ(end.local, local);
    const auto writes = flash->Snapshot().writes;
    EXPECT_EQ(
        std::vector<size_t>(writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end()),
        c.writes);
    EXPECT_EQ(flash->File(remote), data);
  }
}

// A refused block counts for nothing, so even a one-block upload whose only
// block is refused ends "Aborted." (not "Finished." at 100).
TEST_F(FlashTransfer, RefusedWriteEndsTheUploadAndClosesTheFile) {
  Open();
  flash->SetReply(FlashWrite, SimulatedFlash::Reply::Refuse);
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"ONE.BIN", L"", PatternBytes(2033)));
  const Report one = Ended(L"ONE.BIN");
  EXPECT_EQ(one.message, L"Aborted.");
  EXPECT_EQ(one.value, -1);  // nothing was taken
  const auto before = flash->Snapshot();
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"UP.BIN", L"", PatternBytes(3 * 2033)));
  const Report end = Ended(L"UP.BIN");
  EXPECT_EQ(end.message, L"Aborted.");
  EXPECT_EQ(end.value, -1);
  const auto messages = Messages(L"UP.BIN");
  const auto error = std::find(messages.begin(), messages.end(), L"Error writing remote file.");
  ASSERT_NE(error, messages.end());
  EXPECT_EQ(*(error + 1), L"Aborting...");
  const auto seen = flash->Snapshot();
  EXPECT_EQ(seen.writes.size() - before.writes.size(), 1u);  // no block after a refused one
  EXPECT_EQ(seen.closes - before.closes, 1u);
  EXPECT_TRUE(log.Contains("SDCard write failed"));
}

// A local file whose name has characters the locale may not know (the
// tests run in the C locale) is read as any other.
TEST_F(FlashTransfer, ALocalFileNamedBeyondTheLocaleIsUploaded) {
  Open();
  const std::wstring local = dir.File("d\xC3\xA4ta \xE6\xB8\xAC.bin");
  const Bytes data = PatternBytes(100, 7);
  test::WriteFileBytes(local, data);
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"WIDE.BIN", local, {}));
  const Report end = Ended(L"WIDE.BIN");
  EXPECT_EQ(end.message, L"Finished.");
  EXPECT_EQ(flash->File(L"WIDE.BIN"), data);
}

TEST_F(FlashTransfer, EmptyOrMissingLocalFiles) {
  Open();
  const std::wstring empty = dir.File("empty.bin");
  test::WriteFileBytes(empty, {});
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"EMPTY.BIN", empty, {}));
  const Report done = Ended(L"EMPTY.BIN");
  // Created and closed, nothing to write: a finished upload.
  EXPECT_EQ(done.message, L"Finished.");
  EXPECT_EQ(done.value, 100);
  EXPECT_EQ(flash->File(L"EMPTY.BIN"), Bytes{});
  EXPECT_TRUE(flash->Snapshot().writes.empty());
  EXPECT_EQ(flash->Snapshot().creates, 1u);

  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"NONE.BIN", dir.File("none.bin"), {}));
  const Report missing = Ended(L"NONE.BIN");
  EXPECT_EQ(missing.message, L"Aborted.");
  EXPECT_EQ(missing.value, -1);
  EXPECT_EQ(flash->Snapshot().creates, 1u);  // nothing sent for it
  EXPECT_TRUE(log.Contains("Unable to open file"));
}

// ---- the queue ----

TEST_F(FlashTransfer, QueueRunsInOrderRefusesDuplicatesAndStops) {
  Open();
  List(L"DATA.BIN", 1000);
  // The node sends the first half of the file and then nothing: the
  // download stays running until it is stopped.
  flash->SetReadPlan([](const Bytes& file, uint32_t) {
    Bytes half{0, 0, 0, 0};
    half.insert(half.end(), file.begin(), file.begin() + 500);
    return std::vector<Bytes>{half};
  });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("a.bin")));
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"B.BIN", L"", PatternBytes(10)));
  ASSERT_TRUE(FlashAPI::UploadStart(port, kNode, L"C.BIN", L"", PatternBytes(10)));
  // Duplicates of a queued name, download or upload, are refused; names
  // compare case-sensitively.
  EXPECT_FALSE(FlashAPI::UploadStart(port, kNode, L"DATA.BIN", L"", PatternBytes(10)));
  EXPECT_FALSE(FlashAPI::DownloadStart(port, kNode, L"B.BIN", Settings("b.bin")));
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"data.bin", Settings("lower.bin")));
  EXPECT_EQ(FlashAPI::DownloadGetActive(port, kNode),
            (std::vector<std::wstring>{L"DATA.BIN", L"data.bin"}));
  EXPECT_EQ(FlashAPI::UploadGetActive(port, kNode),
            (std::vector<std::wstring>{L"B.BIN", L"C.BIN"}));
  EXPECT_FALSE(FlashAPI::DownloadStop(port, kNode, L"NOPE"));
  EXPECT_FALSE(FlashAPI::DownloadStop(port, kNode + 1, L"DATA.BIN"));

  // Stopped before it started: never sent to the node.
  ASSERT_TRUE(FlashAPI::UploadStop(port, kNode, L"C.BIN"));
  ASSERT_TRUE(FlashAPI::DownloadStop(port, kNode, L"data.bin"));
  ASSERT_TRUE(WaitReadResponses(1));
  // Stopped while running.
  ASSERT_TRUE(FlashAPI::DownloadStop(port, kNode, L"DATA.BIN"));

  const Report a = Ended(L"DATA.BIN");
  EXPECT_EQ(a.message, L"Aborted.");
  const Report b = Ended(L"B.BIN");
  EXPECT_EQ(b.message, L"Finished.");
  EXPECT_EQ(Ended(L"C.BIN").value, -1);
  EXPECT_EQ(Ended(L"data.bin").value, -1);
  const auto aMessages = Messages(L"DATA.BIN");
  EXPECT_NE(std::find(aMessages.begin(), aMessages.end(), L"Aborting..."), aMessages.end());
  // The local file keeps what arrived.
  EXPECT_EQ(test::ReadFileBytes(a.local), Bytes(content.begin(), content.begin() + 500));
  // One at a time, in the order queued: B starts after A ended, with the
  // value the worker reported last.
  const auto all = Reports();
  const auto aEnd = std::find_if(all.begin(), all.end(), [](const Report& r) {
    return r.remote == L"DATA.BIN" && r.message == L"Aborted.";
  });
  const auto bStart = std::find_if(all.begin(), all.end(), [](const Report& r) {
    return r.remote == L"B.BIN" && r.message == L"Starting...";
  });
  ASSERT_NE(bStart, all.end());
  EXPECT_LT(aEnd, bStart);
  EXPECT_EQ(bStart->value, a.value);
  const auto seen = flash->Snapshot();
  EXPECT_EQ(seen.names, (std::vector<std::wstring>{L"DATA.BIN", L"B.BIN"}));
  EXPECT_EQ(Messages(L"C.BIN"), (std::vector<std::wstring>{L"Queued.", L"Aborted."}));
}

TEST_F(FlashTransfer, ListsSpanSourcesAndNodesAndUnknownSourcesFailWhenRun) {
  Open(gateway, port, {kNode, kNode + 1});
  for (uint32_t node : {kNode, kNode + 1}) List(L"DATA.BIN", 1000, 1'700'000'000, port, node);
  flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{}; });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode + 1, L"DATA.BIN", Settings("n6.bin")));
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("n5.bin")));
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"SECOND.BIN", Settings("n5b.bin")));
  const auto every = FlashAPI::DownloadGetActive(L"", 12345);
  EXPECT_GE(std::count(every.begin(), every.end(), L"DATA.BIN"), 2);
  EXPECT_EQ(std::count(every.begin(), every.end(), L"SECOND.BIN"), 1);
  EXPECT_EQ(FlashAPI::DownloadGetActive(port, kNode),
            (std::vector<std::wstring>{L"DATA.BIN", L"SECOND.BIN"}));
  EXPECT_TRUE(FlashAPI::DownloadGetActive(L"no such source", kNode).empty());
  FlashAPI::RemoveAll(port);

  const std::wstring nowhere = port + L"-nowhere";
  ASSERT_TRUE(FlashAPI::DownloadStart(nowhere, kNode, L"X.LOG", Settings("x.vmlog")));
  const Report end = Ended(L"");  // no transformer: the remote name stays empty
  EXPECT_EQ(end.message, L"Aborted.");
  EXPECT_EQ(end.value, -1);
  EXPECT_TRUE(log.Contains("Invalid transformer"));
  std::vector<std::wstring> messages;
  for (const Report& r : Reports()) {
    if (r.remote.empty()) messages.push_back(r.message);
  }
  EXPECT_NE(std::find(messages.begin(), messages.end(), L"Error opening remote file."),
            messages.end());
}

// ---- aborting a source, every source, and a link going down ----

TEST_F(FlashTransfer, RemoveAllOfOneSourceLeavesTheOthersRunning) {
  const std::wstring other = port + L"-2";
  auto otherGateway = std::make_shared<SimulatedGateway>();
  Open();
  Open(otherGateway, other);
  List(L"DATA.BIN", 1000);
  List(L"DATA.BIN", 1000, 1'700'000'000, other);
  flash->SetReadPlan([](const Bytes& file, uint32_t) {
    Bytes half{0, 0, 0, 0};
    half.insert(half.end(), file.begin(), file.begin() + 100);
    return std::vector<Bytes>{half};
  });
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("one.bin")));
  ASSERT_TRUE(FlashAPI::DownloadStart(other, kNode, L"DATA.BIN", Settings("two.bin")));
  ASSERT_TRUE(WaitReadResponses(2));

  FlashAPI::RemoveAll(port);
  EXPECT_TRUE(FlashAPI::DownloadGetActive(port, kNode).empty());
  EXPECT_EQ(FlashAPI::DownloadGetActive(other, kNode), std::vector<std::wstring>{L"DATA.BIN"});
  // Only while it ran did the source's closes make the short attempt.
  EXPECT_FALSE(FlashAPI::IsShuttingDown(port));
  EXPECT_FALSE(FlashAPI::IsShuttingDown(other));
  EXPECT_TRUE(log.Contains("Aborting source=" + std::string(port.begin(), port.end())));

  // A link that goes down takes its transfers with it.
  ASSERT_TRUE(ConnectionHandler::RemoveConnection(other));
  ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Progress && e.port == other && Split(e).message == L"Aborted.";
    });
  }));
  // Once the link's teardown is over, the source's closes are normal again.
  ASSERT_TRUE(ConnectionHandler::RemoveAll());
  EXPECT_TRUE(FlashAPI::DownloadGetActive(L"", 0).empty());
  EXPECT_FALSE(FlashAPI::IsShuttingDown(other));
}

TEST_F(FlashTransfer, RemoveAllOfEverySourceShortensEveryLaterClose) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{}; });
  flash->SetReply(FlashClose, SimulatedFlash::Reply::Silent);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("all.bin")));
  ASSERT_TRUE(WaitRequests(FlashRead, 1));
  FlashAPI::RemoveAll(L"");
  EXPECT_TRUE(FlashAPI::IsShuttingDown(L"any"));
  const Report end = Ended(L"DATA.BIN", 0ms);
  EXPECT_EQ(end.message, L"Aborted.");
  // One unanswered close, one attempt: a request sent now reaches the node
  // after everything sent before it.
  const size_t statusBefore = Requests(gateway->Snapshot(), FlashStatus);
  auto status = std::make_shared<FlashStatusRequest>();
  ASSERT_TRUE(ConnectionHandler::WriteCommand(port, VelmoraCommands(status), kNode));
  ASSERT_TRUE(WaitRequests(FlashStatus, statusBefore + 1));
  EXPECT_EQ(Requests(gateway->Snapshot(), FlashClose), 1u);
  FlashAPI::ResetShutdown();
}

TEST_F(FlashTransfer, TransmissionIsSwitchedOffForTheQueueAndBackOnAfter) {
  config = SimulatedGateway::DefaultConfig();  // transmitting
  Open();
  List(L"DATA.BIN", 1000);
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("tx.bin")));
  EXPECT_EQ(Ended(L"DATA.BIN").message, L"Finished.");
  ASSERT_TRUE(gateway->WaitFor([](const SimulatedGateway::State& s) {
    const auto it = s.configsWritten.find(kNode);
    return it != s.configsWritten.end() && it->second.size() >= 2;
  }));
  const auto written = gateway->Snapshot().configsWritten.at(kNode);
  ASSERT_TRUE(written.front().HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_FALSE(written.front().GetGlobalSamplingConfig().transmitEnable);
  ASSERT_TRUE(written.back().HasConfig(ConfigType::GlobalSamplingConfig));
  EXPECT_TRUE(written.back().GetGlobalSamplingConfig().transmitEnable);
  // The first request to the node's flash came after the switch.
  EXPECT_EQ(flash->Snapshot().opens, 1u);
}

}  // namespace flash_transfer_test
}  // namespace velmora

namespace velmora {
namespace flash_transfer_test {

// ---- concurrency: queuing while the worker ends, stops racing replies ----

class FlashTransferConcurrent : public FlashTransfer {
protected:
  size_t Ends(const std::wstring& message) const {
    size_t n = 0;
    for (const Report& r : Reports(L"DATA.BIN")) n += r.message == message;
    return n;
  }
  bool WaitEnds(size_t n) {
    return listener->WaitFor([&](const RecordingListener::Events& events) {
      size_t ends = 0;
      for (const auto& e : events) {
        if (e.kind != Kind::Progress) continue;
        const Report r = Split(e);
        ends += r.remote == L"DATA.BIN" && (r.message == L"Finished." || r.message == L"Aborted.");
      }
      return ends >= n;
    });
  }
};

TEST_F(FlashTransferConcurrent, ATransferQueuedAsTheWorkerEndsStillRuns) {
  Open();
  List(L"DATA.BIN", 1000);
  // Each start comes right after the previous end was reported, while the
  // worker finds its queue empty and lets go.
  constexpr size_t kRounds = 25;
  for (size_t i = 1; i <= kRounds; ++i) {
    ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("again.bin")));
    ASSERT_TRUE(WaitEnds(i)) << "round " << i;
  }
  EXPECT_EQ(Ends(L"Finished."), kRounds);
  EXPECT_EQ(flash->Snapshot().reads, kRounds);
}

TEST_F(FlashTransferConcurrent, ATransferQueuedWhileTransmissionIsRestoredStillRuns) {
  config = SimulatedGateway::DefaultConfig();  // transmitting
  Open();
  List(L"DATA.BIN", 1000);
  const auto transmitWrites = [](const SimulatedGateway::State& s, bool on) {
    const auto it = s.configsWritten.find(kNode);
    if (it == s.configsWritten.end()) return size_t{0};
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [&](auto& c) {
      return c.HasConfig(ConfigType::GlobalSamplingConfig) &&
             c.GetGlobalSamplingConfig().transmitEnable == on;
    }));
  };
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("first.bin")));
  ASSERT_TRUE(WaitEnds(1));
  // The queue is empty and the worker is switching transmission back on (it
  // looks again only after 500 ms): it has not let go yet.
  ASSERT_TRUE(gateway->WaitFor(
      [&](const SimulatedGateway::State& s) { return transmitWrites(s, true) >= 1; }));
  ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("second.bin")));
  ASSERT_TRUE(WaitEnds(2));
  EXPECT_EQ(Ends(L"Finished."), 2u);
  // Switched off again for the second item, and on at the very end.
  ASSERT_TRUE(gateway->WaitFor(
      [&](const SimulatedGateway::State& s) { return transmitWrites(s, true) >= 2; }));
  EXPECT_EQ(transmitWrites(gateway->Snapshot(), false), 2u);
}

// A progress listener that calls back into the flash transfers for each
// report of one transfer, the way a window refreshes its lists. The call
// runs on a thread of its own, waited for with a deadline, so a report made
// under a lock the call takes shows as a call that did not come back rather
// than as a hung test.
class CallingBackListener : public StreamListener {
public:
  struct Call {
    std::wstring message;  // of the report
    bool returned = false;
    std::vector<std::wstring> active;  // what the transfers listed then
  };

  CallingBackListener(std::wstring port, std::function<void(const std::wstring&)> extra)
      : port(std::move(port)), extra(std::move(extra)) {}
  ~CallingBackListener() override { JoinCalls(); }

  void ProgressUpdate(const std::wstring& source, uint32_t node, ProgressUpdateType, int,
                      const std::wstring& text) const override {
    if (source != port || node != kNode || text.rfind(L"DATA.BIN:", 0) != 0) return;
    const std::wstring message = text.substr(9, text.find(L':', 9) - 9);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stuck) return;  // one call left hanging is enough to tell
    }
    auto done = std::make_shared<std::promise<std::vector<std::wstring>>>();
    std::future<std::vector<std::wstring>> answer = done->get_future();
    std::thread call([this, done, message] {
      extra(message);
      done->set_value(FlashAPI::DownloadGetActive(port, kNode));
    });
    Call c;
    c.message = message;
    c.returned = answer.wait_for(10s) == std::future_status::ready;
    if (c.returned) c.active = answer.get();
    {
      std::lock_guard<std::mutex> lock(mutex);
      stuck = !c.returned;
      calls.push_back(c);
      threads.push_back(std::move(call));
    }
    called.notify_all();
  }

  // Waits until the call from the report `message` is recorded (the other
  // listeners may see the report first).
  bool WaitCall(const std::wstring& message) const {
    std::unique_lock<std::mutex> lock(mutex);
    return called.wait_for(lock, 20s, [&] {
      return stuck || std::any_of(calls.begin(), calls.end(),
                                  [&](const Call& call) { return call.message == message; });
    });
  }

  std::vector<Call> Calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  // The calls' threads; a call that did not come back in time returns once
  // the report it waited behind has let go of its lock.
  void JoinCalls() {
    std::vector<std::thread> joining;
    {
      std::lock_guard<std::mutex> lock(mutex);
      joining.swap(threads);
    }
    for (auto& t : joining) t.join();
  }

private:
  const std::wstring port;
  const std::function<void(const std::wstring&)> extra;
  mutable std::mutex mutex;
  mutable std::condition_variable called;
  mutable bool stuck = false;
  mutable std::vector<Call> calls;
  mutable std::vector<std::thread> threads;
};

TEST_F(FlashTransferConcurrent, AProgressListenerMayListAndStopTheTransfersFromAReport) {
  struct Case {
    const char* what;
    bool stopOnStart;    // the call also stops the transfer at "Starting..."
    bool nodeSendsData;  // else the node never answers the read
    const wchar_t* end;  // the end reported
  };
  const Case cases[] = {
      {"listing only", false, true, L"Finished."},
      {"stopped from its start report", true, false, L"Aborted."},
  };
  Open();
  List(L"DATA.BIN", 1000);
  size_t ends = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.nodeSendsData) {
      flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{}; });
    }
    const auto caller = std::make_shared<CallingBackListener>(
        port, [this, stop = c.stopOnStart](const std::wstring& message) {
          if (stop && message == L"Starting...") {
            EXPECT_TRUE(FlashAPI::DownloadStop(port, kNode, L"DATA.BIN"));
          }
        });
    ConnectionHandler::AddListener(L"", caller);
    ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("calls.bin")));
    const bool ended = WaitEnds(++ends);
    EXPECT_TRUE(caller->WaitCall(c.end));
    ConnectionHandler::RemoveListener(L"", caller);
    caller->JoinCalls();
    ASSERT_TRUE(ended);
    EXPECT_EQ(Reports(L"DATA.BIN").back().message, c.end);

    const auto calls = caller->Calls();
    for (const auto& call : calls) {
      EXPECT_TRUE(call.returned) << "a call from the report \""
                                 << std::string(call.message.begin(), call.message.end())
                                 << "\" waited behind the transfers' locks";
    }
    ASSERT_GE(calls.size(), 3u);
    const std::vector<std::wstring> listed{L"DATA.BIN"};
    // The calls of the worker and of the item's thread may come back in
    // either order; the caller's "Queued." comes before both start.
    const auto callOf = [&](const wchar_t* message) {
      return std::find_if(calls.begin(), calls.end(), [&](const CallingBackListener::Call& call) {
        return call.message == message;
      });
    };
    EXPECT_EQ(calls.front().message, L"Queued.");
    EXPECT_EQ(calls.front().active, listed);
    const auto start = callOf(L"Starting...");
    ASSERT_NE(start, calls.end());
    // Stopped, the item is still queued until the worker sees it end.
    EXPECT_EQ(start->active, listed);
    // The end is reported once the item has left the queue.
    const auto end = callOf(c.end);
    ASSERT_NE(end, calls.end());
    EXPECT_TRUE(end->active.empty());
  }
}

TEST_F(FlashTransferConcurrent, StopsAndListsRaceTheRepliesWithoutLosingAnEnd) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetBlockSize(50);
  std::atomic<bool> running{true};
  std::thread stopper([&] {
    uint32_t n = 0;
    while (running.load()) {
      if (++n % 3 == 0) FlashAPI::DownloadStop(port, kNode, L"DATA.BIN");
      (void)FlashAPI::DownloadGetActive(L"", 0);
      std::this_thread::yield();
    }
  });
  constexpr size_t kRounds = 15;
  for (size_t i = 1; i <= kRounds; ++i) {
    // The previous item left the queue with its end report.
    ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("race.bin")));
    ASSERT_TRUE(WaitEnds(i)) << "round " << i;
  }
  running = false;
  stopper.join();
  EXPECT_EQ(Ends(L"Finished.") + Ends(L"Aborted."), kRounds);
}

// Blocks handed over from a thread of their own, in order, while the
// download is stopped at a different point each round: whatever the
// interleaving, a download reported "Finished." has the whole file, and one
// reported "Aborted." keeps a part of it from its start (what was written
// before its local file closed, nothing after).
TEST_F(FlashTransferConcurrent, BlocksRacingAStopEitherFinishTheFileOrLeaveAnAbortedPart) {
  Open();
  List(L"DATA.BIN", 1000);
  flash->SetReadPlan([](const Bytes&, uint32_t) { return std::vector<Bytes>{}; });
  constexpr size_t kBlock = 50;
  std::vector<VelmoraCommands> blocks;
  for (size_t from = 0; from < content.size(); from += kBlock) {
    const Bytes response = SimulatedFlash::ReadResponse(
        static_cast<uint32_t>(from),
        Bytes(content.begin() + from, content.begin() + from + kBlock));
    blocks.emplace_back(response.data(), static_cast<uint32_t>(response.size()));
  }
  constexpr size_t kRounds = 20;
  for (size_t round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(FlashAPI::DownloadStart(port, kNode, L"DATA.BIN", Settings("part.bin")));
    ASSERT_TRUE(WaitRequests(FlashRead, round));
    std::atomic<size_t> handed{0};
    std::thread node([&] {
      for (const VelmoraCommands& block : blocks) {
        FlashAPI::OnFlashResponse(port, kNode, block);
        ++handed;
      }
    });
    // Stopped once a round's share of the blocks has been handed over: from
    // none to all of them.
    const size_t stopAt = (round - 1) * blocks.size() / (kRounds - 1);
    while (handed.load() < stopAt) std::this_thread::yield();
    FlashAPI::DownloadStop(port, kNode, L"DATA.BIN");
    node.join();
    ASSERT_TRUE(WaitEnds(round));
    std::vector<Report> ends;
    for (const Report& r : Reports(L"DATA.BIN")) {
      if (r.message == L"Finished." || r.message == L"Aborted.") ends.push_back(r);
    }
    ASSERT_EQ(ends.size(), round);
    const Report& end = ends.back();
    const Bytes stored = test::ReadFileBytes(end.local);
    if (end.message == L"Finished.") {
      EXPECT_EQ(stored, content);
    } else {
      ASSERT_LT(stored.size(), content.size());
      EXPECT_EQ(stored, Bytes(content.begin(), content.begin() + stored.size()));
    }
    // Every block was handed over before the stop: the local file closes
    // behind all of them.
    if (stopAt == blocks.size()) {
      EXPECT_EQ(end.message, L"Finished.");
    }
  }
}

}  // namespace flash_transfer_test
}  // namespace velmora
