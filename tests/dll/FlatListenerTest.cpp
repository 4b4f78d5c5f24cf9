// The flat interface's state as its listener and its readers use it: which
// samples the listener keeps for the status rows, the row a status response
// makes, the bound on what it keeps, and that only the current listener's
// reports count (a replaced one's calls may still arrive on the Listen thread);
// and, with reports and reads on several threads, that the status rows only
// move forward.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/FlatListener.h"

namespace velmora {
namespace flat_listener_test {

constexpr size_t kAll = 5000;  // more rows than are ever kept

std::shared_ptr<std::vector<Sample>> Samples(std::vector<Sample> samples) {
  return std::make_shared<std::vector<Sample>>(std::move(samples));
}

Sample StatusSample(double time, double battery) {
  Sample s;
  s.SetTimestamp(time, true);
  s.status[0] = StatusValue{0, battery, 100};
  return s;
}

std::shared_ptr<std::vector<VelmoraCommands>> StatusResponse() {
  const uint8_t reading[] = {0x12, 0x34, 0x56};
  auto response = std::make_shared<ServiceStatusResponse>(reading, 3, ServiceStatus);
  EXPECT_TRUE(response->IsValid());
  return std::make_shared<std::vector<VelmoraCommands>>(
      std::vector<VelmoraCommands>{VelmoraCommands(response)});
}

std::shared_ptr<ServiceResponse> Progress(int type) {
  return std::make_shared<RRPProgress>(false, static_cast<RRPInfoType>(type), L"");
}

TEST(FlatListener, KeepsOnlySamplesWithStatusOrRssi) {
  FlatState state;
  const auto listener = state.Connect().current;
  Sample motion;
  motion.SetTimestamp(1.0, true);
  motion.SetAccelerometer(1, 2, 3);
  Sample rssi;
  rssi.SetTimestamp(2.0, true);
  rssi.SetRssi(-60);
  listener->Received(L"p", 5, nullptr, nullptr, Samples({motion, rssi, StatusSample(3.0, 3.7)}));
  const auto kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].timestamp, 2.0);
  EXPECT_EQ(kept[1].timestamp, 3.0);
  EXPECT_FALSE(kept[1].hasAccelerometer) << "the motion sample was not kept";
  // Taken once: the next read has only the last status again.
  const auto again = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].timestamp, 3.0);
  const auto other = state.TakeStatus(L"p", 6, kAll);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_FALSE(other[0].timeValid) << "nothing known of node 6";
}

// A status response adds a row even without status samples: a timed default
// sample when nothing is kept, otherwise the last kept sample with the
// response's status values.
TEST(FlatListener, AStatusResponseMakesARow) {
  FlatState state;
  const auto listener = state.Connect().current;
  const auto commands = StatusResponse();
  const auto expected =
      std::dynamic_pointer_cast<ServiceStatusResponse>((*commands)[0].GetCommand())->status;
  listener->Received(L"p", 5, nullptr, commands, nullptr);
  auto kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].timeValid);
  EXPECT_EQ(kept[0].timestamp, 0.0);
  EXPECT_EQ(kept[0].status.size(), expected.size());

  Sample last = StatusSample(4.0, 3.9);
  last.SetRssi(-70);
  listener->Received(L"p", 5, nullptr, commands, Samples({last}));
  kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].timestamp, 4.0);
  EXPECT_EQ(kept[1].rssi, -70);
  EXPECT_EQ(kept[1].status.at(0).value, expected.at(0).value);
}

// After 1200 samples without a read, the newest 1000 are kept; a read of
// fewer rows gives the newest, each merged over all before it.
TEST(FlatListener, KeepsTheNewestThousand) {
  FlatState state;
  const auto listener = state.Connect().current;
  std::vector<Sample> burst;
  for (int i = 0; i < 600; ++i) burst.push_back(StatusSample(i, 3.0));
  listener->Received(L"p", 5, nullptr, nullptr, Samples(burst));
  for (auto& s : burst) s.timestamp += 600;
  listener->Received(L"p", 5, nullptr, nullptr, Samples(burst));
  const auto kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), FlatState::kMaxBuffered);
  EXPECT_EQ(kept.front().timestamp, 200.0);
  EXPECT_EQ(kept.back().timestamp, 1199.0);

  listener->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(2000, 3.1)}));
  listener->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(2001, 3.2)}));
  const auto newest = state.TakeStatus(L"p", 5, 1);
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].timestamp, 2001.0);
  EXPECT_EQ(newest[0].status.at(0).value, 3.2);
}

