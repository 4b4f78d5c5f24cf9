#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "data/DataBuffer.h"
#include "support/LogCapture.h"

namespace velmora {
namespace data_buffer_test {

Sample numbered(uint32_t seqNr, uint32_t lost = 0) {
  Sample s;
  s.SetSeqNrSlotIndex(seqNr, 0, 0);
  s.SetLostSamples(lost);
  return s;
}

std::vector<uint32_t> seqNrs(const std::vector<Sample>& samples) {
  std::vector<uint32_t> out;
  for (const auto& s : samples) out.push_back(s.seqNr);
  return out;
}

std::vector<uint32_t> range(uint32_t from, uint32_t to) {  // [from, to)
  std::vector<uint32_t> out;
  for (uint32_t i = from; i < to; ++i) out.push_back(i);
  return out;
}

// Everything still buffered, taken out.
std::vector<uint32_t> drain(const std::wstring& source, uint32_t node) {
  return seqNrs(DataBuffer::GetSamples(source, node, std::numeric_limits<uint32_t>::max(), false));
}

class DataBufferTest : public ::testing::Test {
protected:
  // Buffer sizes outlive the buffers (a source keeps its size across a
  // reconnect), so the sources the tests size go back to the default.
  void TearDown() override {
    DataBuffer::Remove(L"");
    for (const wchar_t* source : {L"COM3", L"COM7"}) DataBuffer::SetBufferSize(source, 0);
  }
};

TEST_F(DataBufferTest, StatsCountReceivedAndLostUntilCleared) {
  test::LogCapture log(1);
  for (uint32_t lost : {0u, 2u, 1u}) DataBuffer::Receive(L"COM3", 5, numbered(0, lost));
  uint32_t lost = 99, received = 99;
  DataBuffer::GetStats(L"COM3", 5, lost, received);
  EXPECT_EQ(lost, 3u);
  EXPECT_EQ(received, 3u);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"receive: adding node_id=5"});

  DataBuffer::ClearStats(L"COM3", 5);
  DataBuffer::GetStats(L"COM3", 5, lost, received);
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(drain(L"COM3", 5).size(), 3u);  // samples stay

  // Unknown buffers: untouched out-arguments, nothing returned; names are case-sensitive.
  lost = received = 42;
  DataBuffer::GetStats(L"com3", 5, lost, received);
  DataBuffer::GetStats(L"COM3", 6, lost, received);
  DataBuffer::ClearStats(L"COM4", 5);
  EXPECT_EQ(lost, 42u);
  EXPECT_EQ(received, 42u);
  EXPECT_TRUE(DataBuffer::GetSamples(L"com3", 5, 10, false).empty());
}

TEST_F(DataBufferTest, LostCounterWraps) {
  DataBuffer::Receive(L"COM3", 1, numbered(0, 0xFFFFFFFFu));
  DataBuffer::Receive(L"COM3", 1, numbered(0, 2));
  uint32_t lost = 0, received = 0;
  DataBuffer::GetStats(L"COM3", 1, lost, received);
  EXPECT_EQ(lost, 1u);
}

struct TakeRow {
  uint32_t n;
  bool newest;
  std::vector<uint32_t> returned;
  std::vector<uint32_t> left;
};

class DataBufferTake : public DataBufferTest, public ::testing::WithParamInterface<TakeRow> {};

TEST_P(DataBufferTake, FromTenSamples) {
  const TakeRow& row = GetParam();
  for (uint32_t i = 0; i < 10; ++i) DataBuffer::Receive(L"COM3", 5, numbered(i));
  EXPECT_EQ(seqNrs(DataBuffer::GetSamples(L"COM3", 5, row.n, row.newest)), row.returned);
  EXPECT_EQ(drain(L"COM3", 5), row.left);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DataBufferTake,
    ::testing::Values(TakeRow{4, false, range(0, 4), range(4, 10)},
                      TakeRow{7, false, range(0, 7), range(7, 10)},
                      TakeRow{4, true, range(6, 10), {}}, TakeRow{9, true, range(1, 10), {}},
                      TakeRow{10, false, range(0, 10), {}}, TakeRow{10, true, range(0, 10), {}},
                      TakeRow{11, true, range(0, 10), {}}, TakeRow{0, true, {}, {}},
                      TakeRow{0, false, {}, range(0, 10)},
                      // A count from outside far beyond anything buffered.
                      TakeRow{std::numeric_limits<uint32_t>::max(), false, range(0, 10), {}},
                      TakeRow{std::numeric_limits<uint32_t>::max(), true, range(0, 10), {}}));

