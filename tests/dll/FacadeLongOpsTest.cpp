// The facade's long-operation families against their real registries.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/BinaryConverter.h"
#include "data/LongOperationHooks.h"
#include "dll/Velmora.h"
#include "io/logger/VmlogWriter.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/TempDir.h"

namespace velmora {
namespace facade_long_ops_test {

class FacadeLongOps : public ::testing::Test {
protected:
  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::TempDir dir;
};

TEST_F(FacadeLongOps, MissingOperationsAnswerTheirDefaults) {
  const CalibrationResults results =
      CalibrateGetResults(L"never.vmlog", 1, CalibrationSensor::Gyroscope);
  EXPECT_EQ(results.target, 1.0);
  EXPECT_EQ(results.squaredStep, -1.0);
  for (double scale : {results.scaleX, results.scaleY, results.scaleZ}) EXPECT_EQ(scale, 1.0);
  for (double offset : {results.offsetX, results.offsetY, results.offsetZ}) EXPECT_EQ(offset, 0.0);
  std::vector<double> x{1.0}, y, z;
  CalibrateGetData(L"never.vmlog", 1, CalibrationSensor::Compass, x, y, z, results);
  EXPECT_EQ(x, std::vector<double>{1.0});
  EXPECT_FALSE(CalibrateRemove(L"never.vmlog"));
  EXPECT_FALSE(ConvertFileIsActive(L"never.vmlog"));
  ConvertFileStop(L"never.vmlog");
  EXPECT_FALSE(MergeFilesIsActive(L"never.vmlog"));
  EXPECT_FALSE(NetworkFindConnection(L"nohost", 1));
  EXPECT_TRUE(NetworkRemoveConnection(L"nohost", 1));
  EXPECT_TRUE(DownloadFlashGetActive(L"none", 1).empty());
  EXPECT_FALSE(DownloadFlashStop(L"none", 1, L"A.BIN"));
}

TEST_F(FacadeLongOps, CustomChannelsBySerialNumber) {
  constexpr uint64_t kSerial = 0xABCDEF01ULL;
  CustomChannelAdd(kSerial, 3, Channel(16, 2));
  CustomChannelAdd(kSerial, 7, Channel(32, 1));
  CustomChannelAdd(0, 3, Channel(16, 2));
  EXPECT_EQ(CustomChannelGet(kSerial).size(), 2u);
  EXPECT_TRUE(CustomChannelGet(0).empty());
  CustomChannelRemove(kSerial, 3);
  ASSERT_EQ(CustomChannelGet(kSerial).size(), 1u);
  EXPECT_EQ(CustomChannelGet(kSerial).begin()->first, 7u);
  CustomChannelAdd(kSerial, 9, Channel(8, 1));
  CustomChannelRemove(kSerial, -1);
  EXPECT_TRUE(CustomChannelGet(kSerial).empty());
}

TEST_F(FacadeLongOps, OrientationSwitches) {
  const bool before = OrientationIsEnabled();
  OrientationEnable(!before);
  EXPECT_EQ(OrientationIsEnabled(), !before);
  OrientationEnable(before);
  EXPECT_EQ(OrientationIsEnabled(), before);
}

// A second start while a conversion of the file is registered is refused and
// leaves the output name alone; a conversion that fails (its input is
// missing) still starts, reporting the failure through its progress.
TEST_F(FacadeLongOps, ConversionStartsOncePerFile) {
  const std::wstring missing = dir.File("missing.vmlog");
  ConvertFileSettings settings;
  settings.logWriterSettings.fileSettings.logfile = dir.File("out.csv");
  BinaryConverter::GetConverter(missing);  // registered, not started
  std::wstring output = L"untouched";
  EXPECT_FALSE(ConvertFileStart(missing, settings, output));
  EXPECT_EQ(output, L"untouched");
  BinaryConverter::RemoveAll();

  const std::wstring other = dir.File("other-missing.vmlog");
  EXPECT_TRUE(ConvertFileStart(other, settings, output));
  EXPECT_NE(output, L"untouched");
  ConvertFileStop(other);
  EXPECT_FALSE(ConvertFileIsActive(other));
}

// A conversion's progress reaches the facade's listeners through the
// library's own context; a test's context with hooks of its own takes the
// reports in their place, and the library's next context routes them to the
// listeners again (the hooks are its seam, not a setting left behind).
TEST_F(FacadeLongOps, ConversionProgressFollowsTheCurrentContext) {
  ConvertFileSettings settings;
  settings.logWriterSettings.fileSettings.logfile = dir.File("out.csv");
  // A missing input still ends with "Finished.".
  const auto convert = [&](const std::string& name) {
    const std::wstring input = dir.File(name);
    std::wstring output;
    EXPECT_TRUE(ConvertFileStart(input, settings, output));
    return input;
  };
  const auto finishedFor = [](const test::RecordingListener& listener, const std::wstring& port) {
    return listener.WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        return e.kind == test::RecordingListener::Kind::Progress && e.port == port &&
               e.text == L"Finished.";
      });
    });
  };

  const auto before = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(before, L"");
  const std::wstring first = convert("first.vmlog");
  EXPECT_TRUE(finishedFor(*before, first));
  ConnectionRemoveListener(before, L"");

  test::FinishedPorts own;
  {
    test::ContextScope context{test::ProgressSeam(own.Hooks())};
    const auto listener = std::make_shared<test::RecordingListener>();
    ConnectionAddListener(listener, L"");
    const std::wstring second = convert("second.vmlog");
    EXPECT_TRUE(own.WaitFor(second));
    ConnectionRemoveListener(listener, L"");
    EXPECT_EQ(listener->Count(test::RecordingListener::Kind::Progress), 0u);
  }

  const auto after = std::make_shared<test::RecordingListener>();
  ConnectionAddListener(after, L"");
  const std::wstring third = convert("third.vmlog");
  EXPECT_TRUE(finishedFor(*after, third));
  ConnectionRemoveListener(after, L"");
}

TEST_F(FacadeLongOps, TcpLinksByHostAndPort) {
  ASSERT_TRUE(NetworkUpdateConnection(SocketSettings(L"", 0, MessageType::Text, 0), {}));
  EXPECT_TRUE(NetworkFindConnection(L"", 0));
  EXPECT_TRUE(NetworkRemoveConnection(L"", 0));
  EXPECT_FALSE(NetworkFindConnection(L"", 0));
}

TEST_F(FacadeLongOps, MergeRefusesWithoutInputs) {
  LogWriterSettings settings;
  settings.fileSettings.logfile = dir.File("merged.vmlog");
  std::wstring output = L"untouched";
  EXPECT_FALSE(MergeFilesStart(settings, {}, output));
  EXPECT_EQ(output, L"untouched");
  EXPECT_FALSE(MergeFilesIsActive(settings.fileSettings.logfile));
}

}  // namespace facade_long_ops_test
}  // namespace velmora
