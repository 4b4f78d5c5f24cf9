// Whole fills: a log with gaps, analysed, the gaps read back from the
// node's flash log through the registry's answer routing, merged, and the
// log replaced; on manual time, with the job's own request, progress and
// merge steps.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "BinaryFillerFixture.h"
#include "data/FillRequestFixture.h"
#include "data/command/FlashCommands.h"
#include "dll/ConnectionSettings.h"

namespace velmora {
namespace binary_filler_request_end_to_end_test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNode = 3;
const std::wstring kPort = L"gateway";

Bytes payloadOf(uint32_t sn) {
  return {test::kFillMarker,
          0,
          static_cast<uint8_t>(sn >> 24),
          static_cast<uint8_t>(sn >> 16),
          static_cast<uint8_t>(sn >> 8),
          static_cast<uint8_t>(sn),
          1,
          7};
}

// The node's flash listing: one log file.
FlashListExResponse listing() {
  Bytes b{0};
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {0, 0, 0, 0});
  b[16] = 64;  // size
  for (const char c : std::string("LOG001.LOG")) b.push_back(static_cast<uint8_t>(c));
  b.push_back(0);
  return FlashListExResponse(b.data(), static_cast<uint32_t>(b.size()));
}

class FillConcurrentEndToEndTest : public test::FillFixture {
protected:
  FillConcurrentEndToEndTest() : FillFixture(true) {}  // the job's own steps
  void SetUp() override {
    FillFixture::SetUp();
    BinaryFiller::SetMaxFlashDiff(0x7FFFFFFF);
    connection->addFlashFiles(kNode, listing());
    access->SetTransformer(kPort, connection);
    // Through the registry's routing, as the decoder hands the answers on.
    access->OnSend(
        [answers = test::FlashLogAnswers(flashLog)](const test::FillTestAccess::Sent& sent) {
          for (const VelmoraCommands& answer : answers(sent.commands)) {
            BinaryFiller::OnLoggingResponse(sent.port, sent.node, answer);
          }
        });
  }
  // Runs the fill to its end while the manual time moves on.
  void FillOnManualTime(const std::wstring& log) {
    test::RunOnManualTime(clock, [&] { Fill(log); });
  }

  test::ManualClock clock;
  std::shared_ptr<TransformSample> connection =
      std::make_shared<TransformSample>(kPort, SourceKind::Serial);
  std::shared_ptr<test::SimulatedFlashLog> flashLog = std::make_shared<test::SimulatedFlashLog>();
};

TEST_F(FillConcurrentEndToEndTest, RepairedLogHoldsEverySampleTheNodeHad) {
  const std::set<uint32_t> missing{20, 24, 60, 100};
  test::WriteLog(Log(), test::NodeLog(kNode, 4, 40, missing));
  for (uint32_t sn = 4; sn < 4 + 4 * 40; sn += 4) flashLog->Log(sn + 8, payloadOf(sn));

  FillOnManualTime(Log());

  // Every frame of the node, in order: the streamed ones as they were, the
  // recovered ones as the node logged them.
  Bytes expected{'V', 'M', 'L', 'O', 'G'};
  const auto streamed = test::NodeLog(kNode, 4, 40, missing);
  size_t next = 0;
  for (uint32_t sn = 4; sn < 4 + 4 * 40; sn += 4) {
    const Bytes record = missing.count(sn) != 0
                             ? VmlogWriter::CreateMessageRecord(kNode, sn, false, payloadOf(sn))
                             : streamed[next++];
    expected.insert(expected.end(), record.begin(), record.end());
  }
  const Bytes repaired = test::ReadFileBytes(Log());
  EXPECT_EQ(repaired.size(), expected.size());
  const auto differ =
      std::mismatch(repaired.begin(), repaired.end(), expected.begin(), expected.end());
  EXPECT_TRUE(repaired == expected)
      << "first difference at " << (differ.first - repaired.begin()) << ": "
      << testing::PrintToString(Bytes(differ.first - 30, differ.first + 30)) << " vs "
      << testing::PrintToString(Bytes(differ.second - 30, differ.second + 30));

  const auto texts = access->Texts(2);
  for (const wchar_t* text : {L"Using frameOffset=8 on Node .", L"Requesting samples from Node .",
                              L"Requesting samples of Node  finished.", L"TotalLoss 0.000000"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  }
  EXPECT_EQ(access->Texts(3).back(), L"Finished.");
}

}  // namespace binary_filler_request_end_to_end_test
}  // namespace velmora
