// The firmware-update handler: package loading and validation, then whole
// runs of its state machine against a simulated node that answers the
// reprogramming messages. The ticks run on a manual clock, stepped a tick at
// a time; a handler outside the registry is ticked by the test itself.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "io/AsyncThread.h"
#include "io/RRPHandler.h"
#include "io/RRPNodeAccess.h"
#include "io/RRPstreamListener.h"
#include "io/headers/RRPHeader.h"
#include "support/ConnectionKit.h"
#include "support/FwuWriter.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/TempDir.h"

namespace velmora {
namespace rrp_handler_test {

using Rrp = RemoteReprogrammingProtocolHeader;

// A copy of one report taken in Deliver, with the report's type as a plain number, so that the
// tests can compare it with literals such as 13 or 16.
struct Reported {
  int type;
  std::wstring text;
  bool success;
};

// The node's side of the reprogramming exchange, behind the handler's calls
// out. It answers what the handler sent when the test lets it (Answer), as
// a node answers on the listener thread: through the handler's listener.
class SimulatedNode : public RRPNodeAccess {
public:
  // Answer queues a success, Refuse queues a failure, and Silent records the message but queues
  // nothing, which leaves the run waiting in its current state.
  enum class Mode { Answer, Silent, Refuse };

  // Counts every service request, answered or not, so versionRequests also shows the repeats sent
  // to a silent node. An answer is queued only for a V1 device request of type 3.
  bool SendServiceRequest(const std::wstring&, const ServiceRequest& request, uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++versionRequests;
    if (request.group == ServiceGroup::Device && request.type == 3 && answerVersion &&
        request.version == ServiceVersion::V1) {
      // The version is copied when the answer is delivered, not when it is queued, so a change
      // made to it in between still shows.
      pending.push_back([this](RRPstreamListener& l) {
        l.ReceivedServiceResponse(port, node, std::make_shared<ServiceResponseGetVersion>(version));
      });
    }
    return true;
  }
  // The command's dynamic type picks the reaction. A format request is counted and answered, a
  // reboot request is only counted, and anything else is accepted without a trace.
  bool SendCommand(const std::wstring&, const VelmoraCommands& commands, uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex);
    const auto command = commands.GetCommand();
    if (auto format = std::dynamic_pointer_cast<const FlashFormatRequest>(command)) {
      ++formats;
      // The format succeeds in the answer only if the request asked for the configuration to be
      // formatted, so a run that leaves that flag unset sees a failure.
      const bool ok = format->formatConfig;
      pending.push_back([this, ok](RRPstreamListener& l) {
        auto response = std::make_shared<FlashFormatResponse>(std::wstring(L""));
        response->result = ok;
        auto list = std::make_shared<std::vector<VelmoraCommands>>();
        list->emplace_back(response);
        l.Received(port, node, nullptr, list, nullptr);
      });
    } else if (std::dynamic_pointer_cast<const ServiceRebootRequest>(command)) {
      ++reboots;
    }
    return true;
  }
  // The message is recorded before its mode is looked up, so CountSent also counts messages that
  // were refused or left unanswered.
  bool WriteRRP(const std::wstring&, uint8_t msgType, const std::vector<uint8_t>& payload,
                uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back({msgType, payload});
    const auto it = modes.find(msgType);
    const Mode mode = it == modes.end() ? Mode::Answer : it->second;
    if (mode == Mode::Silent) return true;
    // These three message types carry a result code in their answer. The others carry -1, which
    // stands for no code.
    bool withCode =
        msgType == Rrp::LOCK_FLASH || msgType == Rrp::VERIFY_CRC || msgType == Rrp::RUN_LOADER;
    // RUN_LOADER reports success with code 1, the other two coded messages with 0.
    int32_t code = msgType == Rrp::RUN_LOADER ? 1 : 0;
    bool ok = true;
    // A refused LOCK_FLASH gets refuseCode, by default 3, which the run reports as "(7 - 3)". A
    // refused FIRMWARE_DATA has no code, so its report names the state alone: "Error (9)".
    if (mode == Mode::Refuse) {
      ok = false;
      code = withCode ? refuseCode : -1;
    }
    pending.push_back([this, ok, code, withCode](RRPstreamListener& l) {
      l.ReceivedServiceResponse(port, node,
                                std::make_shared<RRPResponse>(ok, withCode ? code : -1));
    });
    // The flag is set whatever the target is. Drive acts on it only once the run is in state 14,
    // where it delivers the second answer.
    if (msgType == Rrp::RUN_LOADER && ok && reportsUpdated) {
      laterUpdated = true;  // a non-main target says it was updated, later
    }
    return true;
  }
  // Only the node's own port is ever found, and only while linkOpen holds. ConnectionRemove leaves
  // linkOpen as it is, so the port can still be found after a removal.
  bool ConnectionFind(const std::wstring& p) override { return p == port && linkOpen; }
  DeviceConnection GetDeviceConnection(const std::wstring&, uint32_t) override {
    return DeviceConnection::External;
  }
  // Only the name is filled in. It comes back through AddConnection, where the tests read it from
  // reopened.
  ConnectionSettings GetSettings(const std::wstring&) override {
    ConnectionSettings s;
    s.name = port;
    return s;
  }
  bool ConnectionRemove(const std::wstring&) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++removed;
    return true;
  }
  bool AddConnection(const ConnectionSettings& settings) override {
    std::lock_guard<std::mutex> lock(mutex);
    reopened.push_back(settings.name);
    return true;
  }
  void ClearNode(const std::wstring&, uint32_t) override {}
  void IgnoreNode(const std::wstring&, uint32_t) override { ++ignored; }
  // Stores the upload, then queues one progress answer for each entry of uploadProgress, with a
  // text such as "CONFIG.CFG:Uploading:". With no entries the upload is accepted and no progress
  // follows.
  bool UploadStart(const std::wstring&, uint32_t, const std::wstring& remoteName,
                   const std::vector<uint8_t>& data) override {
    std::lock_guard<std::mutex> lock(mutex);
    uploads.emplace_back(remoteName, data);
    for (const auto& [value, status] : uploadProgress) {
      const std::wstring text = remoteName + L":" + status + L":";
      // The init capture makes a copy of the structured binding, which C++17 does not let a lambda
      // capture by its plain name. The copy also outlives the loop.
      pending.push_back([this, value = value, text](RRPstreamListener& l) {
        l.ProgressUpdate(port, node, ProgressUpdateType::FlashUpload, value, text);
      });
    }
    return true;
  }
  // Copies the fields out of the report under the mutex, so the tests can read them from their own
  // thread while a run goes on.
  void Deliver(const std::wstring&, uint32_t, std::shared_ptr<RRPProgress> report) override {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back({static_cast<int>(report->type), report->message, report->success});
  }
  // From each handler's start thread and its destructor: several at once.
  void AddListener(std::shared_ptr<StreamListener>) override { ++listeners; }
  void RemoveListener(std::shared_ptr<StreamListener>) override { --listeners; }

