/*
 * Keeps logged messages in a map ordered by their value and answers read-back and listing requests
 * from it. Streamed fills the map from the live stream and tells its caller whether the message
 * also goes out, while Log writes to the map directly. Answer notes a request in log_ and then
 * replies from a script or through answerRead, which packs records into response containers. The
 * non-static public methods take the one mutex; answerRead takes none and relies on Answer holding
 * it.
 */
#include "support/SimulatedFlashLog.h"

#include <algorithm>
#include <memory>

#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"

namespace velmora::test {

namespace {

// Writes the most significant byte first: 0x01020304 is appended as 01, 02, 03, 04.
void putU32(SimulatedFlashLog::Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The leading 4 is the container's whole length: length byte, group byte, type and the result.
SimulatedFlashLog::Bytes boolContainer(uint8_t type, bool value) {
  return {4, static_cast<uint8_t>(0xE0 | static_cast<uint8_t>(VelmoraCommandGroups::Logging)), type,
          static_cast<uint8_t>(value ? 1 : 0)};
}

}  // namespace

void SimulatedFlashLog::SetFrameNumbering(int64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  frameOffset_ = offset;
  // Streamed prefers a counter function when one is set, so it has to go for the offset to take
  // effect.
  counter_ = nullptr;
}

void SimulatedFlashLog::SetCounterNumbering(std::function<uint32_t(uint32_t)> valueOf) {
  std::lock_guard<std::mutex> lock(mutex_);
  counter_ = std::move(valueOf);
}

void SimulatedFlashLog::StartAt(uint32_t sn) {
  std::lock_guard<std::mutex> lock(mutex_);
  start_ = sn;
}

void SimulatedFlashLog::Drop(std::set<uint32_t> sns) {
  std::lock_guard<std::mutex> lock(mutex_);
  drop_ = std::move(sns);
}

void SimulatedFlashLog::DropPlaces(std::set<uint32_t> places) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropPlaces_ = std::move(places);
}

void SimulatedFlashLog::Log(uint32_t value, Bytes message) {
  std::lock_guard<std::mutex> lock(mutex_);
  logged_[value] = std::move(message);
}

bool SimulatedFlashLog::Streamed(uint32_t sn, const Bytes& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sn >= start_) {
    // The sum is taken in signed 64 bits so that a negative offset works: sequence number 100 with
    // offset -90 gives value 10.
    const uint32_t value =
        counter_ ? counter_(sn) : static_cast<uint32_t>(static_cast<int64_t>(sn) + frameOffset_);
    logged_[value] = message;
  }
  // Places count messages before start_ and dropped ones too, and the increment comes before the
  // lookup, so the first message has place 1.
  ++streamed_;
  return drop_.count(sn) == 0 && dropPlaces_.count(streamed_) == 0;
}

void SimulatedFlashLog::SetOpenResults(std::deque<bool> results) {
  std::lock_guard<std::mutex> lock(mutex_);
  openResults_ = std::move(results);
}

void SimulatedFlashLog::SetMessagesPerResponse(size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  perResponse_ = count;
}

void SimulatedFlashLog::SetReadScript(ReadScript script) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = std::move(script);
}

SimulatedFlashLog::Seen SimulatedFlashLog::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::map<uint32_t, SimulatedFlashLog::Bytes> SimulatedFlashLog::Logged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logged_;
}

SimulatedFlashLog::Bytes SimulatedFlashLog::Record(uint32_t value, const Bytes& message) {
  Bytes b;
  // The length covers the whole record: 4 bytes for itself, 1 for the type, 4 for the value and
  // the message. A 3-byte message gives 12.
  putU32(b, static_cast<uint32_t>(message.size() + 9));
  b.push_back(2);
  putU32(b, value);
  b.insert(b.end(), message.begin(), message.end());
  return b;
}

