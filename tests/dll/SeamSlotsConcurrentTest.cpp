// The process-wide hook slots that are swapped while other threads call
// through them (a test's fill access or clock while the library's threads
// run): every reader must get a whole hook, one of the two being swapped in,
// and may call it after the slot let it go (the reader's copy keeps it
// alive). Under the sanitizers a torn or freed pointer shows as a race or a
// use after free. (The log columns source is fixed per context: a test
// builds a context with its own, support/ContextScope.h.)

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/Clock.h"
#include "data/FillNodeAccess.h"

namespace velmora {
namespace seam_slots_concurrent_test {

// Each hook below answers its own mark: 0 or 1.
class MarkedFillAccess : public FillNodeAccess {
public:
  explicit MarkedFillAccess(int mark) : mark_(mark) {}
  void ProgressUpdate(const std::wstring&, uint32_t, ProgressUpdateType, int,
                      const std::wstring&) override {}
  std::map<std::wstring, std::wstring> GetSerialPortList() override {
    return {{std::to_wstring(mark_), L"port"}};
  }
  bool ConnectionFind(const std::wstring&) override { return false; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) override { return DeviceInfo(); }
  std::shared_ptr<TransformSample> GetTransformer(const std::wstring&) override { return nullptr; }
  bool SendCommand(const std::wstring&, const VelmoraCommands&, uint32_t) override { return false; }
  void AddListener(const std::wstring&, const std::shared_ptr<StreamListener>&) override {}

private:
  int mark_;
};

// A clock standing at its mark's second.
class MarkedClock : public Clock {
public:
  explicit MarkedClock(int mark) : mark_(mark) {}
  TimePoint Now() const override { return TimePoint(std::chrono::seconds(mark_)); }
  int64_t WallSeconds(TimePoint) const override { return mark_; }
  void SleepUntil(TimePoint, ClockWakeup&) override {}
  bool PassesByItself() const override { return false; }

private:
  int mark_;
};

int markOf(const std::map<std::wstring, std::wstring>& ports) {
  return ports.size() == 1 ? std::stoi(ports.begin()->first) : -1;
}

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
  auto fill = std::make_shared<std::shared_ptr<FillNodeAccess>>();
  auto clock = std::make_shared<std::shared_ptr<Clock>>();
  *fill = FillNodeAccess::Get();
  *clock = Clock::Get();
  return {
      {"fill node access",
       [](int mark) { FillNodeAccess::Set(std::make_shared<MarkedFillAccess>(mark)); },
       [] { return markOf(FillNodeAccess::Get()->GetSerialPortList()); },
       [fill] { FillNodeAccess::Set(*fill); }},
      {"clock", [](int mark) { Clock::Install(std::make_shared<MarkedClock>(mark)); },
       [] {
         const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
             Clock::Get()->Now().time_since_epoch());
         return seconds.count() == 0 || seconds.count() == 1 ? static_cast<int>(seconds.count())
                                                             : -1;
       },
       [clock] { Clock::Install(*clock); }},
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