  // Hands every pending answer to the handler's listener.
  void Answer(RRPstreamListener& listener) {
    // The queue is swapped out under the lock and the answers are called after it is released. An
    // answer may make the handler send its next message, which takes the same non-recursive mutex
    // and would deadlock if it were still held. Answers queued meanwhile wait for the next call.
    std::deque<std::function<void(RRPstreamListener&)>> now;
    {
      std::lock_guard<std::mutex> lock(mutex);
      now.swap(pending);
    }
    for (auto& answer : now) answer(listener);
  }
  // Returns a copy, so callers can go through the reports without holding the mutex.
  std::vector<Reported> Reports() {
    std::lock_guard<std::mutex> lock(mutex);
    return reports;
  }
  // Type and text must both match in full; a part of a text does not count.
  bool HasReport(int type, const std::wstring& text) {
    const auto r = Reports();
    return std::any_of(r.begin(), r.end(),
                       [&](const Reported& x) { return x.type == type && x.text == text; });
  }
  // Keeps the order of delivery, which the tests rely on when they compare whole sequences such as
  // a countdown.
  std::vector<std::wstring> TextsOf(int type) {
    std::vector<std::wstring> texts;
    for (const auto& r : Reports()) {
      if (r.type == type) texts.push_back(r.text);
    }
    return texts;
  }
  size_t CountSent(uint8_t msgType) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count_if(sent.begin(), sent.end(),
                         [&](const auto& s) { return s.first == msgType; });
  }

  std::wstring port = L"sim";
  uint32_t node = 5;
  ServiceResponseGetVersion version{ServiceHardwareTypeID::Tarsyn3D, ServiceRevisionTypeID::RevA};
  // When false, version requests are still counted but get no answer, which holds a validation in
  // state 1.
  bool answerVersion = true;
  bool linkOpen = true;
  // When false, a started loader is not followed by the later "updated" answer, so a run for
  // another target stays in state 14 until it times out.
  bool reportsUpdated = true;
  bool laterUpdated = false;
  int32_t refuseCode = 3;
  // Message types without an entry here are answered with success, so a test lists only the
  // exceptions.
  std::map<uint8_t, Mode> modes;
  // The value and status text of each progress answer that UploadStart queues, in order.
  std::vector<std::pair<int32_t, std::wstring>> uploadProgress;

  // Guards the recorded messages, the queue and the reports, since the handler calls in from its
  // own threads while the test reads.
  std::mutex mutex;
  std::deque<std::function<void(RRPstreamListener&)>> pending;
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sent;
  std::vector<Reported> reports;
  std::vector<std::pair<std::wstring, std::vector<uint8_t>>> uploads;
  std::vector<std::wstring> reopened;
  int versionRequests = 0, formats = 0, reboots = 0, removed = 0, ignored = 0;
  // Atomic because AddListener and RemoveListener change it without taking the mutex.
  std::atomic<int> listeners{0};
};

// The data counts up from fill and wraps at 256, so a byte's value tells its offset. With the
// default 0x5A, byte 1 is 0x5B and byte 166 is 0 again. This lets a test check where a block was
// cut.
HexSegment Segment(uint8_t kind, uint32_t address, size_t size, uint8_t fill = 0x5A) {
  HexSegment s;
  s.kind = kind;
  s.address = address;
  s.data.assign(size, fill);
  for (size_t i = 0; i < size; ++i) s.data[i] = static_cast<uint8_t>(fill + i);
  return s;
}

// The component number 0x123456 shows up as 1193046 in the component tables and as the bytes 12 34
// 56 in the target header.
TargetComponent Target(uint32_t target, uint32_t version, size_t firmwareBytes,
                       uint32_t updateTime = 30, const std::string& name = "") {
  TargetComponent t;
  t.target = target;
  t.version = version;
  t.pca = 0x123456;
  t.name = name;
  t.updateTime = updateTime;
  // A start-address segment of four bytes and a data segment of six. Their different fill values
  // let the test see in which order the loader information joins them.
  t.loaderImage.segments = {Segment(5, 0, 4, 0x10), Segment(0, 0x100, 6, 0x20)};
  // With 0 firmware bytes the image gets no segment, which is how the "Invalid targets" case is
  // made.
  if (firmwareBytes > 0) t.firmwareImage.segments = {Segment(0, 0x8000, firmwareBytes)};
  return t;
}

// A package that passes validation against the default node: hardware type 6 is that node's type,
// and all ones in the firmware ID and revision mask set no restriction.
FirmwareUpdateFile Package(std::vector<TargetComponent> targets, uint32_t hardware = 6) {
  FirmwareUpdateFile p;
  p.packageVersion = 0x10800;
  p.formatVersion = 0x10800;
  p.hardwareType = hardware;
  p.firmwareID = 0xFFFFFFFF;
  p.revisionMask = 0xFFFFFFFF;
  p.packageKind = 7;
  p.targets = std::move(targets);
  return p;
}

class RRPHandlerTest : public ::testing::Test {
protected:
  // Empties the registry before the fixture's members are destroyed, so no registered handler goes
  // on ticking on a clock or reporting to a node that is being torn down.
  void TearDown() override { RRPHandler::RemoveAll(); }

  // The default name is used again by later calls in the same test. Packages that must exist side
  // by side need names of their own.
  std::wstring Write(const FirmwareUpdateFile& package, const std::string& name = "p.fwu") {
    const std::wstring path = dir.File(name);
    test::WriteFileBytes(path, test::WriteFwu(package).bytes);
    return path;
  }

  // A handler outside the registry, for the validation step alone.
  std::shared_ptr<RRPHandler> Standalone(FirmwareSettings settings, bool withVersion = true) {
    auto h = std::make_shared<RRPHandler>(node->port, node->node, std::move(settings), node);
    // The handler gets its own copy of the version here, as if the node had already answered. A
    // test must therefore set up node->version before it calls Standalone.
    if (withVersion) h->SetVersion(std::make_shared<ServiceResponseGetVersion>(node->version));
    return h;
  }
  // Validates and hands out the reports (one tick delivers them).
  std::vector<Reported> Validated(const std::shared_ptr<RRPHandler>& h) {
    h->Validate();
    h->Tick();
    return node->Reports();
  }
  // Type 13 carries the outcome of the validation: "OK" or the text of a mismatch or fault.
  std::vector<std::wstring> ValidationTexts(const std::shared_ptr<RRPHandler>& h) {
    Validated(h);
    return node->TextsOf(13);
  }