SimulatedFlashLog::Bytes SimulatedFlashLog::ReadResponse(const Bytes& payload) {
  // Length, group and type bytes add 3. A payload of 252 bytes still fits with length 255; one of
  // 253 makes 256 and is sent with 0.
  const size_t length = payload.size() + 3;
  // A length byte of 0 stands for "the rest of the message".
  Bytes out{static_cast<uint8_t>(length <= 255 ? length : 0),
            static_cast<uint8_t>(0xE0 | static_cast<uint8_t>(VelmoraCommandGroups::Logging)),
            LoggingReadRange};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<SimulatedFlashLog::Bytes> SimulatedFlashLog::answerRead(uint32_t start, uint32_t end) {
  std::vector<Bytes> out;
  // Comes first because the lines below dereference the first and last map entries, which an empty
  // map does not have.
  if (logged_.empty()) return {ReadResponse({2})};
  if (start == 0 && end == 0) {
    const auto& [value, message] = *logged_.begin();
    Bytes payload{0};
    const Bytes r = Record(value, message);
    payload.insert(payload.end(), r.begin(), r.end());
    return {ReadResponse(payload)};
  }
  const uint32_t first = logged_.begin()->first;
  if (start < first) {
    Bytes payload{1};
    putU32(payload, first);
    return {ReadResponse(payload)};
  }
  if (start > logged_.rbegin()->first) return {ReadResponse({2})};
  Bytes payload{0};
  size_t inPayload = 0;
  // The end is the first value not asked for (a range of one value when it
  // does not lie above the start).
  const uint64_t stop = end > start ? end : uint64_t{start} + 1;
  // stop has 64 bits so that start + 1 cannot wrap at the largest value. With values 5, 6 and 9
  // logged, the range (5, 9) yields 5 and 6, and (5, 5) yields just 5.
  for (auto it = logged_.lower_bound(start); it != logged_.end() && it->first < stop; ++it) {
    const Bytes r = Record(it->first, it->second);
    payload.insert(payload.end(), r.begin(), r.end());
    // The counter moves only when a limit is set. With a limit of 2, five messages leave as two
    // full responses here and a last one after the loop.
    if (perResponse_ != 0 && ++inPayload == perResponse_) {
      out.push_back(ReadResponse(payload));
      payload = {0};
      inPayload = 0;
    }
  }
  // A payload of one byte is just the status. It is sent only if nothing else was, so a range that
  // falls into a gap between logged values still gets an answer.
  if (payload.size() > 1 || out.empty()) out.push_back(ReadResponse(payload));
  return out;
}

void SimulatedFlashLog::SetListing(std::wstring name, uint32_t createTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  listing_.emplace(std::move(name), createTime);
}

std::vector<SimulatedFlashLog::Bytes> SimulatedFlashLog::Answer(const VelmoraCommands& request) {
  const auto command = request.GetCommand();
  if (!command || request.GetIsResponse()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  if (request.GetGroup() == VelmoraCommandGroups::Flash && request.GetType() == FlashListEx &&
      listing_) {
    ++log_.listings;
    // Listing version 0, chunk 0; one entry (created, accessed, modified,
    // size, zero-terminated name); the terminating empty name.
    const auto& [name, created] = *listing_;
    Bytes payload{0};
    for (const uint32_t v :
         {created, created, created, static_cast<uint32_t>(logged_.size() * 64)}) {
      putU32(payload, v);
    }
    for (const wchar_t c : name) payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    payload.push_back(0);
    const size_t length = payload.size() + 3;
    Bytes out{static_cast<uint8_t>(length <= 255 ? length : 0),
              static_cast<uint8_t>(0xE0 | static_cast<uint8_t>(VelmoraCommandGroups::Flash)),
              FlashListEx};
    out.insert(out.end(), payload.begin(), payload.end());
    return {out};
  }
  if (request.GetGroup() != VelmoraCommandGroups::Logging) return {};
  switch (request.GetType()) {
    case LoggingOpen: {
      ++log_.opens;
      if (const auto* open = dynamic_cast<const LoggingOpenRequest*>(command.get())) {
        log_.openedNames.push_back(open->filename);
      }
      bool result = true;
      if (!openResults_.empty()) {
        result = openResults_.front();
        openResults_.pop_front();
      }
      return {boolContainer(LoggingOpen, result)};
    }
    case LoggingClose: ++log_.closes; return {boolContainer(LoggingClose, true)};
    case LoggingReadRange: {
      const auto* read = dynamic_cast<const LoggingReadRangeRequest*>(command.get());
      if (!read || read->frameRanges.empty()) return {ReadResponse({1})};
      const auto [start, end] = read->frameRanges.front();
      // Taken before the range is stored, so the first read request has number 0.
      const auto number = static_cast<uint32_t>(log_.reads.size());
      log_.reads.emplace_back(start, end);
      if (script_) {
        // The script runs with mutex_ held and must not call back into this object. An empty list
        // returns no containers, while an unset result falls through to answerRead.
        if (auto scripted = script_(number, start, end)) {
          std::vector<Bytes> out;
          for (const Bytes& payload : *scripted) out.push_back(ReadResponse(payload));
          return out;
        }
      }
      return answerRead(start, end);
    }
    default: return {};
  }
}

}  // namespace velmora::test
