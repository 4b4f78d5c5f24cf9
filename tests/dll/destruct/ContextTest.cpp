// The context that owns the library's process-wide state: a test builds its
// own, with its own seams, fills it through the real registries (a node
// streaming over the external pipe, listeners, buffered samples, a source
// entered by hand, an edited writer table), ends it, and finds none of it in
// the next context.
// Ending a context ends the library's state, so these tests share the
// shutdown tests' program.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/DataBuffer.h"
#include "dll/DeviceInfoSources.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/Context.h"
#include "io/SourceRegistry.h"
#include "io/logger/LogWriterTable.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace context_test {

constexpr uint32_t kNode = 5;
const std::wstring kPort = L"pipe";
const std::wstring kBuffered = L"buffered";

// A source of the table that the test keeps alive past its context.
struct HeldSource {
  std::shared_ptr<TransformSample> transformer;
};

std::thread::id ListenThread() {
  std::promise<std::thread::id> id;
  boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Listen),
                    [&id] { id.set_value(std::this_thread::get_id()); });
  return id.get_future().get();
}

bool HasType(LogFileType type) {
  const std::vector<LogFileType> types = LogWriterTable::Types();
  return std::find(types.begin(), types.end(), type) != types.end();
}

// A calibration's device information for one name: what a test context
// installs as its seam.
class OneCalibration : public DeviceInfoSource {
public:
  std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name, uint32_t) const override {
    if (name != kCalibrated) return std::nullopt;
    return DeviceInfo(kCalibratedID, DeviceConnection::Serial, ServiceResponseGetVersion(),
                      ServiceResponseGetSerialNr());
  }
  static constexpr uint32_t kCalibratedID = 0x305;
  static inline const std::wstring kCalibrated = L"/logs/calibrated.vmlog";
};

// The library's seams and, last, one of the test's.
std::vector<Context::Seam> SeamsWithCalibration() {
  std::vector<Context::Seam> seams = Context::LibrarySeams();
  seams.push_back({[] {
                     DeviceInfoSources::Set(DeviceInfoSources::Kind::Calibration,
                                            std::make_shared<OneCalibration>());
                   },
                   [] { DeviceInfoSources::Set(DeviceInfoSources::Kind::Calibration, nullptr); }});
  return seams;
}

uint32_t CalibratedID() {
  return GetDeviceInfo(OneCalibration::kCalibrated, kNode).GetAddressingID();
}

class ContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Whatever earlier tests left: ended, its threads joined.
    Context::End(true);
    std::thread([] {}).join();  // a sanitizer's own thread, counted before
    before = test::ThreadNames().size();
  }
  // The next test (or call) builds the default again on first use.
  void TearDown() override { Context::End(true); }

  void Open(const std::shared_ptr<test::SimulatedGateway>& gateway) {
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(kPort, gateway)));
    gateway->Attach(ConnectionHandler::GetSettings(kPort).Link<ExternalConnSettings>().reader);
  }

  size_t before = 0;
  test::LogCapture log{1};
};