  // Starts a run in the registry and returns its handler once started.
  std::shared_ptr<RRPHandler> Run(const FirmwareSettings& settings, bool validate,
                                  std::shared_ptr<SimulatedNode> n = nullptr) {
    // The same node object is used as the handler's way out and as the source of port and number,
    // so Find looks up the pair that was just started.
    if (!n) n = node;
    RRPHandler::Run(n->port, n->node, settings, validate, n);
    auto h = RRPHandler::Find(n->port, n->node);
    EXPECT_TRUE(h);
    // The start goes on in a thread of its own. Joining it here means the run's first state and
    // reports are settled before the test looks at them.
    if (h) h->JoinStart();
    return h;
  }
  // One tick's time: every registered handler whose tick is due ticks once
  // (in steps of the shortest pace, so no due tick is stepped over).
  void Tick() { clock.Advance(RRPHandler::kTick, std::chrono::milliseconds(100)); }
  // Lets the node answer, then ticks, until `done` or `maxTicks`.
  bool Drive(const std::shared_ptr<RRPHandler>& h, const std::function<bool()>& done,
             int maxTicks = 3000, std::shared_ptr<SimulatedNode> n = nullptr) {
    // Only this node's answers are delivered, while Tick moves every registered handler. With two
    // nodes, the one not passed in stays unanswered.
    if (!n) n = node;
    for (int i = 0; i < maxTicks; ++i) {
      // Checked before anything moves, so a condition that already holds costs no tick and leaves
      // the state as it was found.
      if (done()) return true;
      // Compares the pointer and not just the pair, so a new handler for the same port and node
      // counts as the end of this one. The condition is evaluated once more because the ending
      // itself may fulfil it.
      if (RRPHandler::Find(h->Port(), h->Node()) != h) return done();  // it ended
      n->Answer(*h->Listener());
      // A target other than the main one sends a second answer once its loader has done the
      // update. The run waits for it in state 14, and clearing the flag first makes sure it is
      // delivered once per RUN_LOADER.
      if (n->laterUpdated && h->State() == 14) {
        n->laterUpdated = false;
        h->Listener()->ReceivedServiceResponse(n->port, n->node,
                                               std::make_shared<RRPResponse>(true, -1));
      }
      Tick();
    }
    // Out of ticks: the condition is checked a last time so that the effect of the final tick
    // still counts.
    return done();
  }
  FirmwareSettings Settings(const std::wstring& file) {
    FirmwareSettings s;
    s.file = file;
    return s;
  }

  // Members are destroyed in reverse order, so this guard, declared first, goes after the clock,
  // the directory and the node.
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::TempDir dir;
  // Shared with the handlers, so a test can put a fresh node here for its next case while an older
  // handler still holds the previous one.
  std::shared_ptr<SimulatedNode> node = std::make_shared<SimulatedNode>();
};

// ---------------------------------------------------------------------------
// Loading and validation

TEST_F(RRPHandlerTest, LoadingGivesOneTextPerFault) {
  // The signature alone, with no versions after it. It passes the signature check but cannot be
  // parsed.
  const std::wstring magicOnly = dir.File("magic.fwu");
  test::WriteFileBytes(magicOnly,
                       std::vector<uint8_t>{'D', 'r', 'a', 'v', 'i', 'k', 'F', 'W', 'U'});
  // Builds a package from its two version numbers, written as 0x10801 for 1.8.1. The cases show
  // that a package loads if either number lies within 1.3.0 to 1.8.0. It is too new when both lie
  // above (1.8.1 twice) and too old when both lie below (1.2.0 twice).
  auto versions = [&](uint32_t packageVersion, uint32_t formatVersion) {
    auto p = Package({Target(0, 0x10203, 16)});
    p.packageVersion = packageVersion;
    p.formatVersion = formatVersion;
    return Write(p, "v" + std::to_string(packageVersion) + "_" + std::to_string(formatVersion));
  };
  auto empty = Package({});
  // A signature followed by nothing, up to a size no package reaches: such
  // files were read whole (2 GB took 12 s and 2.3 GB; 16 GB threw
  // std::bad_alloc into the "Serial" loop), a directory threw there too and
  // a pipe blocked the loop on its open. They are refused unread.
  const auto sparse = [&](const std::string& name, uintmax_t size) {
    // Signature and size are all that is written; the rest of a sparse file reads as zeros without
    // taking up the disk. The file of exactly kMaxPackageBytes is therefore still read, and fails
    // on its version 0 as too old, while one byte more is refused for its size.
    return test::WriteSparseFile(dir.File(name), {'D', 'r', 'a', 'v', 'i', 'k', 'F', 'W', 'U'},
                                 size);
  };
  const std::wstring folder = dir.File("folder.fwu");
  std::filesystem::create_directory(std::filesystem::path(folder));
  const std::wstring pipe = dir.File("pipe.fwu");
  ASSERT_EQ(::mkfifo(std::string(pipe.begin(), pipe.end()).c_str(), 0600), 0);
  const std::wstring text = dir.File("text.fwu");
  // Well under the size limit but without the signature, so it is the content that gets it
  // refused.
  test::WriteFileBytes(text, std::vector<uint8_t>(100000, 'x'));
  struct Case {
    std::wstring path;
    std::wstring error;  // empty: loads
  } cases[] = {
      {dir.File("missing.fwu"), L"Cannot open fwu file."},
      {folder, L"Cannot open fwu file (not a regular file)."},
      {pipe, L"Cannot open fwu file (not a regular file)."},
      {sparse("limit.fwu", RRPHandler::kMaxPackageBytes + 1),
       L"Invalid fwu file (larger than 64 MiB)."},
      {sparse("big.fwu", uintmax_t{2} << 30), L"Invalid fwu file (larger than 64 MiB)."},
      {sparse("huge.fwu", uintmax_t{16} << 30), L"Invalid fwu file (larger than 64 MiB)."},
      {sparse("zeros.fwu", RRPHandler::kMaxPackageBytes), L"Incompatible fwu file (too old)."},
      {text, L"Invalid fwu file."},
      {magicOnly, L"Invalid fwu file."},
      {versions(0x10801, 0x10801), L"Incompatible fwu file (too new)."},
      {versions(0x10200, 0x10200), L"Incompatible fwu file (too old)."},
      {versions(0x10200, 0x10300), L""},
      {versions(0x10800, 0x10900), L""},
      {versions(0x10900, 0x10800), L""},
      {Write(empty, "empty.fwu"), L"No targets in fwu file."},
      {Write(Package({Target(0, 1, 0)}), "noblocks.fwu"), L"Invalid targets in fwu file."},
  };
  // Each case gets a new handler and a new package, so nothing left over from one load can
  // influence the next.
  for (const auto& c : cases) {
    auto h = Standalone(Settings(c.path));
    FirmwareUpdateFile package;
    EXPECT_EQ(h->LoadPackage(c.path, package), c.error)
        << std::string(c.path.begin(), c.path.end());
  }
  // A parse failure builds no component records.
  auto h = Standalone(Settings(magicOnly));
  FirmwareUpdateFile package;
  h->LoadPackage(magicOnly, package);
  // The signature-only file fails before any target is known, so there must be no half-built
  // record for a later step to pick up.
  EXPECT_TRUE(h->Components().empty());
  EXPECT_EQ(ValidationTexts(Standalone(FirmwareSettings{}))[0], L"No file provided.");
}

