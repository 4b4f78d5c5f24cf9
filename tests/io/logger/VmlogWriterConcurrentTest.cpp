// The native log writer between threads: a Close from another thread while
// records (and rotations) go on leaves whole records and complete compressed
// streams, and two feeding threads with a size limit lose no record.

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VmlogTestSource.h"
#include "io/logger/VmlogWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace vmlog_writer_concurrent_test {

using Bytes = std::vector<uint8_t>;
using test::FileNames;
using test::ReadRecords;
using test::TempDir;
using test::VmlogTestSource;

LogWriterSettings settingsFor(const std::wstring& logfile, int32_t maxFileSize) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = logfile;
  s.fileSettings.existBehaviour = ExistBehaviour::AutoNumber;
  s.fileSettings.maxFileSize = maxFileSize;
  s.sourceInfo = LogWriterSourceInfo(L"");
  return s;
}

// The data records of every file of the directory (node information left
// out); the bytes the reader dropped as damage go to `skipped`.
std::vector<Bytes> dataRecords(const TempDir& dir, uint64_t& skipped) {
  std::vector<Bytes> out;
  skipped = 0;
  // In the order written: run_2 before run_10.
  auto names = FileNames(dir.Path());
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (const auto& name : names) {
    uint64_t s = 0;
    for (const Bytes& r : ReadRecords(dir.File(name), &s)) {
      // Node information is addressed from node 1; the data from node 2.
      if (r.size() > 10 && r[10] == 2) out.push_back(r);
    }
    skipped += s;
  }
  return out;
}

TEST(VmlogWriterConcurrent, CloseFromAnotherThreadLeavesWholeRecords) {
  struct Case {
    const char* logfile;
    int32_t maxFileSize;
  };
  const Case cases[] = {{"run.vmlog", 0}, {"run.vmlog.gz", 0}, {"run.vmlog", 4000}};
  for (const Case& c : cases) {
    TempDir dir;
    test::LogCapture quiet(-2);
    auto source = std::make_shared<VmlogTestSource>();
    source->AddNode(1);
    auto writer =
        std::make_shared<VmlogWriter>(settingsFor(dir.File(c.logfile), c.maxFileSize), L"COM1", 0,
                                      FlashFileItem(), DeviceInfo(), true, source);
    std::latch running(1);
    std::vector<Bytes> written;
    std::thread feeder([&] {
      for (uint32_t sn = 0; sn < 20000 && !writer->IsClosed(); ++sn) {
        written.push_back(VmlogWriter::CreateMessageRecord(2, sn, false, Bytes(30, 0x11)));
        writer->WriteToFile(written.back(), -1);
        if (sn == 200) running.count_down();
      }
      if (written.size() <= 200) running.count_down();
    });
    running.wait();
    writer->Close();
    feeder.join();

    uint64_t skipped = 0;
    const auto found = dataRecords(dir, skipped);
    EXPECT_EQ(skipped, 0u) << c.logfile;
    // Every record that reached a file is whole and in order; none after
    // the close.
    ASSERT_GE(found.size(), 200u) << c.logfile;
    ASSERT_LE(found.size(), written.size()) << c.logfile;
    for (size_t i = 0; i < found.size(); ++i) {
      ASSERT_EQ(found[i], written[i]) << c.logfile << " record " << i;
    }
  }
}

TEST(VmlogWriterConcurrent, TwoFeedersWithASizeLimitLoseNoRecord) {
  TempDir dir;
  test::LogCapture quiet(-2);
  auto source = std::make_shared<VmlogTestSource>();
  source->AddNode(1);
  std::set<Bytes> written;
  {
    VmlogWriter writer(settingsFor(dir.File("run.vmlog"), 3000), L"COM1", 0, FlashFileItem(),
                       DeviceInfo(), true, source);
    std::vector<std::vector<Bytes>> perThread(2);
    for (uint32_t t = 0; t < 2; ++t) {
      for (uint32_t i = 0; i < 1000; ++i) {
        perThread[t].push_back(
            VmlogWriter::CreateMessageRecord(2, t * 100000 + i, false, Bytes(20 + i % 30, 0x22)));
        written.insert(perThread[t].back());
      }
    }
    std::latch start(2);
    std::vector<std::thread> feeders;
    for (uint32_t t = 0; t < 2; ++t) {
      feeders.emplace_back([&, t] {
        start.arrive_and_wait();
        for (const Bytes& r : perThread[t]) writer.WriteToFile(r, -1);
      });
    }
    for (auto& f : feeders) f.join();
  }
  uint64_t skipped = 0;
  const auto found = dataRecords(dir, skipped);
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(found.size(), written.size());
  EXPECT_EQ(std::set<Bytes>(found.begin(), found.end()), written);
  EXPECT_GT(FileNames(dir.Path()).size(), 10u);
}

}  // namespace vmlog_writer_concurrent_test
}  // namespace velmora