TEST_F(DataBufferTest, ListIsCutOncePerTenthOverCapacityKeepingTheOldest) {
  DataBuffer::SetBufferSize(L"COM3", 100);
  test::LogCapture log(1);
  for (uint32_t i = 0; i < 111; ++i) DataBuffer::Receive(L"COM3", 5, numbered(i));
  EXPECT_FALSE(log.Contains("getting too high"));
  DataBuffer::Receive(L"COM3", 5, numbered(111));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"receive: adding node_id=5",
                                                      "Serial=COM3 Size=111 getting too high"}));
  std::vector<uint32_t> expected = range(0, 100);
  expected.push_back(111);
  EXPECT_EQ(drain(L"COM3", 5), expected);

  // Not logged below level 1.
  test::LogCapture quiet(0);
  for (uint32_t i = 0; i < 112; ++i) DataBuffer::Receive(L"COM3", 5, numbered(i));
  EXPECT_TRUE(quiet.Messages().empty());
  EXPECT_EQ(drain(L"COM3", 5).size(), 101u);
}

// Samples taking the place of cut ones keep nothing of them: no status,
// channel values, GNSS part or IMA values of the cut samples survive.
TEST_F(DataBufferTest, SamplesAfterACutCarryOnlyTheirOwnValues) {
  DataBuffer::SetBufferSize(L"COM7", 10);
  for (uint32_t i = 0; i < 12; ++i) {
    Sample rich = numbered(i);
    rich.SetStatusValue(0, StatusValue{1, 3.9, 39});
    rich.SetStatusValue(9, StatusValue{1, 80.0, 80});
    rich.SetAdcValue(1, 2.5);
    rich.SetCustomValues(20, {1.0, 2.0});
    rich.SetIma({4.0, 5.0, 6.0});
    rich.gps = std::make_shared<GPSsample>();
    DataBuffer::Receive(L"COM7", 5, rich);
  }
  Sample plain = numbered(100);
  plain.SetStatusValue(4, StatusValue{0, 1.0, 1});
  // Cut at the first and third (the list is past 11), each time to 10.
  for (uint32_t i = 0; i < 3; ++i) DataBuffer::Receive(L"COM7", 5, plain);

  const std::vector<Sample> kept =
      DataBuffer::GetSamples(L"COM7", 5, std::numeric_limits<uint32_t>::max(), false);
  ASSERT_EQ(seqNrs(kept), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100}));
  EXPECT_EQ(kept.front().status.size(), 2u);
  for (size_t i = 10; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i].status.size(), 1u);
    EXPECT_EQ(kept[i].status.begin()->first, 4);
    EXPECT_EQ(kept[i].status.begin()->second.raw, 1u);
    EXPECT_TRUE(kept[i].adc.empty());
    EXPECT_TRUE(kept[i].custom.empty());
    EXPECT_TRUE(kept[i].ima.empty());
    EXPECT_EQ(kept[i].gps, nullptr);
  }
}

// The sample stored just after a cut (when the cut samples are kept as
// spares), for samples that carry values of their own outside the sample
// record (ADC or I/O values, more status entries than fit inline) and samples
// that do not: each comes out with exactly its own values, whichever way it
// was stored.
TEST_F(DataBufferTest, SampleStoredAtACutCarriesOnlyItsOwnValues) {
  struct Kind {
    const char* name;
    void (*fill)(Sample&);
    size_t adc, io, status;
  };
  const Kind kinds[] = {
      {"plain", [](Sample&) {}, 0, 0, 0},
      {"one status entry",
       [](Sample& s) {
         s.SetStatusValue(4, StatusValue{0, 1.0, 1});
       },
       0, 0, 1},
      {"ADC value", [](Sample& s) { s.SetAdcValue(3, 7.5); }, 1, 0, 0},
      {"I/O value", [](Sample& s) { s.SetIoValue(2, 1.0); }, 0, 1, 0},
      {"many status entries",
       [](Sample& s) {
         for (int32_t key = 0; key < 8; ++key) s.SetStatusValue(key, StatusValue{1, 0.5, 5});
       },
       0, 0, 8},
  };
  DataBuffer::SetBufferSize(L"COM7", 10);
  // Twice over, so that later samples also meet spares left by earlier cuts.
  for (int round = 0; round < 2; ++round) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      for (uint32_t i = 0; i < 12; ++i) {
        Sample rich = numbered(i);
        for (int32_t key = 0; key < 10; ++key) rich.SetStatusValue(key, StatusValue{1, 3.9, 39});
        rich.SetAdcValue(1, 2.5);
        rich.SetIoValue(1, 1.0);
        rich.SetCustomValues(20, {1.0, 2.0});
        rich.SetIma({4.0, 5.0, 6.0});
        rich.gps = std::make_shared<GPSsample>();
        DataBuffer::Receive(L"COM7", 5, rich);
      }
      Sample own = numbered(100);
      kind.fill(own);
      DataBuffer::Receive(L"COM7", 5, own);  // cuts the list, then stores `own`

      const std::vector<Sample> newest = DataBuffer::GetSamples(L"COM7", 5, 1, true);
      ASSERT_EQ(seqNrs(newest), std::vector<uint32_t>{100});
      const Sample& s = newest.front();
      EXPECT_EQ(s.adc.size(), kind.adc);
      EXPECT_EQ(s.io.size(), kind.io);
      EXPECT_EQ(s.status.size(), kind.status);
      for (const auto& [key, value] : s.status) EXPECT_NE(value.raw, 39u) << key;
      EXPECT_EQ(s.adc.count(3), kind.adc);
      EXPECT_EQ(s.io.count(2), kind.io);
      EXPECT_TRUE(s.custom.empty());
      EXPECT_TRUE(s.ima.empty());
      EXPECT_EQ(s.gps, nullptr);
    }
  }
}