TEST_F(ContextTest, NothingOfOneContextReachesTheNext) {
  ASSERT_EQ(CalibratedID(), 0u) << "the library's calibrations know no such file";
  Context::End(true, std::make_unique<Context>(SeamsWithCalibration()));
  EXPECT_EQ(CalibratedID(), OneCalibration::kCalibratedID) << "the test context's seam";

  auto allPorts = std::make_shared<test::RecordingListener>();
  auto waiting = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(allPorts, L"");
  ConnectionAddListener(waiting, L"later");
  auto gateway = std::make_shared<test::SimulatedGateway>();
  gateway->AddNode(test::SimulatedNodeSpec(kNode));
  Open(gateway);
  gateway->StreamSamples(kNode, 0, 4, 1000);
  ASSERT_TRUE(allPorts->WaitForCount(test::RecordingListener::Kind::Decoded, 10));
  DataBuffer::Receive(kBuffered, kNode, Sample{});
  auto held = std::make_shared<HeldSource>();
  held->transformer = SourceRegistry::First(kPort);
  ASSERT_TRUE(held->transformer);
  SourceRegistry::Register(
      SourceRegistry::Kind::Conversion, L"held", held,
      [](const HeldSource& source) { return source.transformer; },
      [](const HeldSource&) { return true; });
  ASSERT_TRUE(LogWriterTable::Register(LogFileType::BVH, nullptr)) << "the library's own row";
  ASSERT_FALSE(HasType(LogFileType::BVH));
  const std::thread::id firstListen = ListenThread();

  Context::End(true);  // the library's context comes next
  gateway->Stop();

  // Torn down: the connection closed, every thread of the context joined.
  EXPECT_TRUE(test::ThreadsFallTo(before)) << testing::PrintToString(test::ThreadNames());
  EXPECT_TRUE(log.Contains("destruction type=Listen"));

  EXPECT_EQ(CalibratedID(), 0u) << "the ended context's seam is gone";
  EXPECT_FALSE(ConnectionHandler::HasConnection(kPort));
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  EXPECT_FALSE(SourceRegistry::Has(SourceRegistry::Kind::Conversion, L"held"));
  EXPECT_FALSE(SourceRegistry::First(kPort));
  uint32_t lost = 77, received = 77;
  DataBuffer::GetStats(kBuffered, kNode, lost, received);
  EXPECT_EQ(received, 77u) << "a buffer of the first context";
  EXPECT_TRUE(HasType(LogFileType::BVH)) << "the next context starts with every writer";
  EXPECT_NE(ListenThread(), firstListen);

  // Listeners of the first context, for all ports and waiting for a name,
  // hear nothing of a connection of the second.
  const size_t heard = allPorts->All().size();
  auto after = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(after, L"");
  auto again = std::make_shared<test::SimulatedGateway>();
  again->AddNode(test::SimulatedNodeSpec(kNode));
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(L"later", again)));
  again->Attach(ConnectionHandler::GetSettings(L"later").Link<ExternalConnSettings>().reader);
  again->StreamSamples(kNode, 0, 4, 1000);
  ASSERT_TRUE(after->WaitForCount(test::RecordingListener::Kind::Decoded, 10));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(allPorts->All().size(), heard);
  EXPECT_TRUE(waiting->All().empty());
  ConnectionRemoveListener(after, L"");
  EXPECT_TRUE(ConnectionRemove(L"later"));
  again->Stop();
}

// A link held past the shutdown's wait keeps closing: its context's loops
// stay (stopped, not joined) and so does the context, until its threads can
// be joined.
TEST_F(ContextTest, ALinkStillClosingKeepsItsContext) {
  // The wait on the manual clock: each of its sleeps moves the time to the
  // sleep's end (no wall time).
  test::ManualClock clock(test::ManualClock::FromSteadyNow{});
  clock.PassEachSleep();
  ASSERT_TRUE(
      ConnectionUpdate(test::PipeSettings(L"held", std::make_shared<test::SimulatedGateway>())));
  Context* context = &Context::Current();
  auto held = ConnectionHandler::GetConnection(L"held");
  ASSERT_TRUE(held);
  ASSERT_FALSE(ConnectionHandler::RemoveAll()) << "the wait for the closing link runs out";
  // What the link queued before it closed (its reports, a read's hand-over
  // to "Listen") holds it too; it runs before the context's end stops the
  // loops, so that `held` is the last holder.
  test::DrainIoThread(AsyncThread::Serial);
  test::DrainIoThread(AsyncThread::Listen);

  // The next context would answer for the calibrated file: it stays
  // unused, the ended one current with its loops stopped, its threads not
  // released.
  Context::End(false, std::make_unique<Context>(SeamsWithCalibration()));

  EXPECT_EQ(&Context::Current(), context);
  EXPECT_EQ(CalibratedID(), 0u);
  EXPECT_TRUE(log.Contains("stopping IO on user request"));
  EXPECT_FALSE(log.Contains("destruction type="));

  held.reset();  // the link closes for good: nothing is closing any more
  EXPECT_TRUE(ConnectionHandler::ClosingPorts().empty());
  Context::End(true);
  EXPECT_TRUE(log.Contains("destruction type=Listen"));
  EXPECT_TRUE(test::ThreadsFallTo(before)) << testing::PrintToString(test::ThreadNames());
}

}  // namespace context_test
}  // namespace velmora
