// The one table of data sources: the order in which a name's kinds answer,
// a source without a transformer passed over, a source that ends between
// two lookups, the replay prefix, and removal by identity. The sources are
// small owners of real transformers, entered as the kinds enter theirs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/SourceKind.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "io/SourceRegistry.h"

namespace velmora {
namespace source_registry_test {

using Kind = SourceRegistry::Kind;

// What a kind hands the registry: a transformer (or none yet) and whether
// it runs.
struct Source {
  std::shared_ptr<TransformSample> transformer;
  bool active = true;
};

std::shared_ptr<Source> Enter(Kind kind, const std::wstring& name, bool withTransformer) {
  auto source = std::make_shared<Source>();
  if (withTransformer)
    source->transformer = std::make_shared<TransformSample>(name, SourceKind::File);
  SourceRegistry::Register(
      kind, name, source, [](const Source& s) { return s.transformer; },
      [](const Source& s) { return s.active; });
  return source;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Live: return "live";
    case Kind::Conversion: return "conversion";
    case Kind::Replay: return "replay";
  }
  return "?";
}

class SourceRegistryTest : public ::testing::Test {
protected:
  void TearDown() override {
    for (const auto& [kind, name, source] : entered) {
      SourceRegistry::Unregister(kind, name, source.get());
    }
  }
  std::shared_ptr<Source> Add(Kind kind, const std::wstring& name, bool withTransformer) {
    auto source = Enter(kind, name, withTransformer);
    entered.push_back({kind, name, source});
    return source;
  }

  struct Entered {
    Kind kind;
    std::wstring name;
    std::shared_ptr<Source> source;
  };
  std::vector<Entered> entered;
};

// Each row enters sources of one name (a replay under its port name), then
// First answers with the first kind that has a transformer and All with
// every such kind in the order live, conversion, replay.
TEST_F(SourceRegistryTest, KindsAnswerInTheOrderLiveConversionReplay) {
  struct Row {
    const char* what;
    bool live, conversion, replay;     // entered at all
    bool liveT, conversionT, replayT;  // with a transformer
    std::vector<Kind> all;             // the kinds All answers with
  };
  const Row rows[] = {
      {"all three",
       true,
       true,
       true,
       true,
       true,
       true,
       {Kind::Live, Kind::Conversion, Kind::Replay}},
      {"live without a transformer is passed over",
       true,
       true,
       true,
       false,
       true,
       true,
       {Kind::Conversion, Kind::Replay}},
      {"a conversion between passes is passed over",
       true,
       true,
       true,
       true,
       false,
       true,
       {Kind::Live, Kind::Replay}},
      {"only the replay has one", true, true, true, false, false, true, {Kind::Replay}},
      {"none has one", true, true, true, false, false, false, {}},
      {"conversion and replay",
       false,
       true,
       true,
       false,
       true,
       true,
       {Kind::Conversion, Kind::Replay}},
      {"replay alone", false, false, true, false, false, true, {Kind::Replay}},
      {"nothing entered", false, false, false, false, false, false, {}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::wstring file = L"/logs/order" + std::to_wstring(n++) + L".vmlog";
    std::shared_ptr<Source> sources[3];
    if (row.live) sources[0] = Add(Kind::Live, file, row.liveT);
    if (row.conversion) sources[1] = Add(Kind::Conversion, file, row.conversionT);
    if (row.replay) sources[2] = Add(Kind::Replay, L"log:" + file, row.replayT);

    std::vector<std::shared_ptr<TransformSample>> expected;
    for (const Kind kind : row.all)
      expected.push_back(sources[static_cast<int>(kind)]->transformer);
    EXPECT_EQ(SourceRegistry::All(file), expected);
    EXPECT_EQ(SourceRegistry::First(file), expected.empty() ? nullptr : expected.front());
    for (const Kind kind : {Kind::Live, Kind::Conversion, Kind::Replay}) {
      SCOPED_TRACE(KindName(kind));
      const auto& source = sources[static_cast<int>(kind)];
      EXPECT_EQ(SourceRegistry::Has(kind, file), source != nullptr);
      const auto transformer = SourceRegistry::Transformer(kind, file);
      ASSERT_EQ(transformer.has_value(), source != nullptr);
      if (source) {
        EXPECT_EQ(*transformer, source->transformer);
      }
    }
  }
}

// Only a replay's lookup adds "log:": a live source or a conversion of the
// prefixed name is another name.
TEST_F(SourceRegistryTest, OnlyReplayLookupsAddTheLogPrefix) {
  const std::wstring file = L"/logs/prefix.vmlog";
  const auto replay = Add(Kind::Replay, file, true);  // entered without the prefix
  const auto live = Add(Kind::Live, L"log:" + file, true);
  struct Row {
    std::wstring name;
    std::shared_ptr<TransformSample> first;
    size_t all;
  };
  const Row rows[] = {
      {file, replay->transformer, 1},
      {L"log:" + file, live->transformer, 2},
      {L"log:log:" + file, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(utils::wstr2str(row.name));
    EXPECT_EQ(SourceRegistry::First(row.name), row.first);
    EXPECT_EQ(SourceRegistry::All(row.name).size(), row.all);
  }
  EXPECT_TRUE(SourceRegistry::Has(Kind::Replay, L"log:" + file));
  EXPECT_FALSE(SourceRegistry::Has(Kind::Live, file));
}

// A conversion that ends while a name is looked up: once it leaves (or its
// owner drops it before leaving), the lookups pass to the replay, and a
// stale removal of the conversion leaves a later one of the name entered.
TEST_F(SourceRegistryTest, AConversionThatEndsHandsTheNameToTheNextKind) {
  const std::wstring file = L"/logs/ending.vmlog";
  const auto replay = Add(Kind::Replay, file, true);
  auto conversion = Enter(Kind::Conversion, file, true);
  ASSERT_EQ(SourceRegistry::First(file), conversion->transformer);
  EXPECT_TRUE(SourceRegistry::IsActive(Kind::Conversion, file));

  // The owner goes before it leaves: the entry holds it weakly, so the
  // lookups find no conversion (and keep nothing of it alive).
  const std::weak_ptr<TransformSample> converted = conversion->transformer;
  const Source* ended = conversion.get();
  conversion.reset();
  EXPECT_TRUE(converted.expired());
  EXPECT_EQ(SourceRegistry::First(file), replay->transformer);
  EXPECT_EQ(SourceRegistry::All(file), std::vector{replay->transformer});
  EXPECT_FALSE(SourceRegistry::Has(Kind::Conversion, file));
  EXPECT_FALSE(SourceRegistry::IsActive(Kind::Conversion, file));
  EXPECT_FALSE(SourceRegistry::Transformer(Kind::Conversion, file).has_value());

  // The file's next conversion takes the name; the first one's late removal
  // does not take it away.
  const auto next = Add(Kind::Conversion, file, true);
  next->active = false;
  SourceRegistry::Unregister(Kind::Conversion, file, ended);
  EXPECT_EQ(SourceRegistry::First(file), next->transformer);
  EXPECT_TRUE(SourceRegistry::Has(Kind::Conversion, file));
  EXPECT_FALSE(SourceRegistry::IsActive(Kind::Conversion, file)) << "its own answer";

  SourceRegistry::Unregister(Kind::Conversion, file, next.get());
  EXPECT_EQ(SourceRegistry::First(file), replay->transformer);
  EXPECT_FALSE(SourceRegistry::IsActive(Kind::Conversion, file));
}

}  // namespace source_registry_test
}  // namespace velmora
