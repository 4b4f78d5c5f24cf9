// The hook slots are seams of a context (support/ContextScope.h): no slot is
// swapped while the library's threads read it. A slot changes only as a
// context ends, after its teardown stopped the jobs that read it, and that is
// what lets the slots go without a lock. Shown here for the log decoding,
// which every conversion's worker takes as it starts: conversions started in
// one context and cut short by its end, round after round, each decode with
// the decoding of the context that started them, and under ThreadSanitizer
// the slot's change and the workers' reads never overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "data/LogProcessingFixture.h"
#include "dll/Velmora.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace seam_slots_concurrent_test {

// The test decoding, noting the source of every received message it decodes.
class RoundDecoding : public test::TestDecoding {
public:
  size_t parseData(TransformSample& t, std::span<const uint8_t> record, size_t start, size_t end,
                   const MessageOrigin& origin, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>& configs,
                   std::vector<VelmoraCommands>& commands) const override {
    if (origin.received) {
      std::lock_guard<std::mutex> lock(mutex_);
      sources_.push_back(t.getName());
    }
    return TestDecoding::parseData(t, record, start, end, origin, samples, configs, commands);
  }
  std::vector<std::wstring> Sources() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_;
  }

private:
  mutable std::mutex mutex_;
  mutable std::vector<std::wstring> sources_;
};

// Both seams in one context: a round's decoding and the end reports.
Context::Seam Both(Context::Seam first, Context::Seam second) {
  return {[first, second] {
            first.install();
            second.install();
          },
          [first, second] {
            second.remove();
            first.remove();
          }};
}

TEST(SeamSlotsConcurrent, ConversionsDecodeWithTheContextThatStartedThem) {
  test::LogCapture quiet(-3);
  test::TempDir dir;
  constexpr size_t kRounds = 8;
  constexpr size_t kConversions = 3;
  std::vector<std::vector<std::wstring>> inputs(kRounds);
  for (size_t round = 0; round < kRounds; ++round) {
    for (size_t i = 0; i < kConversions; ++i) {
      std::vector<std::vector<uint8_t>> records{test::ConfigRecord(1)};
      for (uint32_t sn = 1; sn <= 40 * (i + 1); ++sn) {
        records.push_back(test::SampleRecord(1, sn, {1}));
      }
      const std::wstring name =
          dir.File("r" + std::to_string(round) + "_" + std::to_string(i) + ".vmlog");
      test::WriteLog(name, records);
      inputs[round].push_back(name);
    }
  }

  std::vector<std::shared_ptr<RoundDecoding>> decodings;
  test::FinishedPorts ends;
  for (size_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto decoding = std::make_shared<RoundDecoding>();
    decodings.push_back(decoding);
    test::ContextScope context{
        Both(test::DecodingSeam(decoding), test::ProgressSeam(ends.Hooks()))};
    for (size_t i = 0; i < kConversions; ++i) {
      ConvertFileSettings settings;
      settings.logWriterSettings = test::VmlogSettings(
          dir.File("r" + std::to_string(round) + "_" + std::to_string(i) + ".csv"));
      settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
      std::wstring output;
      EXPECT_TRUE(ConvertFileStart(inputs[round][i], settings, output));
    }
    // The shortest runs to its end; the others are cut short as the
    // context ends, some before their workers took the decoding.
    EXPECT_TRUE(ends.WaitFor(inputs[round][0]));
  }

  for (size_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto seen = decodings[round]->Sources();
    // The conversion that finished decoded every one of its messages.
    EXPECT_GE(std::count(seen.begin(), seen.end(), inputs[round][0]), 40);
    for (const auto& source : seen) {
      EXPECT_NE(std::find(inputs[round].begin(), inputs[round].end(), source), inputs[round].end())
          << utils::wstr2str(source) << " decoded with another round's decoding";
    }
  }
}

}  // namespace seam_slots_concurrent_test
}  // namespace velmora
