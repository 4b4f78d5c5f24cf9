// The listeners waiting for a port name without a link: each listener waits
// for at most a bounded number of names, the oldest going first; names that
// are taken, removed or forgotten free their places.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/WaitingListeners.h"

namespace velmora {
namespace waiting_listeners_test {

using Listener = WaitingListeners::Listener;
constexpr size_t kBound = WaitingListeners::kMaxNamesPerListener;

std::wstring name(size_t i) { return L"port" + std::to_wstring(i); }

std::vector<std::wstring> names(size_t from, size_t to) {
  std::vector<std::wstring> out;
  for (size_t i = from; i < to; ++i) out.push_back(name(i));
  return out;
}

// Waits `listener` for names [from, to) and returns the names it let go.
std::vector<std::wstring> addAll(WaitingListeners& waiting, const Listener& listener, size_t from,
                                 size_t to) {
  std::vector<std::wstring> dropped;
  for (size_t i = from; i < to; ++i) {
    if (const auto gone = waiting.Add(name(i), listener)) dropped.push_back(*gone);
  }
  return dropped;
}

TEST(WaitingListeners, EachListenerWaitsForTheNewestNamesOnly) {
  WaitingListeners waiting;
  const auto a = std::make_shared<StreamListener>();
  const auto b = std::make_shared<StreamListener>();
  EXPECT_TRUE(addAll(waiting, a, 0, kBound).empty());
  // A name it waits for already changes nothing, and keeps its place.
  EXPECT_EQ(waiting.Add(name(0), a), std::nullopt);
  EXPECT_EQ(addAll(waiting, a, kBound, kBound + 3), names(0, 3));
  EXPECT_EQ(waiting.NamesOf(a), names(3, kBound + 3));
  // The bound is each listener's own: another one shares the names.
  EXPECT_TRUE(addAll(waiting, b, 0, kBound).empty());
  EXPECT_EQ(waiting.NamesOf(a).size(), kBound);
  EXPECT_EQ(waiting.NameCount(), kBound + 3);
  // A let-go name hands out only the listeners still waiting for it.
  EXPECT_EQ(waiting.Take(name(1)), std::vector<Listener>{b});
  EXPECT_EQ(waiting.Take(name(5)).size(), 2u);
  EXPECT_TRUE(waiting.Take(name(5)).empty());
}

// Each way a name stops being waited for frees the place it took.
TEST(WaitingListeners, TakenRemovedAndForgottenNamesFreeTheirPlaces) {
  const auto a = std::make_shared<StreamListener>();
  const auto b = std::make_shared<StreamListener>();
  const struct {
    const char* how;
    void (*free)(WaitingListeners&, const Listener&);
    size_t namesLeft;
  } cases[] = {
      {"taken", [](WaitingListeners& w, const Listener&) { w.Take(name(7)); }, kBound - 1},
      {"removed", [](WaitingListeners& w, const Listener& l) { EXPECT_TRUE(w.Remove(name(7), l)); },
       kBound - 1},
      {"forgotten",
       [](WaitingListeners& w, const Listener& l) {
         EXPECT_EQ(w.RemoveEverywhere(l), names(0, kBound));
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    WaitingListeners waiting;
    addAll(waiting, a, 0, kBound);
    waiting.Add(name(7), b);
    c.free(waiting, a);
    EXPECT_EQ(waiting.NamesOf(a).size(), c.namesLeft);
    // The next name fits without letting the oldest go.
    EXPECT_EQ(waiting.Add(L"next", a), std::nullopt);
    EXPECT_EQ(waiting.NamesOf(a).front(), c.namesLeft == 0 ? L"next" : name(0));
  }
  WaitingListeners waiting;
  EXPECT_FALSE(waiting.Remove(name(0), a));
  EXPECT_TRUE(waiting.RemoveEverywhere(a).empty());
  EXPECT_EQ(waiting.Add(name(0), nullptr), std::nullopt);
  EXPECT_EQ(waiting.NameCount(), 0u);
}

// Clearing hands every listener out once for each name it waited for.
TEST(WaitingListeners, ClearHandsOutEveryRegistration) {
  WaitingListeners waiting;
  const auto a = std::make_shared<StreamListener>();
  const auto b = std::make_shared<StreamListener>();
  addAll(waiting, a, 0, 3);
  addAll(waiting, b, 2, 4);
  const auto released = waiting.Clear();
  EXPECT_EQ(released.size(), 5u);
  EXPECT_EQ(waiting.NameCount(), 0u);
  EXPECT_TRUE(waiting.NamesOf(a).empty());
  EXPECT_TRUE(waiting.Take(name(2)).empty());
  EXPECT_EQ(a.use_count(), 4);  // the test's and three handed out
}

}  // namespace waiting_listeners_test
}  // namespace velmora