TEST_F(RRPHandlerTest, SegmentsBecomeBlocksWithTheirHeader) {
  // A segment of 2000 bytes gets an 8-byte header, 2008 bytes in all, and is cut into blocks of at
  // most 1796 bytes: 1796 and 212.
  auto p = Package({Target(0, 0x10203, 2000, 30)});
  p.firmwareID = 0xAB;
  auto h = Standalone(Settings(Write(p)));
  FirmwareUpdateFile loaded;
  ASSERT_EQ(h->LoadPackage(h->Settings().file, loaded), L"");
  const auto components = h->Components();
  // Stops the test here if the count is wrong, since the checks below read the first component.
  ASSERT_EQ(components.size(), 1u);
  const ComponentRecord& c = components.at(0);
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.blocks[0].size(), 1796u);
  EXPECT_EQ(c.blocks[1].size(), 212u);
  // Length + 8 and the address, big-endian, then the first data bytes.
  EXPECT_EQ(std::vector<uint8_t>(c.blocks[0].begin(), c.blocks[0].begin() + 9),
            (std::vector<uint8_t>{0, 0, 0x07, 0xD8, 0, 0, 0x80, 0, 0x5A}));
  // The first block holds the header and 1788 data bytes, so the second starts with data byte
  // 1788: 90 + 1788 = 1878, which is 0x56 modulo 256. The header is not repeated in later blocks.
  EXPECT_EQ(c.blocks[1][0], static_cast<uint8_t>(0x5A + 1788));
  // The low byte of the firmware ID, then the component number in three bytes, high byte first.
  EXPECT_EQ(c.targetHeader, (std::vector<uint8_t>{0xAB, 0x12, 0x34, 0x56}));
  // The start-address segment, then the loader's first data segment.
  EXPECT_EQ(c.loaderInfo,
            (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25}));
  EXPECT_EQ(c.info.name, L"main");  // the one unnamed target
  EXPECT_EQ(c.updateTime, 30u);

  // Packages up to 1.5.0 gave update times doubled.
  auto old = p;
  // 1.5.0 is the last version whose times are halved on loading, so 30 becomes 15 here, while the
  // 1.8.0 package above keeps its 30.
  old.packageVersion = old.formatVersion = 0x10500;
  auto h2 = Standalone(Settings(Write(old, "old.fwu")));
  ASSERT_EQ(h2->LoadPackage(h2->Settings().file, loaded), L"");
  EXPECT_EQ(h2->Components().at(0).updateTime, 15u);
}

TEST_F(RRPHandlerTest, ValidationReportsPackageNodeAndTable) {
  auto p = Package({Target(0, 0x10500, 16, 30, "app"), Target(2, 0x00203, 16, 10, "radio")});
  p.packageVersion = 0x10500;
  p.formatVersion = 0x10800;
  // Bit n of the mask allows revision n, and 5 has bits 0 and 2 set. That reads "rev0, revB" in
  // the report, and the node's Rev0 passes.
  p.revisionMask = 5;
  p.firmwareID = 0xFFFFFFFF;
  node->version.hardwareRevisionID = ServiceRevisionTypeID::Rev0;
  // The package's ID is all ones, so the node's 3 is accepted, and the report shows the package's
  // value as 4294967295.
  node->version.firmwareID = 3;
  // Reported nowhere in the expected list: the extended entry of type 0 below takes its place, and
  // the report says 1.4.0+77 instead of 1.2.3.
  node->version.version = {1, 2, 3};
  node->version.hardwarePCANumber = 0x123456;
  ServiceResponseGetVersionExtended app;
  app.type = 0;
  app.version = {1, 4, 0};
  app.versionInfo = L"77";
  node->version.extended = {app};
  auto h = Standalone(Settings(Write(p)));
  auto reports = Validated(h);
  std::vector<std::pair<int, std::wstring>> got;
  // Type and text are compared in order; the success flag is left out of this comparison.
  for (const auto& r : reports) got.emplace_back(r.type, r.text);
  const std::vector<std::pair<int, std::wstring>> want = {
      {2, L"1.5.0 (1.3.0-1.8.0)"},
      {4,
       ServiceResponseGetVersion::ToHardwareString(ServiceHardwareTypeID::Tarsyn3D) + L" (0006)"},
      {6, L"rev0"},
      {5, L"3"},
      {7, L"1.4.0+77"},
      {8,
       ServiceResponseGetVersion::ToHardwareString(ServiceHardwareTypeID::Tarsyn3D) + L" (0006)"},
      {10, L"rev0, revB"},
      {9, L"4294967295"},
      {11, L"1.5.0"},
      // The node's main component has no target number: pairing is by
      // name and PCA, and "main" is not "app".
      {12,
       L"\tmain\t1193046\t1.4.0\t\t\t\t\n"
       L"0\t\t\t\tapp\t1193046\t1.5.0\t\n"
       L"1\t\t\t\tradio\t1193046\t0.2.3\t\n"},
      {13, L"OK"},
  };
  EXPECT_EQ(got.size(), want.size());
  // Stops at the shorter list, so that after a wrong count the entries present in both are still
  // compared and shown.
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    EXPECT_EQ(got[i].second, want[i].second) << i;
  }
}

TEST_F(RRPHandlerTest, ComponentTablePairsByTargetWhenAllAreKnown) {
  auto p = Package({Target(0, 0x10500, 16, 30, "app"), Target(2, 0x00203, 16, 10, "radio"),
                    Target(3, 0x00100, 16, 10, "gps")});
  // The node's main component gets number 16, while the package's app has 1193046. Main therefore
  // finds no partner and both get a row of their own.
  node->version.hardwarePCANumber = 0x000010;
  ServiceResponseGetVersionExtended app, sub, subFw;
  app.type = 0;
  app.version = {1, 4, 0};
  // The name carries the component number in hex after the dot: 123456 becomes 1193046 in the
  // table, which matches the package's radio.
  sub.type = 3;
  sub.name = L"radio.123456";
  // An entry of type 4 supplies the version for the component of the same name: 0.2.1 ends up in
  // the radio row.
  subFw.type = 4;
  subFw.name = L"radio.123456.x.02";
  subFw.version = {0, 2, 1};
  node->version.extended = {app, sub, subFw};
  auto h = Standalone(Settings(Write(p)));
  h->Validate();
  std::wstring table;
  // The application entry has no target of its own: 255 forces name pairing.
  ASSERT_TRUE(h->BuildComponentTable(table));
  // The paired row comes first, then what only the node has, then what only the package has. The
  // leading number is the position in the package (app 0, radio 1, gps 2) and stays blank for a
  // row without a package entry.
  EXPECT_EQ(table,
            L"1\tradio\t1193046\t0.2.1\tradio\t1193046\t0.2.3\t\n"
            L"\tmain\t16\t1.4.0\t\t\t\t\n"
            L"0\t\t\t\tapp\t1193046\t1.5.0\t\n"
            L"2\t\t\t\tgps\t1193046\t0.1.0\t\n");
}

