#pragma once
// A node's sample messages as a native log holds them, in file order, read
// with the library's reader and record parser: what the tests of repairing
// and filling logs compare with what the node streamed.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::test {

struct LoggedMessage {
  uint32_t sn = 0;
  std::vector<uint8_t> payload;  // behind the header chain
  bool operator==(const LoggedMessage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LoggedMessage& message);

// The sample messages of `node` in the native log `file` (sequence number
// 0 and messages without samples left out).
std::vector<LoggedMessage> SampleMessagesIn(const std::wstring& file, uint32_t node);

}  // namespace velmora::test