// A reconnect makes a new listener current: what the replaced one still
// reports (its calls in progress) is dropped, the new one starts with nothing
// kept and no firmware update; a disconnect leaves no listener, so nothing
// is read at all, and the port's last status is forgotten.
TEST(FlatListener, OnlyTheCurrentListenersReportsCount) {
  FlatState state;
  EXPECT_EQ(state.FirmwareUpdateStatus(), 0u);
  EXPECT_TRUE(state.TakeStatus(L"p", 5, kAll).empty()) << "no listener yet";

  const auto first = state.Connect();
  EXPECT_FALSE(first.previous);
  first.current->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(1.0, 3.0)}));
  first.current->ReceivedServiceResponse(L"p", 5, Progress(0));
  EXPECT_EQ(state.FirmwareUpdateStatus(), 1u);

  const auto second = state.Connect();
  EXPECT_EQ(second.previous, first.current);
  EXPECT_EQ(state.FirmwareUpdateStatus(), 0u) << "a new listener follows no update yet";
  first.current->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(2.0, 3.5)}));
  first.current->ReceivedServiceResponse(L"p", 5, Progress(16));
  EXPECT_EQ(state.FirmwareUpdateStatus(), 0u);
  auto kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].timeValid) << "neither report of the replaced listener was kept";

  second.current->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(3.0, 3.7)}));
  second.current->ReceivedServiceResponse(L"p", 5, Progress(16));
  EXPECT_EQ(state.FirmwareUpdateStatus(), 2u);
  kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].timestamp, 3.0);

  EXPECT_EQ(state.Disconnect(L"p"), second.current);
  second.current->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(4.0, 3.9)}));
  EXPECT_TRUE(state.TakeStatus(L"p", 5, kAll).empty());
  EXPECT_EQ(state.FirmwareUpdateStatus(), 0u);
  state.Connect();
  kept = state.TakeStatus(L"p", 5, kAll);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].timeValid) << "the disconnect forgot the port's last status";
}

// The IMU rows merge each pulled sample into the node's last one, per port
// and node.
TEST(FlatListener, ImuSamplesMergeIntoTheNodesLast) {
  FlatState state;
  Sample accel;
  accel.SetTimestamp(1.0, true);
  accel.SetAccelerometer(1, 2, 3);
  Sample gyro;
  gyro.SetTimestamp(2.0, true);
  gyro.SetGyroscope(4, 5, 6);
  const auto merged = state.MergeImu(L"p", 5, {accel, gyro});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_FALSE(merged[0].hasGyroscope);
  EXPECT_TRUE(merged[1].hasAccelerometer);
  EXPECT_TRUE(merged[1].hasGyroscope);
  EXPECT_EQ(merged[1].timestamp, 2.0);
  const auto otherNode = state.MergeImu(L"p", 6, {gyro});
  ASSERT_EQ(otherNode.size(), 1u);
  EXPECT_FALSE(otherNode[0].hasAccelerometer);
}

// The Listen thread reports status samples in time order while two callers
// read the status rows: a read takes what was kept and merges it into the
// last status in one hold, so no reader ever sees the status go back in time
// (two holds would let a slower reader merge older samples over a newer
// reader's). Under ThreadSanitizer a reach past the state's lock shows.
TEST(FlatStateConcurrent, StatusRowsOnlyMoveForwardWhileReportsAndReadsOverlap) {
  constexpr int kReports = 4000;
  FlatState state;
  const auto listener = state.Connect().current;
  std::atomic<bool> reporting{true};
  std::atomic<int> backwards{0};
  std::atomic<int> rowsRead{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      double seen = -1;
      do {
        for (const Sample& row : state.TakeStatus(L"p", 5, 3)) {
          if (!row.timeValid) continue;  // nothing known yet
          if (row.timestamp < seen) backwards.fetch_add(1);
          seen = std::max(seen, row.timestamp);
          rowsRead.fetch_add(1);
        }
      } while (reporting.load());
    });
  }
  for (int i = 0; i < kReports; ++i) {
    listener->Received(L"p", 5, nullptr, nullptr, Samples({StatusSample(i, 3.0)}));
  }
  reporting.store(false);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(backwards.load(), 0);
  EXPECT_GT(rowsRead.load(), 0);
  // Whatever the readers left, the last status is the newest report.
  const auto last = state.TakeStatus(L"p", 5, 1);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].timestamp, kReports - 1.0);
}

}  // namespace flat_listener_test
}  // namespace velmora