TEST_F(RRPHandlerTest, HardwareChecksAndTheirSwitches) {
  struct Case {
    const char* what;
    // Used as both the package and the format version. The 1.4.0 cases take the path for legacy
    // hardware codes.
    uint32_t packageVersion;
    // The default node type has code 6, so 10 is a mismatch. Type 14 on a TarsynMini is accepted
    // with main version 0.11.0 or 0.13.0 and refused with 0.12.3.
    uint32_t hardwareType;
    // In the legacy cases the node's firmware ID takes part in the hardware check: with code 4, a
    // node with 6 passes and one with 5 gets "Hardware ID mismatch."
    uint32_t firmwareID;
    // Mask 5 has bits 0 and 2 set, so RevA (bit 1) is refused and RevB (bit 2) passes. In the
    // legacy cases mask 0 still lets RevA through and refuses RevB.
    uint32_t revisionMask;
    uint32_t mainVersion;
    ServiceHardwareTypeID nodeHardware;
    uint8_t nodeFirmware;
    ServiceRevisionTypeID nodeRevision;
    // With the checks off a mismatch is still reported, but validation goes on and ends with "OK",
    // which gives two texts instead of one.
    bool checksOn;
    std::vector<std::wstring> texts;  // type 13, in order
    // The state validation leaves the handler in: 20 after a refusal, 2 after an "OK".
    unsigned state;
  } cases[] = {
      {"mask 5, revision 1",
       0x10800,
       6,
       0xFFFFFFFF,
       5,
       0x10000,
       ServiceHardwareTypeID::Tarsyn3D,
       0,
       ServiceRevisionTypeID::RevA,
       true,
       {L"Hardware revision mismatch."},
       20},
      {"mask 5, revision 2",
       0x10800,
       6,
       0xFFFFFFFF,
       5,
       0x10000,
       ServiceHardwareTypeID::Tarsyn3D,
       0,
       ServiceRevisionTypeID::RevB,
       true,
       {L"OK"},
       2},
      {"other hardware, checks off",
       0x10800,
       10,
       0xFFFFFFFF,
       0xFFFFFFFF,
       0x10000,
       ServiceHardwareTypeID::Tarsyn3D,
       0,
       ServiceRevisionTypeID::RevA,
       false,
       {L"Hardware ID mismatch.", L"OK"},
       2},
      {"other hardware",
       0x10800,
       10,
       0xFFFFFFFF,
       0xFFFFFFFF,
       0x10000,
       ServiceHardwareTypeID::Tarsyn3D,
       0,
       ServiceRevisionTypeID::RevA,
       true,
       {L"Hardware ID mismatch."},
       20},
      {"firmware ID",
       0x10800,
       6,
       9,
       0xFFFFFFFF,
       0x10000,
       ServiceHardwareTypeID::Tarsyn3D,
       3,
       ServiceRevisionTypeID::RevA,
       true,
       {L"Firmware ID mismatch."},
       20},
      {"mini to bluetooth, 0.12.3",
       0x10800,
       14,
       7,
       0xFFFFFFFF,
       0x000C03,
       ServiceHardwareTypeID::TarsynMini,
       2,
       ServiceRevisionTypeID::RevA,
       true,
       {L"Hardware ID mismatch."},
       20},
      {"mini to bluetooth, 0.13.0",
       0x10800,
       14,
       7,
       0xFFFFFFFF,
       0x000D00,
       ServiceHardwareTypeID::TarsynMini,
       2,
       ServiceRevisionTypeID::RevA,
       true,
       {L"OK"},
       2},
      {"mini to bluetooth, 0.11.0",
       0x10800,
       14,
       7,
       0xFFFFFFFF,
       0x000B00,
       ServiceHardwareTypeID::TarsynMini,
       2,
       ServiceRevisionTypeID::RevA,
       true,
       {L"OK"},
       2},
      {"legacy code 4",
       0x10400,
       4,
       0,
       0,
       0x10000,
       ServiceHardwareTypeID::KRyn4000,
       6,
       ServiceRevisionTypeID::RevA,
       true,
       {L"OK"},
       2},
      {"legacy code 4, mask 0, revision 2",
       0x10400,
       4,
       0,
       0,
       0x10000,
       ServiceHardwareTypeID::KRyn4000,
       6,
       ServiceRevisionTypeID::RevB,
       true,
       {L"Hardware revision mismatch."},
       20},
      {"legacy code 4, firmware 5",
       0x10400,
       4,
       0,
       0,
       0x10000,
       ServiceHardwareTypeID::KRyn4000,
       5,
       ServiceRevisionTypeID::RevA,
       true,
       {L"Hardware ID mismatch."},
       20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reports pile up in the node, so each case needs a new one for its texts to be its own. It
    // must be in place before the version fields are set below.
    node = std::make_shared<SimulatedNode>();
    auto p = Package({Target(0, c.mainVersion, 16)}, c.hardwareType);
    p.packageVersion = c.packageVersion;
    p.formatVersion = c.packageVersion;
    p.firmwareID = c.firmwareID;
    p.revisionMask = c.revisionMask;
    node->version.hardwareID = c.nodeHardware;
    node->version.firmwareID = c.nodeFirmware;
    node->version.hardwareRevisionID = c.nodeRevision;
    FirmwareSettings s = Settings(Write(p));
    s.validateHwID = s.validateHwRev = s.validateFwID = c.checksOn;
    auto h = Standalone(s);
    EXPECT_EQ(ValidationTexts(h), c.texts);
    EXPECT_EQ(h->State(), c.state);
  }
  EXPECT_EQ(RRPHandler::LegacyDeviceName(4), L"K-Ryn 4000 Gateway");
  EXPECT_EQ(RRPHandler::LegacyDeviceName(8), L"Unknown");
  // 0xA has bits 1 and 3 set, which gives revA and revC.
  EXPECT_EQ(RRPHandler::RevisionMaskText(0xA), L"revA, revC");
  EXPECT_EQ(RRPHandler::RevisionMaskText(0), L"Unknown");
  // All bits set is shortened to a wildcard instead of a list of names.
  EXPECT_EQ(RRPHandler::RevisionMaskText(0xFFFFFFFF), L"rev*");
}

TEST_F(RRPHandlerTest, SelectedComponentsMustExist) {
  FirmwareSettings s = Settings(Write(Package({Target(0, 0x10000, 16), Target(1, 1, 16)})));
  // Given out of order on purpose. Component 1 exists and causes no report, 7 is named in the
  // error, and the settings come back sorted as 1, 7.
  s.components = {7, 1};
  auto h = Standalone(s);
  EXPECT_EQ(ValidationTexts(h), std::vector<std::wstring>{L"Component 7 does not exist"});
  EXPECT_EQ(h->State(), 20u);
  EXPECT_EQ(h->Settings().components, (std::vector<uint32_t>{1, 7}));
}

// Pins the checksum to fixed values, because the run tests compute their expected value with this
// same class and would not notice a change in the algorithm.
TEST(RRPCheckValueTest, KnownValues) {
  const struct {
    std::string text;
    uint16_t value;
  } cases[] = {{"abc", 0x17FF}, {"123456789", 0xA915}, {"", 0}};
  for (const auto& c : cases) {
    RRPCheckValue check;
    check.Add(std::vector<uint8_t>(c.text.begin(), c.text.end()));
    EXPECT_EQ(check.Value(), c.value) << c.text;
  }
  // Fed in pieces, the same value.
  RRPCheckValue pieces;
  // The state carries over between calls. The firmware check depends on this, since data goes out
  // block by block and one value covers all of it.
  pieces.Add(std::vector<uint8_t>{'1', '2', '3'});
  pieces.Add(std::vector<uint8_t>{'4', '5', '6', '7', '8', '9'});
  EXPECT_EQ(pieces.Value(), 0xA915);
}

// ---------------------------------------------------------------------------
// Runs

TEST_F(RRPHandlerTest, ValidateWithoutPortChecksTheFileOnly) {
  // The lambda is called on the spot, because the node's port has to be set before Run reads it.
  auto h = Run(Settings(Write(Package({Target(0, 0x10000, 16)}))), true, [] {
    auto n = std::make_shared<SimulatedNode>();
    n->port = L"";
    return n;
  }());
  ASSERT_TRUE(h);
  // Drive gets no node here and so serves the fixture's own, which this run does not use. The run
  // has to finish without any answer, and within 100 ticks.
  EXPECT_TRUE(Drive(
      h, [] { return RRPHandler::Count() == 0; }, 100));
}

TEST_F(RRPHandlerTest, MainTargetRunProgramsAndCountsDown) {
  // 3000 bytes and the 8-byte header make blocks of 1796 and 1212, hence two FIRMWARE_DATA
  // messages and progress in steps of 50%. An update time of 3 gives the countdown 2s, 1s, 0s.
  auto p = Package({Target(0, 0x10000, 3000, 3)});
  auto h = Run(Settings(Write(p)), false);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  EXPECT_EQ(node->versionRequests, 2);
  EXPECT_EQ(node->ignored, 1);
  EXPECT_EQ(node->CountSent(Rrp::FIRMWARE_DATA), 2u);
  // LOCK_FLASH answered with a code: the target header goes first.
  std::vector<uint8_t> first, crc;
  RRPCheckValue check;
  for (const auto& [type, payload] : node->sent) {
    if (type == Rrp::FIRMWARE_DATA) {
      if (first.empty()) first = payload;
      // The value is computed over the payloads as sent, so it includes the target header in front
      // of the first block.
      check.Add(payload);
    }
    if (type == Rrp::VERIFY_CRC) crc = payload;
  }
  ASSERT_GE(first.size(), 4u);
  // The 4-byte target header and a full block of 1796 bytes.
  EXPECT_EQ(first.size(), 1800u);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 4),
            (std::vector<uint8_t>{0xFF, 0x12, 0x34, 0x56}));
  // VERIFY_CRC carries the 16-bit value high byte first.
  EXPECT_EQ(crc, (std::vector<uint8_t>{static_cast<uint8_t>(check.Value() >> 8),
                                       static_cast<uint8_t>(check.Value())}));
  EXPECT_EQ(node->TextsOf(14), (std::vector<std::wstring>{L"50%", L"100%", L"CRC valid", L"OK"}));
  EXPECT_EQ(node->TextsOf(15),
            (std::vector<std::wstring>{L"Reprogramming component main...", L"Updating...", L"2s",
                                       L"1s", L"0s", L"OK"}));
  // A main target run closes the port once and opens it again under the same name.
  EXPECT_EQ(node->removed, 1);
  EXPECT_EQ(node->reopened, std::vector<std::wstring>{L"sim"});
  // The test's own reference keeps the handler alive, and its listener registered, after the
  // registry has dropped it.
  EXPECT_EQ(node->listeners, 1);
  h.reset();  // the registry let go: the last reference unregisters the listener
  EXPECT_EQ(node->listeners, 0);
}

