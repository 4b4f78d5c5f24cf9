// Two callers starting the conversion of one file at the same moment: one
// conversion runs, and the caller the converter refused learns so.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "data/BinaryConverter.h"
#include "dll/Velmora.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

TEST(FacadeConvertConcurrent, OneOfTwoSimultaneousStartsWins) {
  test::IoThreadsGuard threads;
  test::LogCapture log{0};
  test::TempDir dir;
  ConvertFileSettings settings;
  settings.logWriterSettings.fileSettings.logfile = dir.File("out.csv");
  for (int round = 0; round < 20; ++round) {
    const std::wstring file = dir.File("input" + std::to_string(round) + ".vmlog");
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

}  // namespace
}  // namespace velmora
