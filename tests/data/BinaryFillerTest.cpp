// Fill jobs: the settings, the registry, and the worker's sequence run end
// to end on real threads over logs written by the library's writer, with the
// request, progress and merge phases faked and the waits on manual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <typeinfo>

#include "BinaryFillerFixture.h"
#include "data/config/RadioConfig.h"
#include "io/Context.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"
#include "support/Watchdog.h"

namespace velmora {
namespace binary_filler_test {

using test::ConfigRecord;
using test::FillFixture;
using test::NodeLog;
using test::WriteLog;

class BinaryFillerTest : public FillFixture {
protected:
  test::ManualClock clock;

  size_t Count(int type, const std::wstring& text) const {
    const auto texts = TextsOf(type);
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
  }
};

// Stops, shutdown and the nodes' answers racing the jobs' threads (also run
// under ThreadSanitizer).
class BinaryFillerConcurrent : public BinaryFillerTest {};

TEST(BinaryFillerSettings, EachSetterFollowsItsRule) {
  struct Row {
    const char* what;
    std::function<void()> set;
    std::function<int()> get;
    int expected;
  };
  BinaryFiller::SetRequestRetries(4);
  const Row rows[] = {
      {"0 passes keeps the old number", [] { BinaryFiller::SetRequestRetries(0); },
       [] { return BinaryFiller::GetRequestRetries(); }, 4},
      {"passes", [] { BinaryFiller::SetRequestRetries(7); },
       [] { return BinaryFiller::GetRequestRetries(); }, 7},
      {"slots cut to the low byte", [] { BinaryFiller::SetSlots(300); },
       [] { return int{BinaryFiller::GetSlots()}; }, 44},
      {"slots 0 leaves the radio alone", [] { BinaryFiller::SetSlots(0); },
       [] { return int{BinaryFiller::GetSlots()}; }, 0},
      {"backup", [] { BinaryFiller::SetBackup(true); },
       [] { return int{BinaryFiller::GetBackup()}; }, 1},
      {"flash time difference", [] { BinaryFiller::SetMaxFlashDiff(15); },
       [] { return BinaryFiller::GetMaxFlashDiff(); }, 15},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.set();
    EXPECT_EQ(row.get(), row.expected);
  }
  BinaryFiller::SetRequestRetries(10);
  BinaryFiller::SetBackup(false);
  BinaryFiller::SetMaxFlashDiff(60);
}

TEST(PieceProgressTest, PercentIsTheShareOfFramesStillPresent) {
  PieceProgress piece(100, {1, 2, 3});
  EXPECT_TRUE(piece.Contains(100));
  EXPECT_FALSE(piece.Contains(101));
  piece.AddEntry(1, 100, false);
  piece.AddEntry(1, 104, true);
  piece.AddEntry(1, 108, true);
  EXPECT_TRUE(piece.Contains(108));
  EXPECT_EQ(piece.GetCount(1), 3u);

  EXPECT_TRUE(piece.UpdatePercent(1));  // 1 of 3 present: floor(33.3)
  EXPECT_EQ(piece.GetPercent(1), 33);
  EXPECT_FALSE(piece.UpdatePercent(1));
  piece.EraseRemaining(1, 104);
  EXPECT_TRUE(piece.UpdatePercent(1));
  EXPECT_EQ(piece.GetPercent(1), 66);
  EXPECT_EQ(piece.MissingAtAnalysisOf(1)->size(), 2u);  // never shrinks
  EXPECT_EQ(piece.RemainingOf(1)->size(), 1u);

  // A node without frames in the piece has nothing missing there.
  EXPECT_FALSE(piece.UpdatePercent(2));
  EXPECT_EQ(piece.GetPercent(2), 100);
  // Unknown nodes.
  EXPECT_FALSE(piece.UpdatePercent(9));
  EXPECT_EQ(piece.GetPercent(9), 0);
  EXPECT_EQ(piece.GetCount(9), 0u);
  EXPECT_EQ(piece.RemainingOf(9), nullptr);
  piece.EraseRemaining(9, 104);
}

TEST_F(BinaryFillerTest, ALogWithoutGapsIsRequestedOnceAndFinishes) {
  WriteLog(Log(), NodeLog(1, 4, 20, {}));
  BinaryFiller::SetRequestRetries(5);
  const auto reports = Fill(Log());
  for (const auto& r : reports) EXPECT_EQ(r.port, Log());
  const std::vector<std::wstring> requests = TextsOf(2);
  EXPECT_EQ(requests, std::vector<std::wstring>{L"No missing samples detected (0s)."});
  EXPECT_EQ(Count(1, L"Analyzing finished."), 1u);
  EXPECT_EQ(TextsOf(3), std::vector<std::wstring>{L"Finished."});
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_TRUE(phases->requests.empty());
  EXPECT_EQ(phases->merges, std::vector<bool>{false});
  EXPECT_EQ(phases->reporterRuns, 1);
  EXPECT_EQ(phases->finalReports, 1);
  EXPECT_EQ(phases->frames.size(), 20u);
}

TEST_F(BinaryFillerTest, GapsThatNeverCloseGetEveryPassOnTheAttachedPort) {
  // Node 1 is attached to a serial port of its own; node 2 is reached
  // through the job's port.
  auto records = NodeLog(1, 4, 10, {12});
  const auto second = NodeLog(2, 1, 10, {9, 13});
  records.insert(records.end(), second.begin(), second.end());
  WriteLog(Log(), records);
  access->SetPorts({{L"/dev/ttyUSB0", L"a"}, {L"/dev/ttyUSB1", L"b"}});
  access->SetConnected({L"/dev/ttyUSB1"});
  access->SetDeviceInfo(L"/dev/ttyUSB0", 1, DeviceInfo(1, DeviceConnection::Serial, {}, {}));
  access->SetDeviceInfo(L"/dev/ttyUSB1", 1, DeviceInfo(1, DeviceConnection::Serial, {}, {}));
  access->SetDeviceInfo(L"/dev/ttyUSB1", 2, DeviceInfo(2, DeviceConnection::Routed, {}, {}));
  BinaryFiller::SetRequestRetries(3);

  Fill(Log());
  const std::vector<std::wstring> expected{L"Requesting samples...",
                                           L"Using /dev/ttyUSB1 for node .",
                                           L"Requesting samples finished (0s).",
                                           L"Missed some samples, retrying...",
                                           L"Requesting samples...",
                                           L"Using /dev/ttyUSB1 for node .",
                                           L"Requesting samples finished (0s).",
                                           L"Missed some samples, retrying...",
                                           L"Requesting samples...",
                                           L"Using /dev/ttyUSB1 for node .",
                                           L"Requesting samples finished (0s)."};
  EXPECT_EQ(TextsOf(2), expected);
  std::lock_guard<std::mutex> lock(phases->mutex);
  std::multiset<std::pair<std::wstring, uint32_t>> requests(phases->requests.begin(),
                                                            phases->requests.end());
  EXPECT_EQ(requests.count({L"/dev/ttyUSB1", 1}), 3u);
  EXPECT_EQ(requests.count({L"gateway", 2}), 3u);
  EXPECT_EQ(requests.size(), 6u);
  EXPECT_EQ(phases->merges, std::vector<bool>{true});
  EXPECT_EQ(phases->missingRanges.at(2).size(), 1u);  // 9 and 13 are one gap
}

TEST_F(BinaryFillerTest, AStopDuringTheAnalysisRequestsAndMergesNothing) {
  WriteLog(Log(), NodeLog(1, 4, 10, {12}));
  std::promise<void> parsing, stopped;
  std::shared_future<void> go = stopped.get_future().share();
  std::once_flag first;
  decoding->OnParse([&] {
    std::call_once(first, [&] {
      parsing.set_value();
      go.wait();
    });
  });
  ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
  parsing.get_future().wait();
  BinaryFiller::Stop(Log());
  EXPECT_FALSE(BinaryFiller::IsActive(Log()));
  EXPECT_FALSE(BinaryFiller::Start(Log(), L"gateway"));  // still registered
  stopped.set_value();
  ASSERT_TRUE(access->WaitForEnd());

  EXPECT_EQ(Count(1, L"Analyzing aborted."), 1u);
  EXPECT_TRUE(TextsOf(2).empty());
  EXPECT_EQ(TextsOf(3), std::vector<std::wstring>{L"Aborted."});
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_TRUE(phases->requests.empty());
  EXPECT_TRUE(phases->merges.empty());
  EXPECT_EQ(phases->reporterRuns, 0);
  EXPECT_EQ(phases->finalReports, 0);
}

TEST_F(BinaryFillerTest, ASecondStartIsRefusedUntilAStoppedJobHasEnded) {
  WriteLog(Log(), NodeLog(1, 4, 10, {12}));
  std::promise<void> merging, release;
  std::shared_future<void> go = release.get_future().share();
  phases->onMerge = [&](BinaryFiller&) {
    merging.set_value();
    go.wait();
  };
  ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
  EXPECT_TRUE(BinaryFiller::IsActive(Log()));
  EXPECT_FALSE(BinaryFiller::Start(Log(), L"gateway"));
  merging.get_future().wait();
  BinaryFiller::Stop(Log());
  EXPECT_FALSE(BinaryFiller::IsActive(Log()));
  EXPECT_FALSE(BinaryFiller::Start(Log(), L"gateway"));
  phases->onMerge = nullptr;
  release.set_value();
  ASSERT_TRUE(access->WaitForEnd());
  EXPECT_EQ(TextsOf(3), std::vector<std::wstring>{L"Aborted."});
  // Once the stopped job has unregistered, the file can be filled again.
  test::Watchdog watchdog("the stopped job unregisters");
  while (!BinaryFiller::Start(Log(), L"gateway")) std::this_thread::yield();
  EXPECT_TRUE(BinaryFiller::IsActive(Log()));
}

TEST_F(BinaryFillerTest, DeviceInfoComesFromTheJobThenFromWhatItLeftThenDefault) {
  auto records = NodeLog(3, 4, 10, {});
  records.insert(records.begin(), ConfigRecord(3));
  WriteLog(Log(), records);
  std::promise<void> merging, release;
  std::shared_future<void> go = release.get_future().share();
  phases->onMerge = [&](BinaryFiller&) {
    merging.set_value();
    go.wait();
  };
  EXPECT_FALSE(BinaryFiller::Find(Log()));
  ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
  merging.get_future().wait();
  // The running job answers from its transformer, for any node.
  EXPECT_TRUE(BinaryFiller::Find(Log()));
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log(), 3).GetAddressingID(), 3u);
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log(), 9).GetAddressingID(), 9u);
  release.set_value();
  ASSERT_TRUE(access->WaitForEnd());
  WaitUnregistered(Log());

  // Gone: what it left for the nodes it knew.
  EXPECT_TRUE(BinaryFiller::Find(Log()));
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log(), 3).GetAddressingID(), 3u);
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log(), 9).GetAddressingID(), 0u);
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log("other.vmlog"), 3).GetAddressingID(), 0u);

  BinaryFiller::Stop(Log());
  EXPECT_FALSE(BinaryFiller::Find(Log()));
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log(), 3).GetAddressingID(), 0u);
}

