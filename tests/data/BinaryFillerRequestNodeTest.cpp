// The simulated node's flash log: what it logs of its stream and how it
// answers the read-back requests (the fill tests lean on both).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/command/LoggingCommands.h"
#include "support/SimulatedFlashLog.h"

namespace velmora {
namespace binary_filler_request_node_test {

using test::SimulatedFlashLog;
using Bytes = std::vector<uint8_t>;

VelmoraCommands readRequest(uint32_t from, uint32_t to) {
  auto r = std::make_shared<LoggingReadRangeRequest>();
  r->frameRanges.emplace_back(from, to);
  return VelmoraCommands(r);
}

// The answers as the library reads them: status and the values of the
// records in the raw data.
struct Read {
  uint32_t status;
  std::vector<uint32_t> values;
  bool operator==(const Read&) const = default;
};

std::vector<Read> decode(const std::vector<Bytes>& containers) {
  std::vector<Read> out;
  for (const Bytes& c : containers) {
    VelmoraCommands commands(c.data(), static_cast<uint32_t>(c.size()));
    const auto r = std::dynamic_pointer_cast<LoggingReadRangeResponse>(commands.GetCommand());
    EXPECT_TRUE(r);
    if (!r) continue;
    Read read{r->statusCode, {}};
    const Bytes& d = r->rawdata;
    if (r->statusCode == 1 && d.size() >= 4) {
      read.values.push_back(uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 |
                            d[3]);
    }
    for (size_t p = 0; r->statusCode == 0 && p + 9 <= d.size();) {
      const uint32_t len =
          uint32_t(d[p]) << 24 | uint32_t(d[p + 1]) << 16 | uint32_t(d[p + 2]) << 8 | d[p + 3];
      read.values.push_back(uint32_t(d[p + 5]) << 24 | uint32_t(d[p + 6]) << 16 |
                            uint32_t(d[p + 7]) << 8 | d[p + 8]);
      p += len;
    }
    out.push_back(read);
  }
  return out;
}

TEST(SimulatedFlashLogTest, LogsTheStreamInItsOwnNumbering) {
  SimulatedFlashLog log;
  log.SetFrameNumbering(100);
  log.StartAt(3);
  log.Drop({4});
  std::vector<bool> live;
  for (uint32_t sn = 1; sn <= 5; ++sn) live.push_back(log.Streamed(sn, Bytes{uint8_t(sn)}));
  EXPECT_EQ(live, (std::vector<bool>{true, true, true, false, true}));
  const auto logged = log.Logged();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged.begin()->first, 103u);
  EXPECT_EQ(logged.at(104), Bytes{4}) << "a dropped message is still logged";

  SimulatedFlashLog counter;
  counter.SetCounterNumbering([](uint32_t sn) { return sn * 4; });
  counter.Streamed(2, {});
  EXPECT_EQ(counter.Logged().begin()->first, 8u);
}

TEST(SimulatedFlashLogTest, AnswersReadRequests) {
  SimulatedFlashLog log;
  for (uint32_t v = 10; v <= 15; ++v) log.Log(v, Bytes(3, uint8_t(v)));
  struct Case {
    uint32_t from, to;
    size_t perResponse;
    std::vector<Read> expected;
  };
  const Case cases[] = {
      {0, 0, 0, {{0, {10}}}},
      {11, 14, 0, {{0, {11, 12, 13}}}},
      {11, 16, 2, {{0, {11, 12}}, {0, {13, 14}}, {0, {15}}}},
      {12, 12, 0, {{0, {12}}}},
      {5, 12, 0, {{1, {10}}}},
      {16, 20, 0, {{2, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    log.SetMessagesPerResponse(c.perResponse);
    EXPECT_EQ(decode(log.Answer(readRequest(c.from, c.to))), c.expected);
  }
  log.SetReadScript([](uint32_t number, uint32_t, uint32_t) -> std::optional<std::vector<Bytes>> {
    if (number == 6) return std::vector<Bytes>{};  // silence
    return std::nullopt;
  });
  EXPECT_TRUE(log.Answer(readRequest(11, 11)).empty());
  EXPECT_EQ(log.Snapshot().reads.size(), 7u);
}

TEST(SimulatedFlashLogTest, AnswersOpenAndCloseInOrder) {
  SimulatedFlashLog log;
  log.SetOpenResults({false, true});
  auto open = std::make_shared<LoggingOpenRequest>();
  open->filename = L"LOG003.LOG";
  std::vector<bool> results;
  for (int i = 0; i < 3; ++i) {
    const auto answers = log.Answer(VelmoraCommands(open));
    ASSERT_EQ(answers.size(), 1u);
    VelmoraCommands c(answers[0].data(), static_cast<uint32_t>(answers[0].size()));
    results.push_back(std::dynamic_pointer_cast<LoggingOpenResponse>(c.GetCommand())->result);
  }
  EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(log.Answer(VelmoraCommands(std::make_shared<LoggingCloseRequest>())).size(), 1u);
  const auto snapshot = log.Snapshot();
  EXPECT_EQ(snapshot.opens, 3u);
  EXPECT_EQ(snapshot.closes, 1u);
  EXPECT_EQ(snapshot.openedNames.front(), L"LOG003.LOG");
}

}  // namespace binary_filler_request_node_test
}  // namespace velmora
