// The BlueZ backend's task queue under concurrent use: operations queued from
// several threads while the D-Bus thread is stopped and started again.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "io/BLESerialService.h"
#include "io/platform/BlueZBackend.h"
#include "support/BlueZStandIn.h"
#include "support/LogCapture.h"

namespace velmora {
namespace blue_z_backend_concurrent_test {

using platform::BLEBackend;
using platform::BlueZBackend;

// Listings from several threads race Free and the next Load: each gets the
// device, or an empty answer at once while the D-Bus thread is gone; none
// waits for a thread that will never answer it (the callers would hang and
// the suite time out). After the last Load the device is listed again, and
// after the last Free nothing is.
TEST(BlueZBackendConcurrentTest, ListingsRacingFreeAndLoadEachGetAnAnswer) {
  constexpr int kCallers = 3;
  constexpr int kRounds = 8;
  test::LogCapture log{-1};
  test::BlueZStandIn bluez;
  bluez.AddSerialDevice("E0:D4:F5:A1:B2:C3", "Node A");
  BlueZBackend backend(bluez.Address());
  ASSERT_EQ(backend.Load(), BLEBackend::LoadResult::Ready);

  std::atomic<bool> done{false};
  std::atomic<int> listed{0};
  std::atomic<int> refused{0};
  std::latch start(kCallers + 1);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      start.arrive_and_wait();
      while (!done) {
        const auto entries = backend.ListDevices(ble::kSerialService);
        if (entries.empty()) {
          ++refused;
        } else {
          EXPECT_EQ(entries.size(), 1u);
          ++listed;
        }
      }
    });
  }
  start.arrive_and_wait();
  for (int round = 0; round < kRounds; ++round) {
    backend.Free();
    ASSERT_EQ(backend.Load(), BLEBackend::LoadResult::Ready);
  }
  done = true;
  for (auto& t : callers) t.join();

  // Both answers were seen: the listings did overlap the stops.
  EXPECT_GT(refused.load(), 0);
  EXPECT_GT(listed.load(), 0);
  EXPECT_EQ(backend.ListDevices(ble::kSerialService).size(), 1u);
  backend.Free();
  EXPECT_TRUE(backend.ListDevices(ble::kSerialService).empty());
}

}  // namespace blue_z_backend_concurrent_test
}  // namespace velmora
