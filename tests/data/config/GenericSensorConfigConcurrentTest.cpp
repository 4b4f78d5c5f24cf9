// The option sets of the generic blocks are built on their first use, which
// may come from several threads at once (the receive road of two links, a
// conversion, the GUI): each thread must find a whole set, the same one the
// others find, and read and print the same text. Run as its own process (one
// suite each), the threads below make that first use; under ThreadSanitizer
// a set built or filed without its guard shows as a race.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "data/config/GenericSensorConfig.h"

namespace velmora::test {
namespace generic_sensor_config_concurrent_test {

struct Row {
  ConfigType type;
  const wchar_t* text;
  size_t descriptors;
};

const Row kRows[] = {
    {ConfigType::TripleAxisConfig, L"x --sensorConfig=\"AccelConfig --sensorID=1\"", 1},
    {ConfigType::OtherAxisConfig,
     L"x --sensorConfig=\"SchedulerConfig --sensorID=3\""
     L" --sensorCapability=\"IOCapability --sensorID=1 --descriptorType=1\"",
     2},
    {ConfigType::SingleAxisConfig, L"x --configRevision=2", 0},
    {ConfigType::QuadAxisConfig, L"x --configRevision=1", 0},
    {ConfigType::DualAxisConfig, L"x", 0},
};

// What one thread found for one row.
struct Seen {
  const void* description = nullptr;
  size_t descriptors = 0;
  std::wstring text;
};

Seen Use(const Row& row) {
  Seen seen;
  seen.description = &GenericSensorConfig::GetOptionDescription(row.type);
  const GenericSensorConfig block(row.text, row.type);
  seen.descriptors = block.axisConfigs.size();
  seen.text = block.ToString();
  return seen;
}

constexpr size_t kThreadsPerRow = 3;

TEST(GenericSensorConfigConcurrent, FirstUsesFromManyThreadsFindOneWholeSet) {
  constexpr size_t kRowCount = std::size(kRows);
  std::vector<Seen> seen(kRowCount * kThreadsPerRow);
  std::atomic<size_t> waiting{seen.size()};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      // All start together, so the first uses overlap.
      waiting.fetch_sub(1);
      while (waiting.load() != 0) std::this_thread::yield();
      // Every thread walks all rows, each from a different first row.
      for (size_t k = 0; k < kRowCount; ++k) {
        const size_t r = (i + k) % kRowCount;
        const Seen got = Use(kRows[r]);
        if (r == i % kRowCount) seen[i] = got;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (size_t i = 0; i < seen.size(); ++i) {
    const Row& row = kRows[i % kRowCount];
    SCOPED_TRACE(static_cast<int>(row.type));
    const Seen alone = Use(row);
    EXPECT_EQ(seen[i].description, alone.description);
    EXPECT_EQ(seen[i].descriptors, row.descriptors);
    EXPECT_EQ(seen[i].text, alone.text);
    // The printed text reads back as the same block.
    EXPECT_EQ(GenericSensorConfig(alone.text, row.type).ToString(), alone.text);
  }
}

}  // namespace generic_sensor_config_concurrent_test
}  // namespace velmora::test
