// The simulated node's flash reports on itself as a node does: an extended
// status with 64-bit sizes, its files in listing chunks, and a format that
// empties it. The answers are read back by the library's own decoders.

#include "support/SimulatedFlash.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"

namespace velmora::simulated_flash_test {

using Bytes = test::SimulatedFlash::Bytes;

// Runs one request through the simulated flash and decodes every answer in the order it came, so a
// caller can check both the count and the sequence. The commands are returned as shared pointers
// because the decoder that produced each one lives only for one pass of the loop.
std::vector<std::shared_ptr<VelmoraCommand>> Ask(test::SimulatedFlash& flash,
                                                 std::shared_ptr<VelmoraCommand> request) {
  std::vector<std::shared_ptr<VelmoraCommand>> answers;
  for (const Bytes& bytes : flash.Answer(VelmoraCommands(std::move(request)))) {
    const VelmoraCommands answer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(answer.GetIsResponse());
    answers.push_back(answer.GetCommand());
  }
  return answers;
}

TEST(SimulatedFlash, StatusReportsMemoryAndFilesOfTheNode) {
  const struct {
    test::SimulatedFlash::Storage storage;
    uint64_t free;
  } cases[] = {
      {{3, uint64_t{4} << 30, std::nullopt}, (uint64_t{4} << 30) - 3000},
      {{2, uint64_t{1} << 40, uint64_t{3} << 38}, uint64_t{3} << 38},
      {{3, 1000, std::nullopt}, 0},
  };
  // Both files together take 3000 bytes. With no free size given, the flash must subtract them
  // from the memory size; a given one, as in the second row, is reported as it stands. In the
  // third row 1000 - 3000 must end at 0, not wrap around as unsigned arithmetic would. The first
  // two memory sizes do not fit in 32 bits.
  for (const auto& c : cases) {
    test::SimulatedFlash flash;
    flash.PutFile(L"LOG00001.LOG", Bytes(1000, 1));
    flash.PutFile(L"LOG00002.LOG", Bytes(2000, 2));
    flash.SetStorage(c.storage);
    const auto answers = Ask(flash, std::make_shared<FlashStatusRequest>());
    ASSERT_EQ(answers.size(), 1u);
    const auto* status = dynamic_cast<const FlashStatusResponse*>(answers[0].get());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->version, 1);
    EXPECT_EQ(status->state, FLASH_STATE_OK);
    EXPECT_EQ(status->code, c.storage.fileSystem);
    EXPECT_EQ(status->memorySize, c.storage.memorySize);
    EXPECT_EQ(status->freeMemorySize, c.free);
    EXPECT_EQ(status->nFileSequences, 2u);
    // Each case has a flash of its own, so the count starts afresh and stands for this one
    // request.
    EXPECT_EQ(flash.Snapshot().statuses, 1u);
  }
}

TEST(SimulatedFlash, ListingGivesEveryFileInChunks) {
  for (const size_t chunk : {size_t{1}, size_t{3}, size_t{10}}) {
    SCOPED_TRACE(chunk);
    test::SimulatedFlash flash;
    for (int i = 0; i < 7; ++i) {
      // Sizes differ from file to file, so an entry paired with another file's size shows up
      // below.
      flash.PutFile(L"LOG0000" + std::to_wstring(i) + L".LOG", Bytes(100 + i, 0));
    }
    flash.SetCreateTime(L"LOG00003.LOG", 1'600'000'000);
    flash.SetListChunk(chunk);
    const auto answers = Ask(flash, std::make_shared<FlashListExRequest>());
    // Rounded up: 7 files give 7 answers for chunks of 1, 3 for chunks of 3 (3 + 3 + 1), and 1 for
    // chunks of 10.
    ASSERT_EQ(answers.size(), (7 + chunk - 1) / chunk);
    std::vector<FlashFileItem> items;
    for (size_t i = 0; i < answers.size(); ++i) {
      const auto* list = dynamic_cast<const FlashListExResponse*>(answers[i].get());
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->chunkIndex, i);
      // Joined in answer order, so the index checks below also prove that no file is lost,
      // repeated or moved at a chunk border.
      items.insert(items.end(), list->flashFile.begin(), list->flashFile.end());
    }
    ASSERT_EQ(items.size(), 7u);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].filename, L"LOG0000" + std::to_wstring(i) + L".LOG");
      EXPECT_EQ(items[i].filesize, 100 + i);
      EXPECT_EQ(items[i].createTime, i == 3 ? 1'600'000'000u : 1'700'000'000u);
    }
  }
  // An empty flash still answers once, with no file.
  test::SimulatedFlash empty;
  const auto answers = Ask(empty, std::make_shared<FlashListExRequest>());
  ASSERT_EQ(answers.size(), 1u);
  // A cast to a reference throws on a wrong type, which fails the test without a null check.
  EXPECT_TRUE(dynamic_cast<const FlashListExResponse&>(*answers[0]).flashFile.empty());
}

TEST(SimulatedFlash, FormatEmptiesTheFlashUnlessRefused) {
  for (const auto reply :
       {test::SimulatedFlash::Reply::Answer, test::SimulatedFlash::Reply::Refuse}) {
    test::SimulatedFlash flash;
    flash.PutFile(L"A.LOG", Bytes(10, 1));
    flash.SetReply(FlashFormat, reply);
    auto format = std::make_shared<FlashFormatRequest>();
    format->formatData = true;
    const auto answers = Ask(flash, format);
    ASSERT_EQ(answers.size(), 1u);
    const bool done = reply == test::SimulatedFlash::Reply::Answer;
    EXPECT_EQ(dynamic_cast<const FlashFormatResponse&>(*answers[0]).result, done);
    EXPECT_EQ(flash.File(L"A.LOG").has_value(), !done);
    // A refused format counts too: the counter follows requests, not erasures.
    EXPECT_EQ(flash.Snapshot().formats, 1u);
  }
}

}  // namespace velmora::simulated_flash_test