TEST_F(DataBufferTest, BufferSizeAppliesToExistingBuffersAndZeroMeansDefault) {
  for (uint32_t i = 0; i < 200; ++i) DataBuffer::Receive(L"COM3", 5, numbered(i));
  DataBuffer::SetBufferSize(L"COM3", 100);  // the existing buffer is cut at its next sample
  DataBuffer::Receive(L"COM3", 5, numbered(200));
  EXPECT_EQ(drain(L"COM3", 5).size(), 101u);

  DataBuffer::SetBufferSize(L"COM3", 0);
  for (uint32_t i = 0; i < 11002; ++i) DataBuffer::Receive(L"COM3", 5, numbered(i));
  EXPECT_EQ(drain(L"COM3", 5).size(), 10001u);

  DataBuffer::SetBufferSize(L"", 5);  // ignored
  DataBuffer::Receive(L"", 5, numbered(0));
  EXPECT_TRUE(DataBuffer::GetSamples(L"", 5, 10, false).empty());
}

TEST_F(DataBufferTest, RemoveBySourceOrAll) {
  for (uint32_t node : {1u, 2u}) {
    DataBuffer::Receive(L"COM3", node, numbered(node));
    DataBuffer::Receive(L"COM4", node, numbered(node));
  }
  DataBuffer::Remove(L"COM3");
  uint32_t lost = 7, received = 7;
  DataBuffer::GetStats(L"COM3", 1, lost, received);
  EXPECT_EQ(received, 7u);
  DataBuffer::GetStats(L"COM4", 2, lost, received);
  EXPECT_EQ(received, 1u);

  // A removed source starts a new buffer with fresh counters.
  DataBuffer::Receive(L"COM3", 1, numbered(9));
  DataBuffer::GetStats(L"COM3", 1, lost, received);
  EXPECT_EQ(received, 1u);

  DataBuffer::Remove(L"");
  EXPECT_TRUE(DataBuffer::GetSamples(L"COM3", 1, 10, false).empty());
  EXPECT_TRUE(DataBuffer::GetSamples(L"COM4", 1, 10, false).empty());
}

// One writer (a data source's thread) and one reader (the GUI's timer): every
// sample arrives exactly once and in order. Runs under ThreadSanitizer too.
TEST(DataBufferConcurrent, OneWriterOneReader) {
  constexpr uint32_t kSamples = 20000;
  const std::wstring source = L"Concurrent";
  DataBuffer::SetBufferSize(source, kSamples);  // no cut: nothing may be lost

  std::atomic<bool> writerDone{false};
  std::thread writer([&] {
    for (uint32_t i = 0; i < kSamples; ++i) DataBuffer::Receive(source, 3, numbered(i, 1));
    writerDone = true;
  });

  std::vector<uint32_t> got;
  got.reserve(kSamples);
  uint32_t lost = 0, received = 0;
  for (;;) {
    // Read before taking: once the writer is done, one more take gets the rest.
    const bool done = writerDone.load();
    for (const Sample& s : DataBuffer::GetSamples(source, 3, done ? kSamples : 64, false)) {
      got.push_back(s.seqNr);
    }
    DataBuffer::GetStats(source, 3, lost, received);
    if (done) break;
  }
  writer.join();

  EXPECT_EQ(got, range(0, kSamples));
  EXPECT_EQ(received, kSamples);
  EXPECT_EQ(lost, kSamples);
  DataBuffer::Remove(source);
}

}  // namespace data_buffer_test
}  // namespace velmora
