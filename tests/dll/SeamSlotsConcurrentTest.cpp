// The process-wide hook slots that are swapped while other threads call
// through them (a test's log decoding while conversions run): every reader
// must get a whole hook, one of the two being swapped in, and may call it
// after the slot let it go (the reader's copy keeps it alive). Under the
// sanitizers a torn or freed pointer shows as a race or a use after free.
// (The hooks that are seams of a context, such as the clock, the fill access
// and the log columns source, are never swapped while it runs: a test builds
// a context with its own, support/ContextScope.h.)

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "data/LogDecoding.h"

namespace velmora {
namespace seam_slots_concurrent_test {

// Each hook below answers its own mark: 0 or 1.
class MarkedDecoding : public LogDecoding {
public:
  explicit MarkedDecoding(int mark) : mark_(mark) {}
  uint32_t sampleIndexToSn(int64_t, uint8_t, const TimingInfo&) const override {
    return static_cast<uint32_t>(mark_);
  }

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
  auto decoding = std::make_shared<std::shared_ptr<const LogDecoding>>();
  *decoding = LogDecoding::GetCurrent();
  return {
      {"log decoding",
       [](int mark) { LogDecoding::SetCurrent(std::make_shared<MarkedDecoding>(mark)); },
       [] {
         const uint32_t mark = LogDecoding::GetCurrent()->sampleIndexToSn(7, 0, TimingInfo{});
         return mark == 0 || mark == 1 ? static_cast<int>(mark) : -1;
       },
       [decoding] { LogDecoding::SetCurrent(*decoding); }},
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
