// The facade's lost-sample fill functions over the fill registry, and the
// fills as a source of device information for the facade's GetDeviceInfo.

#include <gtest/gtest.h>

#include <thread>

#include "data/BinaryFiller.h"
#include "data/LogProcessingFixture.h"
#include "dll/Velmora.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace velmora {
namespace velmora_fill_test {

class VelmoraFill : public ::testing::Test {
protected:
  void TearDown() override {
    BinaryFiller::RemoveAll();
    FillLossUpdateSettings(10, false, 0, 60);
  }
  test::LogCapture quiet{-3};
  test::TempDir dir;
};

TEST_F(VelmoraFill, SettingsAreSetInTheirOrderWithTheirRules) {
  FillLossUpdateSettings(3, true, 300, 15);
  EXPECT_EQ(BinaryFiller::GetRequestRetries(), 3);
  EXPECT_TRUE(BinaryFiller::GetBackup());
  EXPECT_EQ(BinaryFiller::GetSlots(), 44);
  EXPECT_EQ(BinaryFiller::GetMaxFlashDiff(), 15);
  FillLossUpdateSettings(0, false, 5, 60);
  EXPECT_EQ(BinaryFiller::GetRequestRetries(), 3);  // 0 keeps the number of passes
  EXPECT_FALSE(BinaryFiller::GetBackup());
  EXPECT_EQ(BinaryFiller::GetSlots(), 5);
}

TEST_F(VelmoraFill, AFinishedFillStillAnswersForItsNodesUntilStopped) {
  // A log with one configuration record of node 7: the job learns the node.
  const std::wstring log = dir.File("fill.vmlog");
  test::WriteLog(log, {test::ConfigRecord(7)});
  EXPECT_EQ(GetDeviceInfo(log, 7).GetAddressingID(), 0u);
  ASSERT_TRUE(FillLossStart(log, L"no such port"));
  {
    test::Watchdog watchdog("the fill ends by itself");
    while (FillLossIsActive(log)) std::this_thread::yield();
  }
  EXPECT_EQ(GetDeviceInfo(log, 7).GetAddressingID(), 7u);
  FillLossStop(log);
  EXPECT_EQ(GetDeviceInfo(log, 7).GetAddressingID(), 0u);
}

}  // namespace velmora_fill_test
}  // namespace velmora