TEST_F(RRPHandlerTest, OtherTargetWaitsForItsAnswerThenCountsSeven) {
  auto h = Run(Settings(Write(Package({Target(2, 0x10000, 100, 3, "radio")}))), false);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  // Updating another target leaves the port open, unlike the main target run.
  EXPECT_EQ(node->removed, 0);
  // The countdown starts at 7 although the package gives an update time of 3, and "radio updated"
  // comes before it, once the node's second answer is in.
  EXPECT_EQ(node->TextsOf(15),
            (std::vector<std::wstring>{L"Reprogramming component radio...", L"radio updated", L"7s",
                                       L"6s", L"5s", L"4s", L"3s", L"2s", L"1s", L"OK"}));
}

TEST_F(RRPHandlerTest, OtherTargetThatNeverAnswersTimesOut) {
  node->reportsUpdated = false;
  auto h = Run(Settings(Write(Package({Target(2, 0x10000, 100, 3, "radio")}))), false);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(h, [&] { return h->State() == 14; }));
  // Plain ticks without Answer: 299 more of them must not bring the timeout. The Drive after them
  // then waits for it.
  for (int i = 0; i < 299; ++i) Tick();
  EXPECT_FALSE(node->HasReport(16, L"Reprogramming timeout (14)"));
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  EXPECT_TRUE(node->HasReport(16, L"Reprogramming timeout (14)"));
}

TEST_F(RRPHandlerTest, RefusedAnswersReportTheirStateAndCode) {
  struct Case {
    uint8_t refused;
    std::wstring text;
    // A refused run still sends one UNLOCK_FLASH, so the node is not left with its flash locked.
    size_t unlocks;
  } cases[] = {
      {Rrp::LOCK_FLASH, L"Error (Can't access flash) (7 - 3)", 1},
      {Rrp::FIRMWARE_DATA, L"Error (9)", 1},
  };
  for (const auto& c : cases) {
    node = std::make_shared<SimulatedNode>();
    // Only this message type is refused. The ones before it succeed, so the run reaches the state
    // whose number the expected text contains.
    node->modes[c.refused] = SimulatedNode::Mode::Refuse;
    auto h = Run(Settings(Write(Package({Target(0, 0x10000, 100)}))), false);
    ASSERT_TRUE(h);
    ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
    EXPECT_TRUE(node->HasReport(14, c.text)) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(node->CountSent(Rrp::UNLOCK_FLASH), c.unlocks);
    // After a refusal the loader must not be started.
    EXPECT_EQ(node->CountSent(Rrp::RUN_LOADER), 0u);
  }
}

TEST_F(RRPHandlerTest, SetTargetRefusalWithoutCodeIsIgnored) {
  // Created before the run so that the line logged during it is captured.
  test::LogCapture log(0);
  // SET_TARGET is not among the messages with a code, so its refusal arrives with -1. The run logs
  // it in state 8 and goes on, whereas a refused FIRMWARE_DATA in state 9 ends the run.
  node->modes[Rrp::SET_TARGET] = SimulatedNode::Mode::Refuse;
  auto h = Run(Settings(Write(Package({Target(0, 0x10000, 100, 1)}))), false);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  EXPECT_EQ(node->CountSent(Rrp::RUN_LOADER), 1u);
  bool logged = false;
  for (const auto& line : log.Lines()) {
    logged = logged || line.text.find("addrID=5, Ignoring RRP error response in state=8") !=
                           std::string::npos;
  }
  EXPECT_TRUE(logged);
}

