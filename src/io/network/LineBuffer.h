#pragma once
// Cuts the bytes a TCP peer sends into console lines: one character per byte,
// a line ends at a line feed or a carriage return, empty lines are skipped.
// A line longer than kMaxLine characters is dropped up to its terminator and
// reported once, so a peer that never ends a line cannot grow the buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class LineBuffer {
public:
  static constexpr size_t kMaxLine = 4096;

  using LineHandler = std::function<void(const std::wstring& line)>;
  using OverlongHandler = std::function<void()>;

  // Feeds bytes; calls `onLine` for every complete line and `onOverlong`
  // for every dropped one, in the order they end. An unfinished line is kept
  // for the next call.
  void Feed(const uint8_t* data, size_t size, const LineHandler& onLine,
            const OverlongHandler& onOverlong);

  // Characters of the unfinished line held (0 while an overlong one is
  // being dropped).
  size_t Pending() const { return line.size(); }

private:
  std::wstring line;
  bool dropping = false;
};

}  // namespace velmora
