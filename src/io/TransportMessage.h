#pragma once
// The records of one message in reliable transfer, shared by the receiving
// and the sending side of a transport handler: the message (MessageInfo), its
// windows of four fragments (WindowInfo) and each fragment (FrameInfo).
//
// A message of up to 32 fragments is organised as up to 8 windows of 4:
// fragment n travels in window n / 4 as frame n % 4.
//
// Receiving side: window state 0 nothing received, 1 partly received,
// 2 complete; frame state 0 missing, 1 received, `timestamp` its last arrival.
// Sending side: window state 0 not part of the message, 1 in use,
// 3 acknowledged; frame state 0 not yet sent, 1 sent and unacknowledged,
// 2 acknowledged; `timestamp` its last sending, `retries` its sendings,
// `maxRetries` the limit.
//
// Plain values; the side that owns a record guards it with its lock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Clock.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

struct FrameInfo {
  // All zero, as every frame of a new message starts.
  FrameInfo() = default;
  // A frame made on its own: state 0, timestamp `now`, retries 0, maxRetries 5.
  explicit FrameInfo(Clock::TimePoint now) : timestamp(now), maxRetries(5) {}

  // "FrameInfo state=<s>, timestamp=<local %F %T>, retries=<r>, maxRetries=<m>";
  // the clock turns the steady timestamp into the wall-clock time it stands for.
  std::wstring ToString(const Clock& clock) const;

  uint32_t state = 0;
  Clock::TimePoint timestamp{};
  uint32_t retries = 0;
  uint32_t maxRetries = 0;
};

struct WindowInfo {
  static constexpr size_t kFrames = 4;
  int32_t state = 0;
  std::array<FrameInfo, kFrames> frames{};
};

struct MessageInfo {
  static constexpr size_t kWindows = 8;
  // Largest message: the 11-bit packet size of the transport header.
  static constexpr size_t kMaxBytes = 2047;
  static constexpr int32_t kFirstBusyInterval = 25;  // ms

  MessageInfo(std::shared_ptr<HeaderMap> headers, std::vector<uint8_t> payload);

  // Frames of window `w` in a message of `fCount` fragments: fCount % 4 for
  // the window numbered fCount / 4, else 4.
  static uint32_t FramesInWindow(uint32_t w, uint32_t fCount);
  // Windows a message of `fCount` fragments needs.
  static uint32_t WindowsNeeded(uint32_t fCount);

  int32_t state = 0;  // 0 new, 1 in transfer, 2 finished
  std::shared_ptr<HeaderMap> headers;
  std::vector<uint8_t> payload;
  std::array<WindowInfo, kWindows> windows{};
  uint8_t fCount = 0;
  uint16_t frmSize = 0;
  uint8_t windowBase = 0;                     // sending side
  bool busy = false;                          // sending side
  int32_t busyInterval = kFirstBusyInterval;  // sending side, ms
  Clock::TimePoint lastReceived{};            // receiving side
};

}  // namespace velmora
