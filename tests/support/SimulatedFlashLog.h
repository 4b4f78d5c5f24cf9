#pragma once
// The flash log of a simulated node: what the node logged while it streamed,
// numbered as its own flash log numbers it, and the node's side of the
// read-back (LoggingOpen, LoggingReadRange, LoggingClose).
//
// Numbering: each logged message has a value, the frame number (the stream's
// sequence number plus an offset) or, in counter mode, a sample counter; a
// test may log messages itself (Log) or have the gateway log what it streams
// (Streamed), leaving out chosen sequence numbers from the live stream
// (Drop) and those before a later start (StartAt).
//
// Read-back: a read range (start value, end value) is answered with the
// logged messages whose value lies in [start, end) (just the start when the
// end does not lie above it), as native-log records
// (u32 length, u8 type, u32 value, message), in one or several status-0
// responses; a range beginning before the first logged value gets status 1
// naming that value, a range beyond the last value status 2. A range (0, 0)
// asks for the first logged message. A test can script single answers
// (silence, any status and payload) by request number.
//
// Listing: once a file is named (SetListing), the node answers a flash
// listing request (FlashListEx) with that one file and its creation time, so
// a fill can find the flash log by the log's start time.
//
// Thread-safe: the gateway thread answers and logs, the test configures and
// reads.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/VelmoraCommands.h"

namespace velmora::test {

class SimulatedFlashLog {
public:
  using Bytes = std::vector<uint8_t>;
  // A scripted answer to one read request (numbered from 0): the response
  // payloads (status byte, raw data) to send, an empty list for silence, or
  // nothing for the log's own answer.
  using ReadScript = std::function<std::optional<std::vector<Bytes>>(
      uint32_t requestNumber, uint32_t startValue, uint32_t endValue)>;

  struct Seen {
    uint32_t opens = 0, closes = 0, listings = 0;
    std::vector<std::wstring> openedNames;
    std::vector<std::pair<uint32_t, uint32_t>> reads;  // every read request's range
  };

  // The value a streamed sequence number gets in the flash log.
  void SetFrameNumbering(int64_t offset);
  // Counter mode: the value of sn is valueOf(sn).
  void SetCounterNumbering(std::function<uint32_t(uint32_t sn)> valueOf);
  // Streamed messages with a lower sequence number are not logged.
  void StartAt(uint32_t sn);
  // These streamed sequence numbers are logged but not sent live.
  void Drop(std::set<uint32_t> sns);
  // The same by place in the stream: these streamed messages, counted from
  // 1 in the order the gateway streams them (its sequence numbers also count
  // the node's replies, so a test that lets the node identify itself first
  // cannot know them in advance).
  void DropPlaces(std::set<uint32_t> places);

  void Log(uint32_t value, Bytes message);
  // What the gateway streams: logs the message (when at or after the start)
  // and returns whether it goes out live.
  bool Streamed(uint32_t sn, const Bytes& message);

  // The file the node's flash listing names, created at `createTime`
  // (seconds); no listing answer until this is set.
  void SetListing(std::wstring name, uint32_t createTime);
  // Open answers in order (true once they run out).
  void SetOpenResults(std::deque<bool> results);
  // Messages per status-0 response (0: all in one).
  void SetMessagesPerResponse(size_t count);
  void SetReadScript(ReadScript script);
  Seen Snapshot() const;
  std::map<uint32_t, Bytes> Logged() const;

  // The node's answers to one request (command containers, in order);
  // nothing for a request that is neither a read-back request nor, with a
  // listing set, a listing request.
  std::vector<Bytes> Answer(const VelmoraCommands& request);

  // One record of the node's read-back data.
  static Bytes Record(uint32_t value, const Bytes& message);
  // A read-range response container with this payload.
  static Bytes ReadResponse(const Bytes& payload);

private:
  std::vector<Bytes> answerRead(uint32_t start, uint32_t end);

  mutable std::mutex mutex_;
  std::map<uint32_t, Bytes> logged_;  // by value
  int64_t frameOffset_ = 0;
  std::function<uint32_t(uint32_t)> counter_;
  uint32_t start_ = 0;
  std::set<uint32_t> drop_;
  std::set<uint32_t> dropPlaces_;
  uint32_t streamed_ = 0;  // messages streamed so far
  std::optional<std::pair<std::wstring, uint32_t>> listing_;
  std::deque<bool> openResults_;
  size_t perResponse_ = 0;
  ReadScript script_;
  Seen log_;
};

}  // namespace velmora::test
