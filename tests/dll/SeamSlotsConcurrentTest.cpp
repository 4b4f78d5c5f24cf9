// The process-wide hook slots that are swapped while other threads call
// through them: every reader must get a whole hook, one of the two being
// swapped in, and may call it after the slot let it go (the reader's copy
// keeps it alive). Under the sanitizers a torn or freed pointer shows as a
// race or a use after free. (The hooks that are seams of a context, such as
// the clock and the fill access, are never swapped while it runs.)

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/VelmoraConfig.h"
#include "dll/LogColumnsSource.h"

namespace velmora {
namespace seam_slots_concurrent_test {

// Each hook below answers its own mark: 0 or 1.
class MarkedColumns : public LogColumnsSource {
public:
  explicit MarkedColumns(int mark) : mark_(mark) {}
  std::vector<uint32_t> GetNodeIDs(const std::wstring&) const override {
    return {static_cast<uint32_t>(mark_)};
  }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t) const override { return {}; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) const override { return {}; }
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t) const override { return {}; }

private:
  int mark_;
};

// One slot: `install(mark)` puts a fresh hook of that mark in (so the one it
// replaces may be freed while a reader still calls it), `read` calls through
// the slot and gives the mark that answered (-1: none or a wrong answer),
// `restore` puts the library's hook back.
struct Slot {
  const char* name;
  std::function<void(int)> install;
  std::function<int()> read;
  std::function<void()> restore;
};

std::vector<Slot> slots() {
  auto columns = std::make_shared<std::shared_ptr<const LogColumnsSource>>();
  *columns = LogColumnsSource::GetDefault();
  return {
      {"log columns source",
       [](int mark) { LogColumnsSource::SetDefault(std::make_shared<MarkedColumns>(mark)); },
       [] {
         const auto nodes = LogColumnsSource::GetDefault()->GetNodeIDs(L"port");
         return nodes.size() == 1 ? static_cast<int>(nodes[0]) : -1;
       },
       [columns] { LogColumnsSource::SetDefault(*columns); }},
  };
}

constexpr int kSwaps = 20000;
constexpr int kReaders = 3;

TEST(SeamSlotsConcurrent, ReadersGetAWholeHookWhileTheSlotIsSwapped) {
  for (const Slot& slot : slots()) {
    SCOPED_TRACE(slot.name);
    slot.install(0);
    std::atomic<bool> swapping{true};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
      readers.emplace_back([&] {
        // At least one read each, so a slot that never answers fails.
        do {
          const int mark = slot.read();
          if (mark != 0 && mark != 1) wrong.fetch_add(1);
          reads.fetch_add(1);
        } while (swapping.load());
      });
    }
    for (int i = 1; i <= kSwaps; ++i) slot.install(i % 2);
    swapping.store(false);
    for (auto& reader : readers) reader.join();
    // The last swap put mark 0 in: a reader now finds that one.
    EXPECT_EQ(slot.read(), kSwaps % 2);
    slot.restore();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(reads.load(), kReaders);
  }
}

}  // namespace seam_slots_concurrent_test
}  // namespace velmora
