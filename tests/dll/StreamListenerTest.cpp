#include "dll/StreamListener.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace stream_listener_test {

TEST(StreamListener, OverridingNothingAcceptsEveryCall) {
  const auto listener = std::make_shared<StreamListener>();
  const std::wstring port = L"COM1";
  listener->StatusUpdate(port, true, L"opened");
  listener->Received(port, std::vector<uint8_t>{1, 2, 3});
  listener->Received(port, 5, nullptr, nullptr, nullptr);
  listener->SendConfig(port, 0xffff, nullptr);
  listener->SendCommand(port, 5, nullptr);
  listener->ProgressUpdate(port, 5, static_cast<ProgressUpdateType>(42), -1, L"Queued.");
  listener->ReceivedServiceResponse(port, 5, nullptr);
  EXPECT_EQ(listener.use_count(), 1);
}

struct Progress : StreamListener {
  void ProgressUpdate(const std::wstring&, uint32_t, ProgressUpdateType type, int value,
                      const std::wstring&) const override {
    last = type;
    lastValue = value;
  }
  mutable ProgressUpdateType last = ProgressUpdateType::FlashDownload;
  mutable int lastValue = 0;
};

TEST(StreamListener, CopiesAreNotOwnedByTheSourcesPointer) {
  const auto owned = std::make_shared<Progress>();
  EXPECT_EQ(owned->shared_from_this(), owned);

  Progress copy(*owned);
  EXPECT_THROW((void)copy.shared_from_this(), std::bad_weak_ptr);

  // Assignment leaves the self-reference alone.
  auto other = std::make_shared<Progress>();
  *other = copy;
  EXPECT_EQ(other->shared_from_this(), other);

  // Dispatch through the base reaches the override.
  const StreamListener& base = *other;
  base.ProgressUpdate(L"", 0, ProgressUpdateType::Merge, 100, L"Finished.");
  EXPECT_EQ(other->last, ProgressUpdateType::Merge);
  EXPECT_EQ(other->lastValue, 100);
}

}  // namespace stream_listener_test
}  // namespace velmora
