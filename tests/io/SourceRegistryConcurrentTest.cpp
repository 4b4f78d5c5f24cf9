// The one table of data sources under churn: sources of every kind enter and
// leave a few names (some dropped by their owners before they leave, their
// destructors leaving then) while other threads look the names up. A source
// asked for its transformer looks another name up itself, as a replay's copy
// writer does: the registry must hold no lock while it asks. Each answer
// belongs to the name asked for, in the kinds' order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/SourceKind.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "io/SourceRegistry.h"

namespace velmora {
namespace source_registry_concurrent_test {

using Kind = SourceRegistry::Kind;

constexpr Kind kKinds[] = {Kind::Live, Kind::Conversion, Kind::Replay};
constexpr int kNames = 3;
// Enough rounds that lookups meet sources entering and leaving.
constexpr uint64_t kLookups = 10000;
constexpr uint64_t kFound = 2500;

std::wstring Name(int i) { return L"/logs/churn" + std::to_wstring(i) + L".vmlog"; }

// The transformer's own name tells its source's name and kind apart.
std::wstring Tag(Kind kind, const std::wstring& name) {
  return std::to_wstring(static_cast<int>(kind)) + L"|" + name;
}

// A source that leaves the registry when it goes, and looks a neighbour up
// whenever it is asked for its transformer.
class ChurnSource {
public:
  ChurnSource(Kind kind, std::wstring name, std::wstring neighbour, bool withTransformer)
      : kind_(kind), name_(std::move(name)), neighbour_(std::move(neighbour)) {
    if (withTransformer) {
      transformer_ = std::make_shared<TransformSample>(Tag(kind_, name_), SourceKind::File);
    }
  }
  ~ChurnSource() { SourceRegistry::Unregister(kind_, KeyName(), this); }
  ChurnSource(const ChurnSource&) = delete;
  ChurnSource& operator=(const ChurnSource&) = delete;

  std::shared_ptr<TransformSample> Transformer() const {
    SourceRegistry::Has(Kind::Replay, neighbour_);
    return transformer_;
  }
  // A replay is entered under its port name.
  std::wstring KeyName() const { return kind_ == Kind::Replay ? L"log:" + name_ : name_; }

private:
  Kind kind_;
  std::wstring name_;
  std::wstring neighbour_;
  std::shared_ptr<TransformSample> transformer_;
};

TEST(SourceRegistryConcurrent, LookupsSeeOnlyTheirNamesSourcesInOrderWhileSourcesComeAndGo) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> lookups{0};
  std::atomic<uint64_t> found{0};
  std::atomic<uint64_t> wrong{0};

  std::vector<std::thread> churners;
  for (const Kind kind : kKinds) {
    churners.emplace_back([&, kind] {
      uint32_t step = 0;
      while (!stop.load()) {
        ++step;
        const int n = static_cast<int>(step % kNames);
        auto source =
            std::make_shared<ChurnSource>(kind, Name(n), Name((n + 1) % kNames), step % 4 != 0);
        SourceRegistry::Register(
            kind, source->KeyName(), source, [](const ChurnSource& s) { return s.Transformer(); },
            [](const ChurnSource&) { return true; });
        // Every other source is dropped by its owner while still entered:
        // its destructor takes it out, possibly on a looking-up thread.
        if (step % 2 == 0) SourceRegistry::Unregister(kind, source->KeyName(), source.get());
        source.reset();
      }
    });
  }

  std::vector<std::thread> lookers;
  for (int t = 0; t < 2; ++t) {
    lookers.emplace_back([&, t] {
      uint32_t step = static_cast<uint32_t>(t);
      while (!stop.load() || lookups.load() < kLookups) {
        const std::wstring name = Name(static_cast<int>(++step % kNames));
        const auto all = SourceRegistry::All(name);
        int last = -1;
        for (const auto& transformer : all) {
          const std::wstring tag = transformer->getName();
          const int kind = tag.empty() ? -1 : tag[0] - L'0';
          if (kind <= last || tag.substr(2) != name) wrong.fetch_add(1);
          last = kind;
        }
        if (const auto first = SourceRegistry::First(name)) {
          if (first->getName().substr(2) != name) wrong.fetch_add(1);
          found.fetch_add(1);
        }
        for (const Kind kind : kKinds) {
          const auto transformer = SourceRegistry::Transformer(kind, name);
          if (transformer && *transformer && (*transformer)->getName() != Tag(kind, name)) {
            wrong.fetch_add(1);
          }
          SourceRegistry::IsActive(kind, name);
        }
        lookups.fetch_add(1);
      }
    });
  }

  // Run until the lookers have found sources often enough to have raced
  // the churn, then stop everyone.
  while (found.load() < kFound || lookups.load() < kLookups) std::this_thread::yield();
  stop.store(true);
  for (auto& thread : churners) thread.join();
  for (auto& thread : lookers) thread.join();

  EXPECT_EQ(wrong.load(), 0u);
  for (int n = 0; n < kNames; ++n) {
    SCOPED_TRACE(utils::wstr2str(Name(n)));
    EXPECT_EQ(SourceRegistry::First(Name(n)), nullptr) << "every source left with its owner";
    for (const Kind kind : kKinds) EXPECT_FALSE(SourceRegistry::Has(kind, Name(n)));
  }
}

}  // namespace source_registry_concurrent_test
}  // namespace velmora
