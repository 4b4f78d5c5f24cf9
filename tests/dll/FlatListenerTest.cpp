// The flat interface's listener as the Listen thread calls it: which samples
// it keeps for the status rows, the row a status response makes, and the
// bound on what it keeps.

#include <gtest/gtest.h>

#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/FlatListener.h"

namespace velmora {
namespace flat_listener_test {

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

TEST(FlatListener, KeepsOnlySamplesWithStatusOrRssi) {
  auto listener = std::make_shared<FlatListener>();
  Sample motion;
  motion.SetTimestamp(1.0, true);
  motion.SetAccelerometer(1, 2, 3);
  Sample rssi;
  rssi.SetTimestamp(2.0, true);
  rssi.SetRssi(-60);
  listener->Received(L"p", 5, nullptr, nullptr, Samples({motion, rssi, StatusSample(3.0, 3.7)}));
  const auto kept = listener->Take(L"p", 5);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].timestamp, 2.0);
  EXPECT_EQ(kept[1].timestamp, 3.0);
  EXPECT_TRUE(listener->Take(L"p", 5).empty()) << "taken once";
  EXPECT_TRUE(listener->Take(L"p", 6).empty());
}

// A status response adds a row even without status samples: a timed default
// sample when nothing is kept, otherwise the last kept sample with the
// response's status values.
TEST(FlatListener, AStatusResponseMakesARow) {
  auto listener = std::make_shared<FlatListener>();
  const auto commands = StatusResponse();
  const auto expected =
      std::dynamic_pointer_cast<ServiceStatusResponse>((*commands)[0].GetCommand())->status;
  listener->Received(L"p", 5, nullptr, commands, nullptr);
  auto kept = listener->Take(L"p", 5);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].timeValid);
  EXPECT_EQ(kept[0].timestamp, 0.0);
  EXPECT_EQ(kept[0].status.size(), expected.size());

  Sample last = StatusSample(4.0, 3.9);
  last.SetRssi(-70);
  listener->Received(L"p", 5, nullptr, commands, Samples({last}));
  kept = listener->Take(L"p", 5);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].timestamp, 4.0);
  EXPECT_EQ(kept[1].rssi, -70);
  EXPECT_EQ(kept[1].status.at(0).value, expected.at(0).value);
}

// After 1200 samples without a read, the newest 1000 are kept.
TEST(FlatListener, KeepsTheNewestThousand) {
  auto listener = std::make_shared<FlatListener>();
  std::vector<Sample> burst;
  for (int i = 0; i < 600; ++i) burst.push_back(StatusSample(i, 3.0));
  listener->Received(L"p", 5, nullptr, nullptr, Samples(burst));
  for (auto& s : burst) s.timestamp += 600;
  listener->Received(L"p", 5, nullptr, nullptr, Samples(burst));
  const auto kept = listener->Take(L"p", 5);
  ASSERT_EQ(kept.size(), FlatListener::kMaxBuffered);
  EXPECT_EQ(kept.front().timestamp, 200.0);
  EXPECT_EQ(kept.back().timestamp, 1199.0);
}

}  // namespace flat_listener_test
}  // namespace velmora
