// Two callers starting the conversion of one file at the same moment: one
// conversion runs, and the caller the converter refused learns so. The input
// is long enough that the conversion is still running when the second caller
// looks (a conversion that has ended may be started again).

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "data/BinaryConverter.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/Velmora.h"
#include "io/logger/VmlogWriter.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

namespace velmora {
namespace facade_convert_concurrent_test {

TEST(FacadeConvertConcurrent, OneOfTwoSimultaneousStartsWins) {
  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::TempDir dir;
  ConvertFileSettings settings;
  settings.logWriterSettings.fileSettings.logfile = dir.File("out.vmlog");
  VelmoraConfig config;
  config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  const auto record = VmlogWriter::CreateConfigRecord(5, config, false);
  std::vector<uint8_t> bytes = {'V', 'M', 'L', 'O', 'G'};
  for (int i = 0; i < 200000; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
  for (int round = 0; round < 20; ++round) {
    const std::wstring file = dir.File("input" + std::to_string(round) + ".vmlog");
    test::WriteFileBytes(file, bytes);
    std::latch go(2);
    std::atomic<int> started{0};
    std::wstring names[2];
    auto start = [&](int i) {
      go.arrive_and_wait();
      if (ConvertFileStart(file, settings, names[i])) ++started;
    };
    std::thread a(start, 0), b(start, 1);
    a.join();
    b.join();
    EXPECT_EQ(started.load(), 1) << "round " << round;
    EXPECT_NE(names[0].empty(), names[1].empty()) << "only the winner gets an output name";
    ConvertFileStop(file);
  }
  BinaryConverter::RemoveAll();
}

}  // namespace facade_convert_concurrent_test
}  // namespace velmora