TEST_F(RRPHandlerTest, DisconnectAbortsOnlyWhereTheLinkMayNotDrop) {
  for (unsigned at : {9u, 13u}) {
    node = std::make_shared<SimulatedNode>();
    // Without an answer to its data block the run stays in state 9, so the disconnect is sure to
    // hit it there.
    node->modes[Rrp::FIRMWARE_DATA] = SimulatedNode::Mode::Silent;
    // To get to state 13 the data has to be answered, so the silence is lifted again.
    if (at == 13) node->modes.clear();
    auto h = Run(Settings(Write(Package({Target(0, 0x10000, 100, 5)}))), false);
    ASSERT_TRUE(h);
    ASSERT_TRUE(Drive(h, [&] { return h->State() == at; }));
    h->Listener()->StatusUpdate(node->port, false, L"closed");
    ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
    // In state 9 a lost link aborts the run. In state 13 it is tolerated, and the run counts down
    // to its "OK".
    EXPECT_EQ(node->HasReport(16, L"Forcefully disconnected"), at == 9) << at;
    EXPECT_EQ(node->HasReport(15, L"OK"), at == 13) << at;
  }
}

// The node's answers reach the run on its strand as they come: nothing of
// the registry is waited for or tried. The flash upload's progress waits in
// the queue for the next tick (whose wait it prolongs) and goes with the
// queue when an answer comes first; another port's answer is not the run's.
TEST_F(RRPHandlerTest, AnswersAreTakenAsTheyComeAndUploadProgressWaitsForTheTick) {
  // The node stays silent so that the test can hand in the answers itself, one by one, and look at
  // the queue after each.
  node->answerVersion = false;
  auto h = Run(Settings(Write(Package({Target(0, 0x10000, 100)}))), true);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->State(), 1u);
  h->Listener()->ProgressUpdate(node->port, node->node, ProgressUpdateType::FlashUpload, -1,
                                L"CFG:Queued.");
  EXPECT_EQ(h->Listener()->Queued(), 1u);
  // Right node number, wrong port: the queued progress must still be there afterwards.
  h->Listener()->ReceivedServiceResponse(
      L"other", node->node, std::make_shared<ServiceResponseGetVersion>(node->version));
  EXPECT_EQ(h->Listener()->Queued(), 1u);
  h->Listener()->ReceivedServiceResponse(
      node->port, node->node, std::make_shared<ServiceResponseGetVersion>(node->version));
  EXPECT_EQ(h->Listener()->Queued(), 0u);
  // Without the answer the request would be repeated after 100 ticks.
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  // The same two requests as in an undisturbed run, so the answer given by hand was taken and
  // nothing was repeated.
  EXPECT_EQ(node->versionRequests, 2);
  EXPECT_TRUE(node->HasReport(13, L"OK"));
}

// A run that has finished but not yet left the registry (its last reports
// still going out) takes a new start: the same handler runs again, from the
// start, and leaves once that run is over.
TEST_F(RRPHandlerTest, AFinishedRunStartedAgainRunsAgain) {
  const std::wstring file = Write(Package({Target(0, 0x10000, 100)}));
  auto h = Run(Settings(file), true);
  ASSERT_TRUE(h);
  // The run is over in state 21, but the handler is still registered until a later tick, which is
  // the gap this test starts into.
  ASSERT_TRUE(Drive(h, [&] { return h->State() == 21; }));
  ASSERT_EQ(RRPHandler::Find(node->port, node->node), h);
  EXPECT_EQ(Run(Settings(file), true), h);
  EXPECT_NE(h->State(), 21u);
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  EXPECT_EQ(node->TextsOf(0), (std::vector<std::wstring>{L"Validating...", L"Validating..."}));
  // Two requests for each of the two runs: the second asks the node anew and does not reuse the
  // first one's version.
  EXPECT_EQ(node->versionRequests, 4);
}

// A validation that has given its verdict and only waits to end is ended by
// the next start, which runs with its own settings: the dialog validates
// again as it shows, and a refusal "Validating in progress..." took the
// verdict's place (without a node the verdict came first and was never seen
// again); a start found the handler still ending and used the last run's
// file. A validation still waiting for the node is refused as before.
TEST_F(RRPHandlerTest, AStartAfterAVerdictRunsWithItsOwnSettings) {
  const std::wstring bad = dir.File("bad.fwu");
  test::WriteFileBytes(bad, std::vector<uint8_t>(64, 'x'));
  const std::wstring good = Write(Package({Target(0, 0x10000, 100)}), "good.fwu");
  auto alone = std::make_shared<SimulatedNode>();
  alone->port = RRPHandler::kNoPort;
  alone->node = 0;
  alone->linkOpen = false;  // no connection has that name
  const struct {
    const char* what;
    std::shared_ptr<SimulatedNode> side;
    std::wstring first, second;
    std::vector<std::wstring> verdicts;
  } cases[] = {
      {"no node, bad then good",
       alone,
       bad,
       good,
       {L"Invalid fwu file.", L"Connection is closed."}},
      {"no node, good then bad",
       alone,
       good,
       bad,
       {L"Connection is closed.", L"Invalid fwu file."}},
      {"node, bad then good", node, bad, good, {L"Invalid fwu file.", L"OK"}},
  };
  // While waiting for the node the handler also sends "Requesting device info..." as type 13. That
  // is not a verdict and is left out.
  const auto verdictsOf = [](SimulatedNode& side) {
    std::vector<std::wstring> verdicts;
    for (const std::wstring& t : side.TextsOf(13)) {
      if (t != L"Requesting device info...") verdicts.push_back(t);
    }
    return verdicts;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = Run(Settings(c.first), true, c.side);
    ASSERT_TRUE(h);
    // Stops at the first verdict, while the handler is still registered and waiting to end.
    ASSERT_TRUE(Drive(
        h, [&] { return !verdictsOf(*c.side).empty(); }, 3000, c.side));
    // The same handler takes the new start, and the verdict that follows must belong to the second
    // file.
    EXPECT_EQ(Run(Settings(c.second), true, c.side), h);
    ASSERT_TRUE(Drive(
        h, [] { return RRPHandler::Count() == 0; }, 3000, c.side));
    EXPECT_EQ(verdictsOf(*c.side), c.verdicts);
    EXPECT_EQ(c.side->TextsOf(0), (std::vector<std::wstring>{L"Validating...", L"Validating..."}));
    EXPECT_TRUE(c.side->TextsOf(1).empty());
    // Taken only now, because TextsOf locks the same mutex. The reports are cleared since two
    // cases share one node and the checks after the loop use the other.
    std::lock_guard<std::mutex> lock(c.side->mutex);
    c.side->reports.clear();
  }
  // Waiting for the node's version, a second start is refused.
  node->answerVersion = false;
  auto h = Run(Settings(good), true);
  ASSERT_TRUE(h);
  // Ticks without delivering answers, so the validation is still waiting for the version when the
  // second start comes.
  Tick();
  EXPECT_EQ(Run(Settings(bad), true), h);
  Tick();
  EXPECT_EQ(node->TextsOf(1), (std::vector<std::wstring>{L"Validating in progress..."}));
}

