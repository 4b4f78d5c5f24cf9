#include "support/LoggedMessages.h"

#include <memory>

#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/TransformSample.h"

namespace velmora::test {

std::ostream& operator<<(std::ostream& out, const LoggedMessage& message) {
  return out << "sn " << message.sn << " (" << message.payload.size() << " payload bytes)";
}

std::vector<LoggedMessage> SampleMessagesIn(const std::wstring& file, uint32_t node) {
  std::vector<LoggedMessage> out;
  BinaryReader reader(file, true);
  auto transformer = std::make_shared<TransformSample>(file, SourceKind::File);
  LogSourceTransform source(transformer, LogDecoding::GetCurrent());
  std::vector<uint8_t> raw;
  uint64_t skipped = 0;
  uint32_t previous = 0;
  while (reader.ReadSegment(raw, true, skipped)) {
    const uint32_t lengthBytes = reader.GetLengthBytes();
    if (raw.size() <= lengthBytes) continue;
    const FlashFile f(raw, lengthBytes, source, previous);
    previous = f.nodeID;
    if (f.nodeID != node || f.sn == 0 || !f.samples || f.samples->empty()) continue;
    out.push_back({f.sn, std::vector<uint8_t>(raw.begin() + f.payloadOffset, raw.end())});
  }
  return out;
}

}  // namespace velmora::test
