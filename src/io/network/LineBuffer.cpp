/*
 * Splits a byte stream at its terminators in two states, gathering and dropping, both kept in
 * members so that a line may arrive over several calls.
 */
#include "io/network/LineBuffer.h"

namespace velmora {

void LineBuffer::Feed(const uint8_t* data, size_t size, const LineHandler& onLine,
                      const OverlongHandler& onOverlong) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte == '\n' || byte == '\r') {
      if (dropping) {
        dropping = false;
        onOverlong();
      } else if (!line.empty()) {
        // Moved out first: the handler may feed this buffer again.
        std::wstring done;
        done.swap(line);
        onLine(done);
      }
      continue;
    }
    if (dropping) {
      continue;
    }
    // Tested before the append: a line of exactly 4096 characters still passes, and the next byte
    // starts the drop.
    if (line.size() == kMaxLine) {
      dropping = true;
      line.clear();
      line.shrink_to_fit();
      continue;
    }
    line += static_cast<wchar_t>(byte);
  }
}

}  // namespace velmora