TEST_F(BinaryFillerTest, SlotsChangeAtAHundredRangesAndAreWrittenBack) {
  auto gateway = std::make_shared<TransformSample>(L"gateway", SourceKind::File);
  auto radio = std::make_shared<RadioConfig>();
  radio->nSlots = 40;
  auto config = std::make_shared<VelmoraConfig>();
  config->AddConfig(radio);
  gateway->addConfig(0xFFFF, config);  // no gateway among the nodes: 0xFFFF is asked
  access->SetTransformer(L"gateway", gateway);
  BinaryFiller::SetSlots(5);

  for (const uint32_t gaps : {99u, 100u}) {
    SCOPED_TRACE(gaps);
    std::set<uint32_t> missing;
    for (uint32_t k = 0; k < gaps; ++k) missing.insert(4 + 4 * (2 * k + 1));
    const std::wstring log = Log("slots" + std::to_string(gaps) + ".vmlog");
    WriteLog(log, NodeLog(1, 4, 2 * gaps + 1, missing));
    const size_t before = access->Reports().size();
    const size_t runs = Count(3, L"Finished.");
    ASSERT_TRUE(BinaryFiller::Start(log, L"gateway"));
    // The slot change waits 3.5 s on the job's clock before the requests.
    while (
        !access->WaitForCount(L"Requesting samples...", runs + 1, std::chrono::milliseconds(5))) {
      clock.Shift(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(access->WaitForCount(L"Finished.", runs + 1));
    WaitUnregistered(log);
    std::vector<std::wstring> slotReports;
    const auto reports = access->Reports();
    for (size_t i = before; i < reports.size(); ++i) {
      if (reports[i].text.rfind(L"Changing slots", 0) == 0) slotReports.push_back(reports[i].text);
    }
    if (gaps < 100) {
      EXPECT_TRUE(slotReports.empty());
    } else {
      EXPECT_EQ(slotReports,
                (std::vector<std::wstring>{L"Changing slots to 5.", L"Changing slots to 40."}));
    }
  }
}

// The nodes' answers reach the jobs through a walk of the registry's jobs;
// a node thread is woken only where the job has one.
TEST_F(BinaryFillerConcurrent, RegisteredJobsAreVisitedInOrderAndNodeThreadsWoken) {
  std::promise<void> requesting;
  std::atomic<bool> woken{false};
  phases->onRequest = [&](BinaryFiller& job, const std::wstring&, uint32_t) {
    requesting.set_value();
    // Manual time never moves: only WakeNode (or a stop) ends this sleep.
    job.SleepFor(60'000);
    woken.store(!job.stopRequested.load());
  };
  WriteLog(Log("b.vmlog"), NodeLog(1, 4, 10, {12}));
  WriteLog(Log("a.vmlog"), NodeLog(1, 4, 10, {}));
  ASSERT_TRUE(BinaryFiller::Start(Log("b.vmlog"), L"gateway"));
  requesting.get_future().wait();
  ASSERT_TRUE(BinaryFiller::Start(Log("a.vmlog"), L"gateway"));

  std::vector<std::wstring> seen;
  bool wokeA = true, wokeB = false;
  BinaryFiller::ForEachJob([&](BinaryFiller& job) {
    seen.push_back(job.fileName);
    if (job.fileName == Log("a.vmlog")) wokeA = job.WakeNode(1);
    return false;
  });
  // a.vmlog may already have ended by itself.
  EXPECT_TRUE(seen.size() == 2 || seen == std::vector<std::wstring>{Log("b.vmlog")});
  EXPECT_EQ(seen.back(), Log("b.vmlog"));
  EXPECT_FALSE(wokeA);  // a log without gaps has no node thread
  seen.clear();
  BinaryFiller::ForEachJob([&](BinaryFiller& job) {
    seen.push_back(job.fileName);
    wokeB = job.WakeNode(1);
    return job.fileName == Log("b.vmlog");
  });
  EXPECT_TRUE(wokeB);
  EXPECT_EQ(seen.back(), Log("b.vmlog"));
  ASSERT_TRUE(access->WaitForCount(L"Finished.", 2));
  EXPECT_TRUE(woken.load());
}

// Two starts of one file at once make one job: the name is taken once, the
// start that lost gets false, and only one fill runs to its end.
TEST_F(BinaryFillerConcurrent, TwoStartsOfOneFileAtOnceMakeOneJob) {
  WriteLog(Log(), NodeLog(1, 4, 10, {12}));
  constexpr size_t kRounds = 10;
  for (size_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The job stays registered, requesting, until both starts have returned.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
      std::lock_guard<std::mutex> lock(phases->mutex);
      phases->onRequest = [released](BinaryFiller&, const std::wstring&, uint32_t) {
        released.wait();
      };
    }
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    auto start = [&] {
      started.wait();
      return BinaryFiller::Start(Log(), L"gateway");
    };
    auto first = std::async(std::launch::async, start);
    auto second = std::async(std::launch::async, start);
    go.set_value();
    EXPECT_EQ(int{first.get()} + int{second.get()}, 1);
    release.set_value();
    // Ended by itself: the next round's starts find the name free again.
    ASSERT_TRUE(access->WaitForCount(L"Finished.", round + 1));
  }
  EXPECT_EQ(Count(3, L"Finished."), kRounds);
  EXPECT_EQ(Count(1, L"Analyzing finished."), kRounds);
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_EQ(phases->merges, std::vector<bool>(kRounds, true));
}

// A walk of the jobs holds no registry lock while it visits: the nodes'
// answers go through it on the "Listen" thread, whose other listeners may
// stop a fill or ask the registry on the spot.
TEST_F(BinaryFillerConcurrent, AVisitMayStopTheJobItVisits) {
  WriteLog(Log(), NodeLog(1, 4, 10, {12}));
  std::promise<void> requesting;
  phases->onRequest = [&](BinaryFiller& job, const std::wstring&, uint32_t) {
    requesting.set_value();
    // Manual time never moves here: only the stop wakes this sleep.
    while (!job.stopRequested.load()) job.SleepFor(60'000);
  };
  ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
  requesting.get_future().wait();
  size_t visits = 0;
  {
    test::Watchdog watchdog("a stop from inside a walk of the jobs");
    BinaryFiller::ForEachJob([&](BinaryFiller& job) {
      ++visits;
      EXPECT_TRUE(BinaryFiller::IsActive(job.fileName));
      BinaryFiller::Stop(job.fileName);
      EXPECT_FALSE(BinaryFiller::IsActive(job.fileName));
      return true;
    });
  }
  EXPECT_EQ(visits, 1u);
  ASSERT_TRUE(access->WaitForEnd());
  EXPECT_EQ(TextsOf(3), std::vector<std::wstring>{L"Aborted."});
}

// A stop must return while the worker waits for a request thread that has
// not seen the stop yet.
TEST_F(BinaryFillerConcurrent, AStopDoesNotWaitForTheRequestThreads) {
  WriteLog(Log(), NodeLog(1, 4, 10, {12}));
  std::promise<void> requesting, release;
  std::shared_future<void> go = release.get_future().share();
  phases->onRequest = [&](BinaryFiller&, const std::wstring&, uint32_t) {
    requesting.set_value();
    go.wait();
  };
  ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
  requesting.get_future().wait();
  {
    test::Watchdog watchdog("Stop while a request thread runs");
    BinaryFiller::Stop(Log());
  }
  EXPECT_FALSE(BinaryFiller::IsActive(Log()));
  release.set_value();
  ASSERT_TRUE(access->WaitForEnd());
  EXPECT_EQ(TextsOf(3), std::vector<std::wstring>{L"Aborted."});
  // Stopped during the requests: what was read back is still merged.
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_EQ(phases->merges, std::vector<bool>{true});
}

// RemoveAll stops the jobs with the registry's lock released: a request
// thread that asks the registry (GetDeviceInfo of a port that is gone
// reaches Find) and the aborted worker's end both take it.
TEST_F(BinaryFillerConcurrent, RemoveAllWhileARequestThreadAsksTheRegistry) {
  auto records = NodeLog(3, 4, 10, {12});
  records.insert(records.begin(), ConfigRecord(3));
  WriteLog(Log(), records);
  std::promise<void> requesting;
  std::atomic<bool> asked{false};
  phases->onRequest = [&](BinaryFiller& job, const std::wstring&, uint32_t node) {
    requesting.set_value();
    // Manual time never moves here: only the stop wakes this sleep.
    while (!job.stopRequested.load()) job.SleepFor(60'000);
    BinaryFiller::Find(job.fileName);
    BinaryFiller::GetDeviceInfo(job.fileName, node);
    asked.store(true);
  };
  ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
  requesting.get_future().wait();
  {
    test::Watchdog watchdog("RemoveAll with a request thread asking the registry");
    BinaryFiller::RemoveAll();
  }
  EXPECT_TRUE(asked.load());
  EXPECT_FALSE(BinaryFiller::IsActive(Log()));
  EXPECT_EQ(TextsOf(3), std::vector<std::wstring>{L"Aborted."});
  // The aborted job merged nothing but left its node information.
  EXPECT_TRUE(BinaryFiller::Find(Log()));
  EXPECT_EQ(BinaryFiller::GetDeviceInfo(Log(), 3).GetAddressingID(), 3u);
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_TRUE(phases->merges.empty());
  BinaryFiller::Stop(Log());
}

// The access and the phases are seams of the context: a job takes those of
// the context current when it is made, and a context's end puts the next
// one's in place.
TEST(FillSeams, AJobTakesTheCurrentContextsAccessAndPhases) {
  const std::shared_ptr<FillNodeAccess> library = FillNodeAccess::Get();
  auto access = std::make_shared<test::FillTestAccess>();
  auto phases = std::make_shared<test::FakePhases>();
  {
    test::FillAccessScope withAccess{access};
    test::ContextScope withPhases{
        {[phases] { BinaryFiller::SetPhases(phases); }, [] { BinaryFiller::SetPhases(nullptr); }}};
    EXPECT_EQ(FillNodeAccess::Get(), access);
    const BinaryFiller job(L"never-launched.vmlog", L"gateway");
    EXPECT_EQ(job.access, access);
    EXPECT_EQ(job.phases, phases);
  }
  // The next context's access is the library's kind again (each context
  // makes its own).
  const FillNodeAccess& libraryKind = *library;
  const std::shared_ptr<FillNodeAccess> next = FillNodeAccess::Get();
  const FillNodeAccess& nextKind = *next;
  EXPECT_EQ(typeid(nextKind), typeid(libraryKind));
  const BinaryFiller job(L"never-launched.vmlog", L"gateway");
  const FillNodeAccess& jobKind = *job.access;
  EXPECT_EQ(typeid(jobKind), typeid(libraryKind));
  EXPECT_NE(job.phases, nullptr);
  EXPECT_NE(job.phases, phases) << "the job's own phases again";
}

// A job that ends by itself reports "Finished." from its worker, which then
// still has to return; the context ending right after must join that worker
// itself. Handing the join to the context's "Serial" loop, already stopped
// by then, aborted ("Resource deadlock avoided") or left a thread behind.
TEST_F(BinaryFillerConcurrent, AFillThatEndedByItselfIsJoinedByTheEndOfItsContext) {
  WriteLog(Log(), NodeLog(1, 4, 10, {}));
  const size_t before = test::ThreadNames().size();
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto own = std::make_shared<test::FillTestAccess>();
    {
      test::FillAccessScope context{own};
      ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
      ASSERT_TRUE(own->WaitForEnd());
      EXPECT_EQ(own->Texts(3), std::vector<std::wstring>{L"Finished."});
    }  // ends at once, the worker perhaps still returning from its report
    EXPECT_FALSE(BinaryFiller::Find(Log())) << "the next context knows nothing of the job";
    EXPECT_TRUE(test::ThreadsFallTo(before)) << testing::PrintToString(test::ThreadNames());
    EXPECT_TRUE(test::ThreadGone("Serial")) << "no join handed to a loop";
  }
}

// The context's end stops a job still running and joins its threads, as the
// shutdown does.
TEST_F(BinaryFillerConcurrent, TheEndOfItsContextStopsARunningFill) {
  WriteLog(Log(), NodeLog(1, 4, 10, {12}));
  const size_t before = test::ThreadNames().size();
  std::promise<void> requesting;
  phases->onRequest = [&](BinaryFiller& job, const std::wstring&, uint32_t) {
    requesting.set_value();
    // Manual time never moves here: only the stop wakes this sleep.
    while (!job.stopRequested.load()) job.SleepFor(60'000);
  };
  auto own = std::make_shared<test::FillTestAccess>();
  {
    test::FillAccessScope context{own};
    ASSERT_TRUE(BinaryFiller::Start(Log(), L"gateway"));
    requesting.get_future().wait();
    test::Watchdog watchdog("the end of a context with a fill requesting");
    Context::End(true);
    EXPECT_EQ(own->Texts(3), std::vector<std::wstring>{L"Aborted."});
  }
  EXPECT_FALSE(BinaryFiller::IsActive(Log()));
  EXPECT_TRUE(test::ThreadsFallTo(before)) << testing::PrintToString(test::ThreadNames());
  std::lock_guard<std::mutex> lock(phases->mutex);
  EXPECT_TRUE(phases->merges.empty()) << "an aborted fill merges nothing";
}

}  // namespace binary_filler_test
}  // namespace velmora