TEST_F(RRPHandlerTest, SilentNodeRepeatsTheVersionRequestThenTimesOut) {
  node->answerVersion = false;
  auto h = Run(Settings(Write(Package({Target(0, 0x10000, 100)}))), true);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(
      h, [] { return RRPHandler::Count() == 0; }, 1000));
  // Counts the first requests and all the repeats up to the timeout.
  EXPECT_EQ(node->versionRequests, 8);
  // The number in the text is the state in which the run was stuck.
  EXPECT_TRUE(node->HasReport(16, L"Validating timeout (1)"));
}

TEST_F(RRPHandlerTest, ResetOnlyRunAndDataFileUpload) {
  // No file is set: a factory reset alone is a complete run, with one format request and an "OK"
  // of type 17.
  FirmwareSettings reset;
  reset.resetFactoryDefaults = true;
  auto h = Run(reset, false);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  EXPECT_EQ(node->formats, 1);
  EXPECT_TRUE(node->HasReport(17, L"OK"));

  node = std::make_shared<SimulatedNode>();
  // Each entry becomes one progress answer, and the run turns the values into "50%" and "100%".
  node->uploadProgress = {{50, L"Uploading"}, {100, L"Finished"}};
  // Neither loader nor firmware image, only a data file. Such a target is uploaded and followed by
  // a reboot, and the flash is not locked.
  TargetComponent dataOnly;
  dataOnly.target = 0;
  dataOnly.name = "cfg";
  dataOnly.dataFile = BinaryFile{"CONFIG.CFG", {1, 2, 3}};
  auto h2 = Run(Settings(Write(Package({dataOnly}), "data.fwu")), false);
  ASSERT_TRUE(h2);
  ASSERT_TRUE(Drive(h2, [] { return RRPHandler::Count() == 0; }));
  // Stops here if the upload is missing, as the next lines read the first entry.
  ASSERT_EQ(node->uploads.size(), 1u);
  EXPECT_EQ(node->uploads[0].first, L"CONFIG.CFG");
  EXPECT_EQ(node->uploads[0].second, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(node->reboots, 1);
  EXPECT_EQ(node->TextsOf(14), (std::vector<std::wstring>{L"50%", L"100%", L"OK"}));
  EXPECT_EQ(node->CountSent(Rrp::LOCK_FLASH), 0u);
}

TEST_F(RRPHandlerTest, SecondNodeOfAPortQueues) {
  // The same port name as the fixture's node but number 6, so the two are separate handlers that
  // compete for one port.
  auto other = std::make_shared<SimulatedNode>();
  other->node = 6;
  const std::wstring file = Write(Package({Target(0, 0x10000, 100, 1)}));
  auto first = Run(Settings(file), false);
  auto second = Run(Settings(file), false, other);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(Drive(first, [&] { return first->State() == 9; }));
  // Only the second node is answered here, so the first run stays in state 9 waiting for its data
  // and keeps the port. The second gets no further than state 3 and reports "Queued".
  ASSERT_TRUE(Drive(
      second, [&] { return second->State() == 3 && other->HasReport(14, L"Queued"); }, 100, other));
  // A second start on a busy handler changes nothing.
  RRPHandler::Run(node->port, node->node, Settings(file), false, node);
  // Waits for the refused start to finish, so that its report is on its way before the first run
  // is driven to its end.
  first->JoinStart();
  ASSERT_TRUE(Drive(first, [] { return RRPHandler::Find(L"sim", 5) == nullptr; }));
  EXPECT_TRUE(node->HasReport(1, L"Reprogramming already in progress!"));
  // With the first handler gone, the queued one goes ahead without being started again.
  ASSERT_TRUE(Drive(
      second, [] { return RRPHandler::Count() == 0; }, 3000, other));
  EXPECT_EQ(other->CountSent(Rrp::RUN_LOADER), 1u);
}

// Starts and removals racing one another (also run under ThreadSanitizer).
class RRPHandlerConcurrent : public RRPHandlerTest {};

// Two starts of one pair at once find or enter one handler between them: the
// first routine runs the validation, the second finds it in progress.
TEST_F(RRPHandlerConcurrent, TwoStartsOfOnePairAtOnceShareOneHandler) {
  const std::wstring file = Write(Package({Target(0, 0x10000, 100)}));
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    node = std::make_shared<SimulatedNode>();
    std::promise<void> go;
    // Both threads wait on this shared future, so a single set_value releases them together and
    // their starts overlap as closely as possible.
    std::shared_future<void> started = go.get_future().share();
    auto start = [&] {
      started.wait();
      RRPHandler::Run(node->port, node->node, Settings(file), true, node);
    };
    auto first = std::async(std::launch::async, start);
    auto second = std::async(std::launch::async, start);
    go.set_value();
    // Waits for the thread and passes on any exception it threw.
    first.get();
    second.get();
    ASSERT_EQ(RRPHandler::Count(), 1u);
    auto h = RRPHandler::Find(node->port, node->node);
    ASSERT_TRUE(h);
    h->JoinStart();  // the latest start, which joined the one before
    // One handler has registered one listener, although two starts went through.
    EXPECT_EQ(node->listeners.load(), 1);
    ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
    EXPECT_EQ(node->TextsOf(0), std::vector<std::wstring>{L"Validating..."});
    EXPECT_EQ(node->TextsOf(1), std::vector<std::wstring>{L"Validating in progress..."});
    // The count of a single run: the refused start has sent nothing to the node.
    EXPECT_EQ(node->versionRequests, 2);
  }
}

// RemoveAll while starts keep coming in: every start entered before a
// removal goes with it, so at the end no start thread, handler or listener
// is left, and the next start runs as on a fresh registry.
TEST_F(RRPHandlerConcurrent, RemoveAllWhileStartsComeInLeavesNothingBehind) {
  const std::wstring file = Write(Package({Target(0, 0x10000, 100)}));
  std::atomic<bool> done{false};
  std::atomic<int> starts{0};
  auto starter = std::async(std::launch::async, [&] {
    while (!done.load()) {
      RRPHandler::Run(node->port, node->node, Settings(file), true, node);
      ++starts;
    }
  });
  // Removals go on until enough starts came in among them, however the
  // threads are scheduled.
  for (int removals = 0; removals < 100 || starts.load() < 20; ++removals) {
    RRPHandler::RemoveAll();
  }
  done.store(true);
  // The starter must have ended before the last RemoveAll, or one more start could enter the
  // registry after it.
  starter.get();
  RRPHandler::RemoveAll();
  EXPECT_EQ(RRPHandler::Count(), 0u);
  EXPECT_TRUE(test::ThreadGone("RRPHandler"));
  // A handler let go last by its routine goes on "Serial".
  test::DrainIoThread(AsyncThread::Serial);
  // Handlers unregister their listener in the destructor, so zero is only certain after the drain
  // above.
  EXPECT_EQ(node->listeners.load(), 0);
  // Shows that the registry still works after the removals: a normal validation runs to its "OK".
  auto h = Run(Settings(file), true);
  ASSERT_TRUE(h);
  ASSERT_TRUE(Drive(h, [] { return RRPHandler::Count() == 0; }));
  EXPECT_TRUE(node->HasReport(13, L"OK"));
}

}  // namespace rrp_handler_test
}  // namespace velmora
