#include "data/LogRecord.h"

#include "data/ByteCodec.h"

namespace velmora {

uint32_t FindOversizedLogRecord(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] != 0) {
    // One-byte length fields cannot state more than 255 bytes.
    return 0;
  }
  ByteReader reader(data, size, "LogRecord");
  while (reader.Remaining() >= 4) {
    const size_t start = reader.Position();
    const uint32_t length = reader.U32();
    if (length > kLogRecordMaxLength) {
      return length;
    }
    if (length < 5 || length > size - start) {
      return 0;
    }
    reader.Seek(start + length);
  }
  return 0;
}

}  // namespace velmora
